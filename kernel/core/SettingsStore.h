#pragma once
// The window's settings, per user: the registry key "Software\ZELTA Computers\QVT\DE" on Windows,
// an INI file with the same path under the user's configuration folder elsewhere.
// Section "frmKelmoraSolvarin3" holds the toggles, SeverName, the placement and the installation settings;
// "frmKelmora/ToolBars" the toolbar layout; "frmKelmora" one layout per grid view.
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

namespace kel {

class SettingsStore {
public:
    static constexpr const char* Section = "frmKelmoraSolvarin3";
    static constexpr const char* LayoutGroup = "frmKelmora";
    static constexpr const char* ToolbarGroup = "frmKelmora/ToolBars";

    // The current user's store.
    SettingsStore();
    // A store in the given INI file (tests).
    explicit SettingsStore(const QString& iniFile);

    QString ReadSetting(const QString& name, const QString& def) const;
    void WriteSetting(const QString& name, const QString& value);
    bool hasSetting(const QString& name) const;

    QByteArray readBlob(const QString& group, const QString& name) const;
    void writeBlob(const QString& group, const QString& name, const QByteArray& value);

    QString fileName() const;

    // Told once per run when a value could not be written (a read-only file, a full disk, a missing
    // folder), with the store's location; later failures are not told again.
    std::function<void(const QString& where)> onWriteFailure;
    bool writeFailed() const { return m_writeFailed; }

private:
    std::unique_ptr<QSettings> open() const;
    void checkWritten(QSettings& s);
    QString m_ini;
    bool m_writeFailed = false;
};

} // namespace kel
