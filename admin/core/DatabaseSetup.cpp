#include "admin/core/DatabaseSetup.h"
#include "data/core/TransactionScope.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kel
{

const std::vector<GrantRule>& workstationGrants()
{
    // The program reads and writes the rows of its tables and reads the change history. It creates,
    // alters or drops nothing, manages no users, and never writes the history itself (its triggers do,
    // with rights of their own: see the end of db/schema.sql).
    static const std::vector<GrantRule> rules = {
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE ZAPOSLENI"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE EVID_VREMENA"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE EVID_OPERACIJA"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE OPERACIJE"},
        {"SELECT", "TABLE ISTORIJA_PROMENA"},
        // Failed logins are added only through the procedure, which takes the time and the address from
        // the server; the supervisor reads them.
        {"EXECUTE", "PROCEDURE NEUSPELA_PRIJAVA"},
        {"SELECT", "TABLE NEUSPELE_PRIJAVE"},
        // Pay rates valid from a date: kept by the employees' triggers, read by the pay statements, and
        // open to the rates' own editing.
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE ZAPOSLENI_SATNICE"},
        // A supervisor closes and reopens months; a month's row is never deleted (a reopening keeps it
        // with its reason).
        {"SELECT, INSERT, UPDATE", "TABLE ZAKLJUCENI_MESECI"},
        {"SELECT, INSERT, UPDATE, DELETE", "TABLE PRAZNICI"},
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

QString quotedIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList generators(Database& db)
{
    QStringList names;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    {
        Statement st(db, tra,
                     QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        st.open();
        while (st.fetch())
            names << st.value(0).toString();
    }
    tra.commit();
    return names;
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
    for (const QString& g : generators(db))
        out << QStringLiteral("GRANT USAGE ON SEQUENCE ") + quotedIdentifier(g) + to;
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
    // User management takes no parameters, so the block gets the password as one and the server quotes
    // it into the statement it runs; the client never sends it as statement text.
    const QString sql = QStringLiteral("EXECUTE BLOCK (PWD VARCHAR(255) CHARACTER SET UTF8 = :PWD) AS\n"
                                       "BEGIN\n"
                                       "    EXECUTE STATEMENT 'CREATE OR ALTER USER %1 PASSWORD ''' ||\n"
                                       "        REPLACE(PWD, '''', '''''') || '''';\n"
                                       "END")
                            .arg(quotedAccount(account));
    TransactionScope scope(db);
    Statement st(db, scope.transaction(), sql);
    st.setParam(QStringLiteral("PWD"), Value::fromText(password));
    st.execute();
    scope.commit();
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

// ---------------------------------------------------------------- scripts

QString ScriptFolder::defaultDir(const QString& applicationDir)
{
    const QString installed = QDir(applicationDir).filePath(QStringLiteral("../share/kelmora"));
    if (QFile::exists(installed + QStringLiteral("/schema.sql"))) return QDir::cleanPath(installed);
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

QString ScriptFolder::schema() const
{
    return read(QStringLiteral("schema.sql"));
}

QStringList ScriptFolder::upgrades() const
{
    // The order in which the upgrades came; a later one may rely on an earlier one.
    static const QStringList known = {
        QStringLiteral("upgrade-history.sql"), QStringLiteral("upgrade-failed-logins.sql"),
        QStringLiteral("upgrade-keys.sql"), QStringLiteral("upgrade-paid-months.sql")};
    const QStringList present =
        QDir(m_dir).entryList({QStringLiteral("upgrade-*.sql")}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList out;
    for (const QString& k : known)
        if (present.contains(k)) out << k;
    for (const QString& p : present)
        if (!out.contains(p)) out << p;
    return out;
}

void createDatabase(Database& db, const ConnectParams& owner, const ScriptFolder& scripts)
{
    const QString schema = scripts.schema(); // read before anything is made on the server
    db.create(owner);
    db.executeScript(schema);
}

UpgradeResult upgradeDatabase(Database& db, const ScriptFolder& scripts)
{
    UpgradeResult r;
    QStringList files = scripts.upgrades();
    QStringList texts;
    for (const QString& f : files)
        texts << scripts.read(f);
    // The generators of new keys first: safe while workstations work, and wanted even when orphans stop
    // the rest.
    const QString keysScript = QStringLiteral("upgrade-keys.sql");
    if (const qsizetype k = files.indexOf(keysScript); k >= 0) {
        db.executeScript(texts[k]);
        r.scriptsRun << keysScript;
        files.removeAt(k);
        texts.removeAt(k);
        r.generators = keyGeneratorLines(db);
    }
    r.keys = upgradeForeignKeys(db);
    if (r.stopped()) return r;
    for (int i = 0; i < files.size(); ++i) {
        db.executeScript(texts[i]);
        r.scriptsRun << files[i];
    }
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
