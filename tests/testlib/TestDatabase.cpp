/*
 * Sets up a private folder for the test process and builds Firebird databases in it from SQL
 * scripts. The folder's path lives in one static string, which prepareEnvironment() fills and
 * finishEnvironment() uses for the removal. createFreshDatabase() joins the parts: it takes the
 * folder from runDir() and the script from schemaScript(), and leaves the caller's Database
 * connected. The insert helpers then fill such a database through exec().
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <memory>

namespace kel::test
{

namespace
{
QString& runDirRef()
{
    static QString dir;
    return dir;
}

} // namespace

void finishEnvironment()
{
    // The engine has to let go of its database and lock files before the folder holding them is
    // removed.
    kel::shutdownClient();
    if (!runDirRef().isEmpty() && !qEnvironmentVariableIsSet("KELMORA_KEEP_TEST_DB"))
        QDir(runDirRef()).removeRecursively();
}

void prepareEnvironment()
{
    // Qt reads the platform when the application object is built, so this has to come before
    // QApplication; a value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString root = qEnvironmentVariable("KELMORA_TEST_ROOT");
    if (root.isEmpty()) root = QDir::tempPath() + QStringLiteral("/kelmora-tests");
    QDir().mkpath(root);
    const QString dir = root + QStringLiteral("/run-") + QString::number(QCoreApplication::applicationPid()) +
                        QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(dir + QStringLiteral("/lock"));
    runDirRef() = dir;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir + QStringLiteral("/lock")));
    // Settings of the program under test never touch the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
}

QString runDir()
{
    // A caller that skipped prepareEnvironment() still gets a folder, made on first use.
    if (runDirRef().isEmpty()) prepareEnvironment();
    return runDirRef();
}

ConnectParams embeddedParams(const QString& path)
{
    ConnectParams p;
    p.connectionString = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

namespace
{

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QStringList migrationFiles()
{
    const QDir dir(QStringLiteral(KELMORA_MIGRATIONS_DIR));
    QStringList out;
    // Sorting by name gives number order as long as the numbers are padded to three digits: 002-
    // comes before 010-.
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out << dir.filePath(f);
    return out;
}

} // namespace

QString migrationScript(int number)
{
    // Number 7 gives the prefix 007-, and the dash keeps a name starting with 0071 from matching.
    const QString prefix = QStringLiteral("%1-").arg(number, 3, 10, QLatin1Char('0'));
    for (const QString& f : migrationFiles())
        if (QFileInfo(f).fileName().startsWith(prefix)) return readFile(f);
    qFatal("no migration numbered %d", number);
    return {};
}

QString schemaScript(Schema schema)
{
    if (schema == Schema::Current) {
        // A new database: every numbered script in order, as the setup tool makes one.
        QStringList all;
        for (const QString& f : migrationFiles())
            all << readFile(f);
        return all.join(QLatin1Char('\n'));
    }
    const QString text = readFile(QStringLiteral(KELMORA_VERSION5_SCHEMA_FILE));
    if (schema == Schema::Baseline) return text;
    if (schema == Schema::BeforePaidMonths) {
        const qsizetype cut = text.indexOf(QLatin1String("\n-- Paid months."));
        if (cut < 0) qFatal("the schema script has no paid-months section");
        return text.left(cut);
    }
    // BeforeForeignKeys is made by dropping whole lines, so it relies on each such statement
    // standing on a single line of its own.
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.contains(QLatin1String("FOREIGN KEY")) && !line.contains(QLatin1String("SET NOT NULL")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QString createFreshDatabase(Database& db, const QString& tag, Schema schema)
{
    static int counter = 0;
    // The first call gives db-1-pay.fdb for the tag pay and db-1.fdb without a tag; the counter
    // keeps the databases of one run apart.
    const QString path =
        runDir() +
        QStringLiteral("/db-%1%2.fdb").arg(++counter).arg(tag.isEmpty() ? QString() : QLatin1Char('-') + tag);
    QFile::remove(path);
    db.disconnect();
    db.create(embeddedParams(path));
    db.executeScript(schemaScript(schema));
    return path;
}

void exec(Database& db, const QString& sql)
{
    db.executeCommitted(sql);
}

void addPaidEmployee(Database& db, int id, const QString& name, const QString& rates)
{
    // One arg(id) fills both places of %1, so id 4 gets the username u4. rates covers the seven
    // columns from vrednost_sata on and has to hold exactly seven values.
    exec(db,
         QStringLiteral("insert into zaposleni (zapid, naziv, username, vrednost_sata, vrdnost_sata_ot, "
                        "vrdnost_sata_bol, vrdnost_sata_god, vrdnost_sata_ods, vrdnost_sata_pr, fiksni_deo) "
                        "values (%1, '%2', 'u%1', %3)")
             .arg(id)
             .arg(name, rates));
}

void addTimeRecord(Database& db, int evid, int zapid, const QString& stamp, int workedHours,
                   const QString& hours, const QString& fixed)
{
    // hours covers the seven columns from redovni_sati to sati_pr, for example 8,0,0,0,0,0,0; the
    // literal zeros around it are radio_minuta and zaradjeni_sati.
    exec(db, QStringLiteral(
                 "insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                 "prekovremeni_sati, dodatni_sati, sati_bol, sati_god, sati_ods, sati_pr, "
                 "zaradjeni_sati, fiksni_deo) values (%1, %2, '%3', %4, 0, %5, 0, %6)")
                 .arg(evid)
                 .arg(zapid)
                 .arg(stamp)
                 .arg(workedHours)
                 .arg(hours, fixed));
}

} // namespace kel::test
