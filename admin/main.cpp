// kelmora-admin: sets up the workshop's database and its workstations.
//   kelmora-admin init        host:/path/EVID.FDB --password-file FILE|-   new database, account, rights
//   kelmora-admin upgrade     host:/path/EVID.FDB                          upgrade scripts, rights again
//   kelmora-admin account     host:/path/EVID.FDB --password-file FILE|-   (new) password, rights again
//   kelmora-admin workstation host:/path/EVID.FDB --password-file FILE|-   this user's program settings
// The tool connects as the database owner: ISC_USER (default SYSDBA) and ISC_PASSWORD. The workstation
// account's password comes from a file or standard input, never from the command line.
#include "admin/core/DatabaseSetup.h"
#include "admin/core/WorkstationSetup.h"
#include "kernel/core/Guard.h"
#include "kernel/core/SettingsStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

using namespace kel;

namespace
{

const char* const kUsage =
    "Sets up a Kelmora database on a Firebird server and the workstations that use it.\n"
    "\n"
    "Commands:\n"
    "  init DATABASE         create the database from schema.sql, create the workstation account\n"
    "                        (or set its password) and give it its rights\n"
    "  upgrade DATABASE      upgrade a database made by an earlier version (foreign keys, then each\n"
    "                        upgrade-*.sql) and give the workstation account its rights again\n"
    "  account DATABASE      create the workstation account or set its password, and give it its rights\n"
    "  workstation DATABASE  write this user's program settings: the server, the database path, the\n"
    "                        account, and a password file only its owner can read\n"
    "\n"
    "DATABASE is host:/path/on/the/server.fdb. init, upgrade and account connect as the database\n"
    "owner: ISC_USER (default SYSDBA) and ISC_PASSWORD from the environment.\n"
    "The workstation account's password is read from the first line of --password-file, or from\n"
    "standard input with --password-file -.\n"
    "Exit status: 0 done, 1 error, 2 (upgrade) rows point at nothing and nothing was changed,\n"
    "3 (workstation) settings written but the account cannot connect.";

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
}

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "kelmora-admin: %s\n", qPrintable(text));
    shutdownClient();
    std::exit(1);
}

QString readPassword(const QString& from)
{
    QString line;
    if (from == QLatin1String("-")) {
        QTextStream in(stdin);
        line = in.readLine();
    } else {
        QFile f(from);
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read the password file ") + from);
        line = QString::fromUtf8(f.readLine());
    }
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty()) fail(QStringLiteral("the password is empty"));
    return line;
}

