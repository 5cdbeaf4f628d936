#pragma once
// Setting up the shared database: creating it from the schema script, upgrading one made by an earlier
// version, the workstations' database account and what it may do. Everything here runs as the database
// owner (SYSDBA or the account that created the database).
#include "data/core/Firebird.h"
#include "data/core/Integrity.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kel
{

// The account the workstations connect with, unless the installation names another.
inline constexpr const char* kDefaultWorkstationAccount = "KELMORA_WS";

// What the workstation account may do: the privileges on one object. The account gets exactly these
// (every earlier right is taken back first); no generator, which only the server's procedures step. A new
// table the workstations use gets its line here.
struct GrantRule {
    const char* privileges; // e.g. "SELECT, INSERT"
    const char* object;     // e.g. "TABLE ZAPOSLENI"
};
const std::vector<GrantRule>& workstationGrants();

// A user name the tools accept: letters, digits, '_' and '$', starting with a letter, at most 31
// characters. Firebird keeps such a name in upper case.
bool isAccountName(const QString& name);

// The statements that give `account` its rights on the connected database, in order: take back every
// earlier right, then the rules. Throws DbError for a name that is not an account name.
QStringList grantStatements(Database& db, const QString& account);
void applyGrants(Database& db, const QString& account);

// Creates the account with the password, or sets the password of an existing one. The password goes to
// the server as a parameter, never in the text of a statement.
void setAccount(Database& db, const QString& account, const QString& password);
void dropAccount(Database& db, const QString& account);
bool accountExists(Database& db, const QString& account);

// Whose the account is. The tool marks every account it makes with the database it serves (the tag
// KELMORA_BAZA), so that it never takes over an account of another database or of somebody else.
enum class AccountOwner {
    Missing,       // no such account on the server
    ThisDatabase,  // made by the tool for this database (or by an earlier version: it holds this
                   // database's workstation rights; it is marked now)
    OtherDatabase, // made by the tool for another database on the same server
    Foreign,       // the server's or somebody else's: SYSDBA, the database's owner, any other account
};
AccountOwner accountOwner(Database& db, const QString& account, const QString& databaseKey);
// Marks the account as serving `databaseKey`.
void markAccount(Database& db, const QString& account, const QString& databaseKey);
// The database's owner as the server keeps it.
QString databaseOwner(Database& db);

// The first supervisor of a new database: every right, the password hashed.
void addFirstSupervisor(Database& db, const QString& name, const QString& login, const QString& password);

// The database scripts: db/ of the source tree or /usr/share/kelmora of the package.
class ScriptFolder
{
public:
    explicit ScriptFolder(QString dir) : m_dir(std::move(dir)) {}
    // /usr/share/kelmora beside the installed tool when it holds the schema, else db/ of the source tree.
    static QString defaultDir(const QString& applicationDir);

    QString dir() const { return m_dir; }
    QString schema() const; // throws DbError when the file cannot be read
    // The upgrade scripts in the order they are run: the known ones in the order they came, then any
    // other upgrade-*.sql by name.
    QStringList upgrades() const;
    QString read(const QString& fileName) const;
    // The numbered migrations of migrations/ (NNN-name.sql), in the order of their numbers; each runs once
    // on a database, which keeps the numbers it has in KELMORA_VERZIJA. File names relative to dir().
    struct Migration {
        int number;
        QString file;
    };
    QList<Migration> migrations() const;

private:
    QString m_dir;
};

// Creates a new database at `owner.connectionString` from the schema script and leaves `db` connected.
void createDatabase(Database& db, const ConnectParams& owner, const ScriptFolder& scripts);

// The version every database made from schema.sql (or brought to it by the upgrade-*.sql scripts) has;
// migrations are numbered after it.
inline constexpr int kBaselineVersion = 5;

// The highest migration the database has (kBaselineVersion when it keeps no versions yet).
int databaseVersion(Database& db);
// Runs the migrations the database lacks, in order, each recorded with its number; returns their files.
QStringList applyMigrations(Database& db, const ScriptFolder& scripts);

struct UpgradeResult {
    QStringList generators; // the generators of new keys and where each stands (upgrade-keys.sql runs first)
    IntegrityReport keys;   // the foreign keys; orphans stop the upgrade before any other script
    QStringList scriptsRun; // file names
    bool stopped() const { return !keys.orphans.empty(); }
};

// The upgrade of a database made by an earlier version: the generators of new keys, the foreign keys and
// the required references (only when no row points at nothing), then every other upgrade script. Each script
// may be run again on an upgraded database.
UpgradeResult upgradeDatabase(Database& db, const ScriptFolder& scripts);

// "host:path" split as the program joins it (a drive letter or a bare path has no host).
QString hostOfConnection(const QString& connectionString);
QString pathOfConnection(const QString& connectionString);

} // namespace kel
