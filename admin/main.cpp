// kelmora-admin: sets up the workshop's database and its workstations.
//   kelmora-admin init        host:/path/EVID.FDB --password-file FILE|-   new database, account, rights
//   kelmora-admin upgrade     host:/path/EVID.FDB                          missing scripts, rights again
//   kelmora-admin account     host:/path/EVID.FDB --password-file FILE|-   (new) password, rights again
//   kelmora-admin workstation host:/path/EVID.FDB --password-file FILE|-   this user's program settings
// The tool connects as the database owner: ISC_USER (default SYSDBA) and ISC_PASSWORD. The workstation
// account's password comes from a file or standard input, never from the command line.
#include "admin/core/Attachments.h"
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
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace kel;

namespace
{

// Printed through the parser's help text, both for --help and when the number of arguments is
// wrong. The exit statuses listed at its end are the values main puts in rc, so the two change
// together.
const char* const kUsage =
    "Sets up a Kelmora database on a Firebird server and the workstations that use it.\n"
    "\n"
    "Commands:\n"
    "  init DATABASE         create the database from the numbered scripts of migrations/, create the\n"
    "                        workstation account (or set its password) and give it its rights\n"
    "  upgrade DATABASE      upgrade a database made by an earlier version (foreign keys, then each\n"
    "                        numbered script it lacks) and give the workstation account its rights again\n"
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
    // The text is passed as an argument and not as the format, so a percent sign in a path prints
    // as it stands.
    std::printf("%s\n", qPrintable(text));
}

// Ends the process from wherever it is called, also from inside the try block of main. It throws
// nothing, so no catch block sees it, and std::exit does not run the destructors of local objects.
// Whatever must be undone, such as a database just created, has to be undone before the call.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "kelmora-admin: %s\n", qPrintable(text));
    // The end of main, which does this on the normal way out, is not reached from here.
    shutdownClient();
    std::exit(1);
}

// One line of standard input; on a terminal after `prompt`, and without echo when `secret`.
QString readLine(const char* prompt, bool secret)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    // True once echo was really switched off; only then is there a terminal state to put back.
    bool quiet = false;
    if (terminal) {
        // Prompts go to the error stream, so standard output carries just the reports written by
        // say().
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        if (secret && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios silent = saved;
            // Clears the echo bit alone. The terminal stays in line mode, so backspace still works
            // while a password is typed.
            silent.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also throws away what was typed before the prompt appeared. Piped input
            // does not come this way, so its later lines are kept for the next calls.
            quiet = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
        }
    }
    // Bytes are gathered first and decoded together, so a letter of several UTF-8 bytes is not
    // split.
    std::string bytes;
    // Stops after one newline and leaves the rest in stdin's buffer, which lets the next call go
    // on with the next line. c is an int so that EOF differs from the byte 0xFF. At the end of
    // input the result is what was read so far, possibly nothing; the callers test for empty text.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        bytes.push_back(char(c));
    if (quiet) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the cursor is still on the prompt's line.
        std::fprintf(stderr, "\n");
    }
    QString line = QString::fromStdString(bytes);
    // Piped lines may end in CR LF; the loop above took the LF and this takes the CR.
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Gives the first line without its line end. Spaces are part of the password and stay: "tajna
// \r\n" becomes "tajna " with the space. Does not return when the file cannot be opened or the
// line is empty.
QString readPassword(const QString& from)
{
    QString line;
    if (from == QLatin1String("-")) {
        line = readLine("Lozinka naloga radnih stanica: ", true);
    } else {
        QFile f(from);
        if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read the password file ") + from);
        line = QString::fromUtf8(f.readLine());
    }
    // QFile::readLine keeps the line end, unlike readLine above, so both ways of reading come out
    // alike here.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty()) fail(QStringLiteral("the password is empty"));
    return line;
}