ConnectParams ownerParams(const QString& database)
{
    ConnectParams p;
    p.connectionString = database;
    p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

void grantTo(Database& db, const QString& account)
{
    applyGrants(db, account);
    say(QStringLiteral("Rights given to %1.").arg(account.toUpper()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelmora-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELMORA_VERSION));
    QCommandLineParser cl;
    cl.setApplicationDescription(QString::fromLatin1(kUsage));
    cl.addHelpOption();
    cl.addVersionOption();
    cl.addPositionalArgument(QStringLiteral("command"),
                             QStringLiteral("init, upgrade, account or workstation"));
    cl.addPositionalArgument(QStringLiteral("database"), QStringLiteral("host:/path/to/database.fdb"));
    const QCommandLineOption accountOpt(
        QStringLiteral("account"),
        QStringLiteral("the workstation account (default %1)").arg(QLatin1String(kDefaultWorkstationAccount)),
        QStringLiteral("name"), QLatin1String(kDefaultWorkstationAccount));
    const QCommandLineOption passwordOpt(QStringLiteral("password-file"),
                                         QStringLiteral("the workstation account's password: its first line, "
                                                        "or standard input for -"),
                                         QStringLiteral("file"));
    const QCommandLineOption scriptsOpt(
        QStringLiteral("scripts"), QStringLiteral("folder of schema.sql and the upgrade scripts"),
        QStringLiteral("folder"), ScriptFolder::defaultDir(QCoreApplication::applicationDirPath()));
    const QCommandLineOption settingsOpt(QStringLiteral("settings"),
                                         QStringLiteral("workstation: the settings file to write (default: "
                                                        "this user's)"),
                                         QStringLiteral("file"));
    const QCommandLineOption storeOpt(QStringLiteral("store-password"),
                                      QStringLiteral("workstation: where to keep the password (default: "
                                                     "kelmora.password beside the settings)"),
                                      QStringLiteral("file"));
    cl.addOptions({accountOpt, passwordOpt, scriptsOpt, settingsOpt, storeOpt});
    cl.process(app);

    const QStringList args = cl.positionalArguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "%s\n", qPrintable(cl.helpText()));
        return 1;
    }
    const QString command = args[0];
    const QString database = args[1];
    const QString account = cl.value(accountOpt);
    if (!isAccountName(account))
        fail(QStringLiteral(
            "--account: letters, digits, _ and $, starting with a letter, at most 31 characters"));
    const bool needsPassword = command == QLatin1String("init") || command == QLatin1String("account") ||
                               command == QLatin1String("workstation");
    if (!needsPassword && command != QLatin1String("upgrade"))
        fail(QStringLiteral("unknown command ") + command);
    if (needsPassword && !cl.isSet(passwordOpt))
        fail(QStringLiteral("%1 needs --password-file FILE (or - for standard input)").arg(command));
    if (hostOfConnection(database).isEmpty())
        fail(QStringLiteral("DATABASE must name the server: host:/path/to/database.fdb"));
    const QString password = needsPassword ? readPassword(cl.value(passwordOpt)) : QString();
    const ScriptFolder scripts(cl.value(scriptsOpt));

    int rc = 0;
    try {
        if (command == QLatin1String("workstation")) {
            std::unique_ptr<SettingsStore> settings =
                cl.isSet(settingsOpt) ? std::make_unique<SettingsStore>(cl.value(settingsOpt))
                                      : std::make_unique<SettingsStore>();
            WorkstationConfig c;
            c.server = hostOfConnection(database);
            c.databasePath = pathOfConnection(database);
            c.account = account;
            c.password = password;
            c.passwordFile = cl.value(storeOpt);
            const QString file = writeWorkstation(*settings, c);
            say(QStringLiteral("Settings written to %1; the password is in %2 (readable by %3 alone).")
                    .arg(settings->fileName(), file,
                         qEnvironmentVariable("USER", QStringLiteral("its owner"))));
            // The settings as the program will use them: connect once with them.
            Database db;
            ConnectParams p;
            p.connectionString = database;
            p.user = account.toUpper();
            p.password = password;
            try {
                db.connect(p);
                db.disconnect();
                say(QStringLiteral("Connected to %1 as %2.").arg(database, account.toUpper()));
            } catch (const DbError& e) {
                std::fprintf(stderr, "kelmora-admin: the account cannot connect yet: %s\n",
                             qPrintable(errorText(e)));
                rc = 3;
            }
        } else {
            Database db;
            if (command == QLatin1String("init")) {
                createDatabase(db, ownerParams(database), scripts);
                say(QStringLiteral("Created %1 from %2/schema.sql.").arg(database, scripts.dir()));
                setAccount(db, account, password);
                say(QStringLiteral("Account %1 ready.").arg(account.toUpper()));
                grantTo(db, account);
            } else if (command == QLatin1String("account")) {
                db.connect(ownerParams(database));
                setAccount(db, account, password);
                say(QStringLiteral("Account %1 ready.").arg(account.toUpper()));
                grantTo(db, account);
            } else {
                db.connect(ownerParams(database));
                const UpgradeResult r = upgradeDatabase(db, scripts);
                for (const QString& line : r.generators)
                    say(line);
                for (const QString& line : r.keys.lines())
                    say(line);
                for (const QString& s : r.scriptsRun)
                    say(QStringLiteral("Ran %1.").arg(s));
                if (r.stopped()) {
                    say(QStringLiteral("%1 rows point at nothing or lack a required reference; no key was "
                                       "added. Correct or delete them and run again.")
                            .arg(r.keys.orphans.size()));
                    rc = 2;
                }
                // The rights follow what the database now holds, also when orphans stopped the rest: the
                // generators of new keys are there already, and the workstations need them.
                grantTo(db, account);
            }
            db.disconnect();
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "kelmora-admin: %s\n", qPrintable(errorText(e)));
        rc = 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kelmora-admin: %s\n", e.what());
        rc = 1;
    }
    shutdownClient();
    return rc;
}
