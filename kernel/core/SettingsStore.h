#pragma once
// The window's settings, per user: the registry key "Software\ZELTA Computers\QVT\DE" on Windows,
// an INI file with the same path under the user's configuration folder elsewhere.
// Section "frmKelmoraSolvarin3" holds the toggles, SeverName, the placement and the installation settings;
// "frmKelmora/ToolBars" the toolbar layout; "frmKelmora" one layout per grid view.
#include <QByteArray>
#include <QSettings>
#include <QString>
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

private:
    std::unique_ptr<QSettings> open() const;
    QString m_ini;
};

} // namespace kel