// The account the tool connects as, and SYSDBA, are never a workstation's account: refused before
// anything connects.
void refuseOwnerAccount(const QString& account)
{
    // Compared in upper case, so "sysdba" is refused just as "SYSDBA" is.
    const QString upper = account.toUpper();
    // Two tests, because ISC_USER may name another owner: with ISC_USER=kelowner both "kelowner"
    // and "sysdba" are refused.
    if (upper == QLatin1String("SYSDBA") ||
        upper == qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")).toUpper())
        fail(
            QStringLiteral("--account %1 is the database owner's account; the workstations get an account of "
                           "their own (for example the default %2)")
                .arg(upper, QLatin1String(kDefaultWorkstationAccount)));
}

// Why the account may not serve this database; empty when it may.
QString ownerRefusal(AccountOwner whose, const QString& account, bool mayBeNew)
{
    // Returns a text instead of ending the program, because init has to drop its new database
    // between the answer and the refusal. Foreign leaves the switch for the last message, so each
    // way out of the function returns a value.
    switch (whose) {
    case AccountOwner::ThisDatabase:
        return {};
    case AccountOwner::Missing:
        // With mayBeNew the caller goes on with an account that does not exist yet; init and
        // account create it in a later step.
        if (mayBeNew) return {};
        return QStringLiteral("there is no account %1 on the server; make it with kelmora-admin account")
            .arg(account.toUpper());
    case AccountOwner::OtherDatabase:
        return QStringLiteral("the account %1 serves another database on this server; give this database an "
                              "account of its own with --account")
            .arg(account.toUpper());
    case AccountOwner::Foreign:
        break;
    }
    return QStringLiteral("the account %1 was not made by kelmora-admin for this database (the server's, the "
                          "database owner's or somebody else's); choose another with --account")
        .arg(account.toUpper());
}

// Refuses an account the tool did not make for this database; marks one an earlier version made.
void checkAccountOwner(Database& db, const QString& account, const QString& database, bool mayBeNew)
{
    // The lookup and the mark use the same key, the path taken from the connection string. init
    // and account build it the same way in main; a key formed differently in one place would make
    // an account's own database look like another one.
    const QString key = pathOfConnection(database);
    const AccountOwner whose = accountOwner(db, account, key);
    // fail does not return, so the mark below is reached just for an accepted account.
    if (const QString why = ownerRefusal(whose, account, mayBeNew); !why.isEmpty()) fail(why);
    // A missing account is left unmarked here, as there is nothing to mark yet; the account
    // command marks it after setAccount.
    if (whose == AccountOwner::ThisDatabase) markAccount(db, account, key);
}

ConnectParams ownerParams(const QString& database)
{
    // Unlike the workstation settings, which hold host and path apart, this takes the connection
    // string whole. Without ISC_PASSWORD the password stays empty and the server decides.
    ConnectParams p;
    p.connectionString = database;
    p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

void grantTo(Database& db, const QString& account)
{
    // An exception from here skips the message, so the line is printed just when the rights were
    // given.
    applyGrants(db, account);
    say(QStringLiteral("Rights given to %1.").arg(account.toUpper()));
}

} // namespace

// Checks the arguments and reads the password before anything connects, then runs one command
// inside a single try block. Failures found by the checks leave through fail; the others are
// collected in rc, so that the client library is shut down in one place at the end.
int main(int argc, char** argv)
{
    // Must exist before applicationDirPath is asked for the default script folder below.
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
    // Has a default, so its value can be used without asking whether the option was given. The
    // password option has none, and isSet tells whether it is there.
    const QCommandLineOption accountOpt(
        QStringLiteral("account"),
        QStringLiteral("the workstation account (default %1)").arg(QLatin1String(kDefaultWorkstationAccount)),
        QStringLiteral("name"), QLatin1String(kDefaultWorkstationAccount));
    const QCommandLineOption passwordOpt(QStringLiteral("password-file"),
                                         QStringLiteral("the workstation account's password: its first line, "
                                                        "or standard input for -"),
                                         QStringLiteral("file"));
    const QCommandLineOption scriptsOpt(
        QStringLiteral("scripts"), QStringLiteral("folder of migrations/, the numbered database scripts"),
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
    // Ends the program itself for --help, --version and options it does not know.
    cl.process(app);

    const QStringList args = cl.positionalArguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "%s\n", qPrintable(cl.helpText()));
        // A plain return is enough: nothing has used the database client yet.
        return 1;
    }
    const QString command = args[0];
    const QString database = args[1];
    const QString account = cl.value(accountOpt);
    if (!isAccountName(account))
        fail(QStringLiteral(
            "--account: letters, digits, _ and $, starting with a letter, at most 31 characters"));
    if (command != QLatin1String("workstation")) refuseOwnerAccount(account);
    const bool needsPassword = command == QLatin1String("init") || command == QLatin1String("account") ||
                               command == QLatin1String("workstation");
    // After this test an unknown command is out, which is why the last branch below can take
    // whatever is left as upgrade.
    if (!needsPassword && command != QLatin1String("upgrade"))
        fail(QStringLiteral("unknown command ") + command);
    if (needsPassword && !cl.isSet(passwordOpt))
        fail(QStringLiteral("%1 needs --password-file FILE (or - for standard input)").arg(command));
    // The workstation settings need the server and the path as two values, so a path without a
    // host is refused for each command alike.
    if (hostOfConnection(database).isEmpty())
        fail(QStringLiteral("DATABASE must name the server: host:/path/to/database.fdb"));
    // Read after the checks, so a mistyped command does not ask for a password first. With "-"
    // this takes the first line of standard input, and init reads its supervisor from the three
    // lines after it.
    const QString password = needsPassword ? readPassword(cl.value(passwordOpt)) : QString();
    const ScriptFolder scripts(cl.value(scriptsOpt));

    int rc = 0;
    try {
        if (command == QLatin1String("workstation")) {
            std::unique_ptr<SettingsStore> settings =
                cl.isSet(settingsOpt) ? std::make_unique<SettingsStore>(cl.value(settingsOpt))
                                      : std::make_unique<SettingsStore>();
            WorkstationConfig c;
            // From srv:/data/EVID.FDB the server is srv and the path /data/EVID.FDB; the program
            // joins host and path again with a colon when it connects.
            c.server = hostOfConnection(database);
            c.databasePath = pathOfConnection(database);
            c.account = account;
            c.password = password;
            c.passwordFile = cl.value(storeOpt);
            // Written before the trial connection, so the settings stay in place when that fails.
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
            // A try block of its own: a refused connection gives status 3, while an error in
            // writing the settings goes to the outer handlers and gives 1.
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
                // The first supervisor, asked before anything is made: nobody could log in without one.
                const QString name = readLine("Ime i prezime prvog nadzornika: ", false).trimmed();
                const QString login = readLine("Njegovo korisnicko ime: ", false).trimmed();
                // Not trimmed, unlike the name and the login name: spaces at the ends count as
                // part of the password.
                const QString pass = readLine("Njegova lozinka: ", true);
                // A login name of 20 characters passes and one of 21 is refused. Input that ends
                // early leaves the later answers empty and is caught here too.
                if (name.isEmpty() || login.isEmpty() || login.size() > 20 || pass.isEmpty())
                    fail(QStringLiteral("init needs the first supervisor: a name, a login name of at most 20 "
                                        "characters and a password, each on a line of its own"));
                // Leaves db connected to the new database: the steps below use it without a
                // connect of their own.
                createDatabase(db, ownerParams(database), scripts);
                // Another database's account, or somebody else's, is never taken over: the new database
                // goes again before the refusal.
                const QString why =
                    ownerRefusal(accountOwner(db, account, pathOfConnection(database)), account, true);
                if (!why.isEmpty()) {
                    // Has to come before fail, which ends the process.
                    db.drop();
                    fail(why);
                }
                say(QStringLiteral("Created %1 from the numbered scripts of %2/migrations.")
                        .arg(database, scripts.dir()));
                // The order matters: the account must exist before it can be marked and given
                // rights. The mark is what lets later runs of account and upgrade recognise it as
                // this database's own.
                setAccount(db, account, password);
                markAccount(db, account, pathOfConnection(database));
                say(QStringLiteral("Account %1 ready.").arg(account.toUpper()));
                grantTo(db, account);
                addFirstSupervisor(db, name, login, pass);
                say(QStringLiteral("Supervisor %1 (%2) may log in; the others are added on the page "
                                   "\"Korisnici (P2)\".")
                        .arg(name, login));
            } else if (command == QLatin1String("account")) {
                db.connect(ownerParams(database));
                // Comes before setAccount, so the password of an account that serves something
                // else is not changed. An account that is missing passes and is created next.
                checkAccountOwner(db, account, database, true);
                setAccount(db, account, password);
                markAccount(db, account, pathOfConnection(database));
                say(QStringLiteral("Account %1 ready.").arg(account.toUpper()));
                grantTo(db, account);
            } else {
                db.connect(ownerParams(database));
                // Checked before any connection is ended, so a refused upgrade does not disturb
                // the workstations.
                checkAccountOwner(db, account, database, true);
                // Workstations prepare their statements again after the upgrade: their connections end
                // now and once more when it is done (one may have come back meanwhile); each connects again
                // at its next step.
                if (const int ended = endOtherAttachments(db))
                    say(QStringLiteral(
                            "Ended %1 workstation connection(s); they connect again by themselves.")
                            .arg(ended));
                // The result is printed below also when the upgrade stopped early, so the user
                // sees what was done up to that point.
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
                    // Just noted: the rights and the second ending of connections still follow. An
                    // exception in them replaces this 2 with 1.
                    rc = 2;
                }
                // The rights follow what the database now holds, also when orphans stopped the rest: the
                // generators of new keys are there already, and the workstations need them.
                grantTo(db, account);
                endOtherAttachments(db);
            }
            // Shared by init, account and upgrade; the workstation branch closes its own trial
            // connection.
            db.disconnect();
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "kelmora-admin: %s\n", qPrintable(errorText(e)));
        rc = 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "kelmora-admin: %s\n", e.what());
        rc = 1;
    }
    // The Database objects lived inside the try block and are gone by now, so the client library
    // is shut down after its last user.
    shutdownClient();
    return rc;
}
