#pragma once
// A backup of the shared database through the Firebird services interface (the format gbak writes),
// made while other workstations keep working, and its check: the backup is restored into a temporary
// database beside it and the row counts of the four tables are compared with the counts the backup
// wrote. The server writes both files, so the paths are paths on the server.
#include "data/core/Firebird.h"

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
    QString message;                      // what went wrong, in the database's or the check's words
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
    // The tables whose row counts the check compares.
    static QStringList checkedTables();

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
    BackupResult run(const QString& file);

    // A backup holds every password hash and pay rate. When the server runs on this machine the file is
    // made before the server writes into it (the server keeps the file it finds, with its owner and mode),
    // so that nobody else may read it, not even while it is written: as the server's own file with its
    // group reading (0640) where this program may give it away (run as root), otherwise as our own file
    // that the server's account may read and write through an access list entry (others nothing).
    // False when that cannot be done; the server then makes the file as it always did.
    enum class FileOwner { Server, Us };
    static bool prepareLocalFile(const QString& file, FileOwner owner);
    // The account the local server runs as (Debian's firebird packages: "firebird").
    static QString serverAccount();
    // Who owns a backup file on this machine: the server when this program runs as root, else we.
    FileOwner localFileOwner;

    // Rows per table as a verbose backup's output reports them ("writing data for table X", then
    // "N records written" every 10,000 rows and once more with the table's total).
    static QMap<QString, qint64> countsFromOutput(const QStringList& lines);

private:
    QStringList runService(bool backup, const QString& dbPath, const QString& file, int totalTables);
    int userTableCount();
    ConnectParams m_params;
};

} // namespace kel
