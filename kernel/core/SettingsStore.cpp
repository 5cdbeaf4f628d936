#include "kernel/core/SettingsStore.h"

#include <QFile>

#include <QStandardPaths>

namespace kel
{

SettingsStore::SettingsStore() = default;
SettingsStore::SettingsStore(const QString& iniFile) : m_ini(iniFile) {}

// Every call opens and closes the store, so each value is on disk as soon as it is written.
std::unique_ptr<QSettings> SettingsStore::open() const
{
    if (!m_ini.isEmpty()) return std::make_unique<QSettings>(m_ini, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\ZELTA Computers\\QVT\\DE"), QSettings::NativeFormat);
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(dir + QStringLiteral("/Software/ZELTA Computers/QVT/DE.ini"),
                                       QSettings::IniFormat);
#endif
}

QString SettingsStore::fileName() const
{
    return open()->fileName();
}

void SettingsStore::checkWritten(QSettings& s)
{
    s.sync();
#ifndef Q_OS_WIN
    // The settings name the database account and where its password lies: the user's alone. QSettings
    // writes a new file each time, so the mode is set after every write.
    if (s.status() == QSettings::NoError)
        QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    if (s.status() == QSettings::NoError && s.isWritable()) return;
    if (m_writeFailed) return;
    m_writeFailed = true;
    if (onWriteFailure) onWriteFailure(s.fileName());
}

QString SettingsStore::ReadSetting(const QString& name, const QString& def) const
{
    auto s = open();
    s->beginGroup(QLatin1String(Section));
    return s->value(name, def).toString();
}

bool SettingsStore::hasSetting(const QString& name) const
{
    auto s = open();
    s->beginGroup(QLatin1String(Section));
    return s->contains(name);
}

void SettingsStore::WriteSetting(const QString& name, const QString& value)
{
    auto s = open();
    s->beginGroup(QLatin1String(Section));
    s->setValue(name, value);
    s->endGroup();
    checkWritten(*s);
}

QByteArray SettingsStore::readBlob(const QString& group, const QString& name) const
{
    auto s = open();
    s->beginGroup(group);
    return s->value(name).toByteArray();
}

void SettingsStore::writeBlob(const QString& group, const QString& name, const QByteArray& value)
{
    auto s = open();
    s->beginGroup(group);
    s->setValue(name, value);
    s->endGroup();
    checkWritten(*s);
}

} // namespace kel
