#pragma once
// A backup of the shared database through the Firebird services interface (the format gbak writes),
// made while other workstations keep working, and its check: the backup is restored into a temporary
// database beside the database itself (a place the server surely writes to) and the row counts of every
// table are compared with the counts the backup wrote. The server writes both files, so the paths are
// paths on the server.
//
// A backup never replaces a file: its name is made here from the database's name and the time, in the
// folder the user chose, and on this machine a file (or link) of that name already there refuses it.
#include "data/core/Firebird.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

namespace kel
{

struct BackupResult {
    bool ok = false;                      // written and checked
    bool written = false;                 // the server wrote the backup
    QString file;                         // the backup on the server
    bool readableByAll = false;           // on this machine, and anyone may read it
    QString message;                      // what went wrong, in the workshop's words where known
    QStringList tables;                   // every table of the database, as the check counted them
    QMap<QString, qint64> writtenCounts;  // rows per table as the backup wrote them
    QMap<QString, qint64> restoredCounts; // rows per table in the restored copy
};

class DatabaseBackup
{
public:
    // Where the database lives: the connection string of the program ("host:path" or a bare path for the
    // local engine) and its account.
    explicit DatabaseBackup(ConnectParams params);

    // The server part ("host", empty for the local engine) and the database path of the connection string.
    static QString hostOf(const QString& connectionString);
    static QString pathOf(const QString& connectionString);
    // The name of a backup of the database at `dbPath` made at `at`: "EVID-20261214-090000.fbk". The
    // folder part of the path may use either slash (a server on Windows).
    static QString backupFileName(const QString& dbPath, const QDateTime& at);
    // `name` in `folder`, joined with the folder's own slash.
    static QString fileIn(const QString& folder, const QString& name);
    // The folder part of a path on the server ("" for a bare name such as an alias).
    static QString folderOf(const QString& path);
    // The main tables, which the check lists first; the others follow by name.
    static QStringList mainTables();

    // On this machine: why a backup cannot be written to `file`, said before anything starts (the folder
    // is missing, the file or a link of its name is there already, the server's account cannot reach
    // the folder); empty when nothing speaks against it. A server elsewhere is not asked here.
    QString refusalBefore(const QString& file) const;
    // The server's English refusals in the workshop's words: a backup by an account that is neither the
    // database's owner nor SYSDBA names the settings that give the backup the owner's account.
    static QString workshopText(const QString& serverText, const QString& account);
    // True when the server runs on this machine.
    bool isLocal() const;

    // One answer of the server to a query for a service's output: the lines it holds, and whether the
    // output has ended. An empty line alone ends it; an empty line followed by a sign that the wait ran out
    // or that nothing is ready yet means that more is to come.
    struct ServiceOutput {
        QStringList lines;
        bool ended = false;
    };
    static ServiceOutput readOutput(const unsigned char* answer, std::size_t size);

    // Progress: one line of the server's output, and the tables written so far out of all.
    std::function<void(const QString& line, int done, int total)> onProgress;

    // Writes the backup to `file` and checks it. Never throws: the result says what happened.
    // A backup that cannot be written leaves no file behind; one that fails the check is reported as
    // failed and stays where it is, for a look at what went wrong. The temporary database always goes.
    // On this machine an existing file of that name (or a link) is never written to.
    BackupResult run(const QString& file);

    // A backup holds every password hash and pay rate. When the server runs on this machine the file is
    // made before the server writes into it (the server keeps the file it finds, with its owner and mode),
    // so that nobody else may read it, not even while it is written: as the server's own file with its
    // group reading (0640) where this program may give it away (run as root), otherwise as our own file
    // that the server's account may read and write through an access list entry (others nothing).
    // The file is made new: a file or link already there is left alone (Exists). Failed when it cannot
    // be done otherwise; the server then makes the file as it always did.
    enum class FileOwner { Server, Us };
    enum class Prepared { Made, Exists, Failed };
    static Prepared prepareLocalFile(const QString& file, FileOwner owner);
    // The account the local server runs as (Debian's firebird packages: "firebird").
    static QString serverAccount();
    // Who owns a backup file on this machine: the server when this program runs as root, else we.
    FileOwner localFileOwner;

    // Rows per table as a verbose backup's output reports them ("writing data for table X", then
    // "N records written" every 10,000 rows and once more with the table's total).
    static QMap<QString, qint64> countsFromOutput(const QStringList& lines);

private:
    QStringList runService(bool backup, const QString& dbPath, const QString& file, int totalTables);
    // The database's own tables (no views, no system tables), the main ones first.
    QStringList userTables();
    ConnectParams m_params;
};

} // namespace kel
