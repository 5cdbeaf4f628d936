#pragma once
// A workstation's installation settings: where the database is, the account, and the file that holds
// the account's password, readable by its owner alone.
#include <QString>

namespace kel
{

class SettingsStore;

struct WorkstationConfig {
    QString server;       // SeverName
    QString databasePath; // DatabasePath
    QString account;      // DatabaseUser
    QString password;     // written to the password file only
    QString passwordFile; // empty: kelmora.password beside the settings file
};

// Writes the file with mode 0600 from the start (never readable by others, not even for a moment),
// replacing an earlier one in one step. Returns an error text, empty when written.
QString writePrivateFile(const QString& path, const QByteArray& contents);

// Writes the settings and the password file; returns the password file's path. Throws std::runtime_error
// when a file cannot be written.
QString writeWorkstation(SettingsStore& settings, const WorkstationConfig& config);

} // namespace kel
