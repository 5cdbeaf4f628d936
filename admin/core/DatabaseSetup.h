#pragma once
// Setting up the shared database: creating it from the numbered scripts, upgrading one made by an earlier
// version, the workstations' database account and what it may do. Everything here runs as the database
// owner (SYSDBA or the account that created the database).
#include "data/core/Firebird.h"
#include "data/core/Integrity.h"

#include <QString>
#include <QStringList>
#include <limits>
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

// The database scripts: db/ of the source tree or /usr/share/kelmora of the package. The database is made
// by the numbered scripts of migrations/ (NNN-name.sql), run in the order of their numbers; the database
// keeps one row per script it holds in KELMORA_VERZIJA. Nothing is defined twice: a later script alters
// what an earlier one made. docs/migrations.md tells the whole story.
class ScriptFolder
{
public:
    explicit ScriptFolder(QString dir) : m_dir(std::move(dir)) {}
    // /usr/share/kelmora beside the installed tool when it holds the migrations, else db/ of the source tree.
    static QString defaultDir(const QString& applicationDir);

    QString dir() const { return m_dir; }
    QString read(const QString& fileName) const; // throws DbError when the file cannot be read
    // The numbered scripts in the order of their numbers, file names relative to dir(). Any number of three
    // or more digits is taken, so a later script needs nothing here.
    struct Migration {
        int number;
        QString file;
    };
    QList<Migration> migrations() const;

private:
    QString m_dir;
};

// The first script: the workshop's four tables, their keys and references.
inline constexpr int kWorkshopMigration = 1;
// The generators of new keys, which an upgrade runs before anything else.
inline constexpr int kKeyGeneratorsMigration = 4;
// The scripts up to this one are what a database made by an earlier version holds, or part of it, without
// a row for them (such a database kept versions from 006 on, or none): 001 always, 002 to 005 written so
// that they run harmlessly where all or part of them is there already.
inline constexpr int kBaselineVersion = 5;

// Creates a new database at `owner.connectionString` from the numbered scripts (those numbered up to `upTo`)
// and leaves `db` connected.
void createDatabase(Database& db, const ConnectParams& owner, const ScriptFolder& scripts,
                    int upTo = std::numeric_limits<int>::max());

// The numbers of the scripts the database holds, ascending (none on a database without KELMORA_VERZIJA).
QList<int> databaseVersions(Database& db);
// The highest of them (kBaselineVersion when the database keeps no versions yet).
int databaseVersion(Database& db);
// Runs the scripts the database lacks (numbered up to `upTo`), in order, each recorded with its number;
// returns their files. A database made by an earlier version is first given the rows of what it holds (see
// kBaselineVersion): a database whose versions start after 005 holds 001 to 005, one without versions
// holds 001 (its four tables, checked) and gets 002 to 005 run. Such rows carry no time.
QStringList applyMigrations(Database& db, const ScriptFolder& scripts,
                            int upTo = std::numeric_limits<int>::max());

struct UpgradeResult {
    QStringList generators; // the generators of new keys and where each stands (004 runs first)
    IntegrityReport keys;   // the foreign keys; orphans stop the upgrade before any other script
    QStringList scriptsRun; // file names, relative to the script folder
    bool stopped() const { return !keys.orphans.empty(); }
};

// The upgrade of a database made by any earlier version: the generators of new keys (004, when the
// database lacks it), the foreign keys and the required references of 001 (only when no row points at
// nothing, else nothing more), then every script the database lacks. Running it again changes nothing.
// On a database without the workshop's tables it makes the whole database.
UpgradeResult upgradeDatabase(Database& db, const ScriptFolder& scripts);

// "host:path" split as the program joins it (a drive letter or a bare path has no host).
QString hostOfConnection(const QString& connectionString);
QString pathOfConnection(const QString& connectionString);

} // namespace kel
