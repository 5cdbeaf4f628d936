#include "admin/core/DatabaseSetup.h"
#include "access/core/PasswordHash.h"
#include "data/core/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace kel
{

const std::vector<GrantRule>& workstationGrants()
{
    // The program reads the rows of its tables through the views that follow the sign-in (V_, in
    // db/migrations/007) and writes them through their writing views (W_), never the tables themselves.
    // It creates, alters or drops nothing, manages no users, moves no generator (new keys come from
    // NOVI_KLJUC), and never writes the history, a failed login or a sign-in itself: the server's procedures
    // and triggers do, with rights of their own (db/migrations/006). Every write is checked by the triggers
    // against the employee the connection signed in with PRIJAVA.
    static const std::vector<GrantRule> rules = {
        {"SELECT", "TABLE V_ZAPOSLENI"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_ZAPOSLENI"},
        {"SELECT", "TABLE V_EVID_VREMENA"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_EVID_VREMENA"},
        {"SELECT", "TABLE V_EVID_OPERACIJA"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_EVID_OPERACIJA"},
        {"SELECT", "TABLE V_OPERACIJE"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_OPERACIJE"},
        {"SELECT", "TABLE V_ISTORIJA_PROMENA"},
        {"SELECT", "TABLE V_NEUSPELE_PRIJAVE"},
        // Pay rates valid from a date: kept by the employees' triggers, read by the pay statements, and
        // open to the rates' own editing.
        {"SELECT", "TABLE V_ZAPOSLENI_SATNICE"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_ZAPOSLENI_SATNICE"},
        // A supervisor closes and reopens months; a month's row is never deleted (a reopening keeps it
        // with its reason).
        {"SELECT", "TABLE V_ZAKLJUCENI_MESECI"},
        {"SELECT, INSERT, UPDATE", "TABLE W_ZAKLJUCENI_MESECI"},
        {"SELECT", "TABLE V_PRAZNICI"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE W_PRAZNICI"},
        // What the login page needs before anyone signs in.
        {"SELECT", "TABLE V_KORISNICKA_IMENA"},
        // Signing in and out, signing a new connection in again, the keys of new rows, and how many
        // records use an employee or an operation.
        {"EXECUTE", "PROCEDURE PRIJAVA"},
        {"EXECUTE", "PROCEDURE ODJAVA"},
        {"EXECUTE", "PROCEDURE NASTAVI"},
        {"EXECUTE", "PROCEDURE NOVI_KLJUC"},
        {"EXECUTE", "PROCEDURE BROJ_ZAPISA"},
        {"EXECUTE", "PROCEDURE ZAKLJUCAJ"},
    };
    return rules;
}

bool isAccountName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return plain.match(name).hasMatch();
}

namespace
{

// The account as Firebird keeps it, quoted for a statement; only names that pass isAccountName.
QString quotedAccount(const QString& account)
{
    if (!isAccountName(account))
        throw DbError(QStringLiteral("not an account name: letters, digits, _ and $, starting with a letter, "
                                     "at most 31 characters"));
    return QLatin1Char('"') + account.toUpper() + QLatin1Char('"');
}

// Runs `before` + the quoted `text` + `after`, a user-management statement, which takes no parameters: a
// block gets the text as one and the server quotes it into the statement it runs, so the client never
// sends it as statement text. `before` and `after` are fixed text and quoted account names.
void userStatementWithText(Database& db, const QString& before, const QString& text, const QString& after)
{
    auto literal = [](QString fixed) { return fixed.replace(QLatin1Char('\''), QStringLiteral("''")); };
    const QString sql = QStringLiteral("EXECUTE BLOCK (T VARCHAR(255) CHARACTER SET UTF8 = :T) AS\n"
                                       "BEGIN\n"
                                       "    EXECUTE STATEMENT '%1' || REPLACE(T, '''', '''''') || '%2';\n"
                                       "END")
                            .arg(literal(before), literal(after));
    TransactionScope scope(db);
    Statement st(db, scope.transaction(), sql);
    st.setParam(QStringLiteral("T"), Value::fromText(text));
    st.execute();
    scope.commit();
}

} // namespace

QStringList grantStatements(Database& db, const QString& account)
{
    const QString to = QStringLiteral(" TO USER ") + quotedAccount(account);
    QStringList out;
    out << QStringLiteral("REVOKE ALL ON ALL FROM USER ") + quotedAccount(account);
    for (const GrantRule& r : workstationGrants())
        out << QStringLiteral("GRANT %1 ON %2").arg(QLatin1String(r.privileges), QLatin1String(r.object)) +
                   to;
    return out;
}

void applyGrants(Database& db, const QString& account)
{
    const QStringList statements = grantStatements(db, account);
    TransactionScope scope(db);
    for (const QString& s : statements) {
        Statement st(db, scope.transaction(), s);
        st.execute();
    }
    scope.commit();
}

void setAccount(Database& db, const QString& account, const QString& password)
{
    if (password.isEmpty()) throw DbError(QStringLiteral("the account's password is empty"));
    userStatementWithText(db,
                          QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '").arg(quotedAccount(account)),
                          password, QStringLiteral("'"));
}

void dropAccount(Database& db, const QString& account)
{
    db.executeCommitted(QStringLiteral("DROP USER ") + quotedAccount(account));
}

bool accountExists(Database& db, const QString& account)
{
    if (!isAccountName(account)) return false;
    return db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :N"),
                          {{QStringLiteral("N"), Value::fromText(account.toUpper())}})
               .toInt() > 0;
}

QString databaseOwner(Database& db)
{
    return db
        .queryScalar(
            QStringLiteral("SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                           "'RDB$DATABASE'"))
        .toString();
}

AccountOwner accountOwner(Database& db, const QString& account, const QString& databaseKey)
{
    const QString upper = account.toUpper();
    if (!isAccountName(account) || upper == QLatin1String("SYSDBA") || upper == databaseOwner(db).toUpper())
        return AccountOwner::Foreign;
    if (!accountExists(db, account)) return AccountOwner::Missing;
    const Value tag =
        db.queryScalar(QStringLiteral("SELECT SEC$VALUE FROM SEC$USER_ATTRIBUTES WHERE SEC$USER_NAME = "
                                      ":N AND SEC$KEY = 'KELMORA_BAZA'"),
                       {{QStringLiteral("N"), Value::fromText(upper)}});
    if (!tag.isNull())
        return tag.toString() == databaseKey ? AccountOwner::ThisDatabase : AccountOwner::OtherDatabase;
    // Made by an earlier version of the tool: it holds the workstations' rights on this database.
    const bool holdsRights =
        db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :N AND "
                                      "RDB$RELATION_NAME = 'EVID_VREMENA' AND RDB$PRIVILEGE = 'U'"),
                       {{QStringLiteral("N"), Value::fromText(upper)}})
            .toInt() > 0;
    return holdsRights ? AccountOwner::ThisDatabase : AccountOwner::Foreign;
}

void markAccount(Database& db, const QString& account, const QString& databaseKey)
{
    userStatementWithText(db,
                          QStringLiteral("ALTER USER %1 TAGS (KELMORA_BAZA = '").arg(quotedAccount(account)),
                          databaseKey.left(255), QStringLiteral("')"));
}

void addFirstSupervisor(Database& db, const QString& name, const QString& login, const QString& password)
{
    TransactionScope scope(db);
    Statement st(db, scope.transaction(),
                 QStringLiteral("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
                                "(1, :NAZIV, :USERNAME, :USERPASS, 1, 1, 1)"));
    st.setParam(QStringLiteral("NAZIV"), Value::fromText(name.left(50)));
    st.setParam(QStringLiteral("USERNAME"), Value::fromText(login));
    st.setParam(QStringLiteral("USERPASS"), Value::fromText(hashPassword(password)));
    st.execute();
    scope.commit();
}

// ---------------------------------------------------------------- scripts

QString ScriptFolder::defaultDir(const QString& applicationDir)
{
    const QString installed = QDir(applicationDir).filePath(QStringLiteral("../share/kelmora"));
    if (!ScriptFolder(installed).migrations().isEmpty()) return QDir::cleanPath(installed);
#ifdef KELMORA_SCRIPT_DIR
    return QStringLiteral(KELMORA_SCRIPT_DIR);
#else
    return QDir::cleanPath(installed);
#endif
}

QString ScriptFolder::read(const QString& fileName) const
{
    QFile f(QDir(m_dir).filePath(fileName));
    if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("cannot read ") + f.fileName());
    return QString::fromUtf8(f.readAll());
}

QList<ScriptFolder::Migration> ScriptFolder::migrations() const
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d{3,})-[A-Za-z0-9_-]+\\.sql$"));
    QList<Migration> out;
    const QDir dir(QDir(m_dir).filePath(QStringLiteral("migrations")));
    for (const QString& f :
         dir.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QRegularExpressionMatch m = numbered.match(f);
        if (m.hasMatch()) out.append({m.captured(1).toInt(), QStringLiteral("migrations/") + f});
    }
    std::sort(out.begin(), out.end(),
              [](const Migration& a, const Migration& b) { return a.number < b.number; });
    return out;
}

namespace
{

bool relationExists(Database& db, const QString& name)
{
    return !db.queryScalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                           {{QStringLiteral("N"), Value::fromText(name)}})
                .isNull();
}

void ensureVersionTable(Database& db)
{
    if (relationExists(db, QStringLiteral("KELMORA_VERZIJA"))) return;
    db.executeCommitted(QStringLiteral("CREATE TABLE KELMORA_VERZIJA (VERZIJA INTEGER NOT NULL, SKRIPTA "
                                       "VARCHAR(100), PRIMENJENA TIMESTAMP, CONSTRAINT PK_KELMORA_VERZIJA "
                                       "PRIMARY KEY (VERZIJA))"));
}

// The scripts numbered up to `upTo` with their texts, every file read before anything changes.
struct Scripts {
    QList<ScriptFolder::Migration> all;
    QStringList texts;
};

Scripts readScripts(const ScriptFolder& folder, int upTo)
{
    Scripts s;
    for (const ScriptFolder::Migration& m : folder.migrations()) {
        if (m.number > upTo) break;
        s.texts << folder.read(m.file);
        s.all << m;
    }
    return s;
}

// The script's row: with the time it ran, or without one for a script the database held before it kept
// versions.
void recordVersion(Database& db, const ScriptFolder::Migration& m, bool ran)
{
    TransactionScope scope(db);
    Statement st(
        db, scope.transaction(),
        ran ? QStringLiteral("INSERT INTO KELMORA_VERZIJA (VERZIJA, SKRIPTA, PRIMENJENA) VALUES (:V, "
                             ":S, CURRENT_TIMESTAMP)")
            : QStringLiteral("INSERT INTO KELMORA_VERZIJA (VERZIJA, SKRIPTA) VALUES (:V, :S)"));
    st.setParam(QStringLiteral("V"), Value::fromInt(m.number));
    st.setParam(QStringLiteral("S"), Value::fromText(m.file));
    st.execute();
    scope.commit();
}

// Databases made before the scripts were numbered from 001 kept no row for what they hold up to
// kBaselineVersion. The earlier setup tool made a new database from the schema of version 5 and recorded
// only the migrations after it: such a database holds 001 to 005 whole. A database without any version
// holds 001 (it has the four tables, the first thing every version made) and any part of 002 to 005,
// which run on it harmlessly (see those scripts); the references of 001 it may lack come from
// upgradeDatabase, which lists the rows that point at nothing first. Telling which of 002 to 005 such a
// database holds by its objects would miss a part that an earlier upgrade left half done, so they run
// again. A database without any table of its own is new: it gets everything.
void adoptEarlierDatabase(Database& db, const Scripts& s)
{
    const QList<int> have = databaseVersions(db);
    if (!have.isEmpty() && have.first() <= kBaselineVersion) return;
    if (have.isEmpty()) {
        const bool empty = db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                         "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                                                         "RDB$RELATION_NAME <> 'KELMORA_VERZIJA'"))
                               .toInt() == 0;
        if (empty) return;
        for (const char* table : {"ZAPOSLENI", "EVID_VREMENA", "EVID_OPERACIJA", "OPERACIJE"})
            if (!relationExists(db, QLatin1String(table)))
                throw DbError(QStringLiteral("the database has no table %1: Kelmora did not make it")
                                  .arg(QLatin1String(table)));
    }
    const int held = have.isEmpty() ? kWorkshopMigration : kBaselineVersion;
    for (const ScriptFolder::Migration& m : s.all)
        if (m.number <= held) recordVersion(db, m, false);
}

QStringList runMissing(Database& db, const Scripts& s)
{
    const QList<int> have = databaseVersions(db);
    QStringList run;
    for (qsizetype i = 0; i < s.all.size(); ++i) {
        if (have.contains(s.all[i].number)) continue;
        db.executeScript(s.texts[i]);
        recordVersion(db, s.all[i], true);
        run << s.all[i].file;
    }
    return run;
}

} // namespace

QList<int> databaseVersions(Database& db)
{
    QList<int> out;
    if (!relationExists(db, QStringLiteral("KELMORA_VERZIJA"))) return out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    Statement st(db, tra, QStringLiteral("SELECT VERZIJA FROM KELMORA_VERZIJA ORDER BY VERZIJA"));
    st.open();
    while (st.fetch())
        out << int(st.value(0).toInt());
    st.closeCursor();
    tra.commit();
    return out;
}

int databaseVersion(Database& db)
{
    const QList<int> have = databaseVersions(db);
    return have.isEmpty() ? kBaselineVersion : have.last();
}

QStringList applyMigrations(Database& db, const ScriptFolder& scripts, int upTo)
{
    const Scripts s = readScripts(scripts, upTo);
    ensureVersionTable(db);
    adoptEarlierDatabase(db, s);
    return runMissing(db, s);
}

void createDatabase(Database& db, const ConnectParams& owner, const ScriptFolder& scripts, int upTo)
{
    const Scripts s = readScripts(scripts, upTo); // read before anything is made on the server
    if (s.all.isEmpty()) throw DbError(QStringLiteral("no numbered script in ") + scripts.dir());
    db.create(owner);
    ensureVersionTable(db);
    runMissing(db, s);
}

UpgradeResult upgradeDatabase(Database& db, const ScriptFolder& scripts)
{
    UpgradeResult r;
    const Scripts s = readScripts(scripts, std::numeric_limits<int>::max());
    ensureVersionTable(db);
    adoptEarlierDatabase(db, s);
    if (!databaseVersions(db).contains(kWorkshopMigration)) {
        r.scriptsRun = runMissing(db, s); // a database without tables: made whole
        return r;
    }
    // The generators of new keys first: safe while workstations work, and wanted even when orphans stop
    // the rest.
    if (!databaseVersions(db).contains(kKeyGeneratorsMigration))
        for (qsizetype i = 0; i < s.all.size(); ++i)
            if (s.all[i].number == kKeyGeneratorsMigration) {
                db.executeScript(s.texts[i]);
                recordVersion(db, s.all[i], true);
                r.scriptsRun << s.all[i].file;
            }
    r.generators = keyGeneratorLines(db);
    r.keys = upgradeForeignKeys(db);
    if (r.stopped()) return r;
    r.scriptsRun << runMissing(db, s);
    return r;
}

QString hostOfConnection(const QString& cs)
{
    const int colon = int(cs.indexOf(QLatin1Char(':')));
    if (colon <= 1) return {};
    return cs.left(colon);
}

QString pathOfConnection(const QString& cs)
{
    const QString host = hostOfConnection(cs);
    return host.isEmpty() ? cs : cs.mid(host.size() + 1);
}

} // namespace kel
