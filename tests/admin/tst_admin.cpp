// The workshop's setup on the Firebird server: kelmora-admin makes the database, the workstations' account
// and its rights, upgrades a database and writes a workstation's settings; the account does what the
// program does and nothing more, and the whole program works with it. Runs when KELMORA_TEST_SERVER names
// the server; the database owner comes from ISC_USER / ISC_PASSWORD. The accounts made here are removed.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "admin/core/DatabaseSetup.h"
#include "admin/core/WorkstationSetup.h"
#include "app/TfrmKelmora.h"
#include "history/HistoryRoom.h"
#include "kernel/PageControl.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"
#include "workbench/GridView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUuid>
#include <QtTest>
#include <sys/stat.h>

using namespace kel;

namespace
{

QString token()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10).toUpper();
}

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs kelmora-admin with the database owner in the environment and `input` on standard input.
ToolRun tool(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KELMORA_ADMIN_TOOL), args);
    if (!p.waitForStarted()) return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Runs `f` with ISC_PASSWORD unset, as on a workstation that has only its password file.
template <typename F> void withoutOwnerPassword(F&& f)
{
    const QByteArray saved = qgetenv("ISC_PASSWORD");
    qunsetenv("ISC_PASSWORD");
    try {
        f();
    } catch (...) {
        qputenv("ISC_PASSWORD", saved);
        throw;
    }
    qputenv("ISC_PASSWORD", saved);
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT
    QString host, path, cs, account, password;
    QString otherAccount, foreignAccount; // one marked for another database, one the tool never made
    QString ownerUser, ownerPassword;     // kept: the program's road runs without them in the environment
    bool made = false;

    ConnectParams owner() const
    {
        ConnectParams p;
        p.connectionString = cs;
        p.user = ownerUser;
        p.password = ownerPassword;
        return p;
    }
    ConnectParams workstation() const
    {
        ConnectParams p;
        p.connectionString = cs;
        p.user = account;
        p.password = password;
        return p;
    }
    qint64 ownerScalar(const QString& sql)
    {
        Database db;
        db.connect(owner());
        const qint64 v = db.queryScalar(sql).toInt();
        db.disconnect();
        return v;
    }
    void ownerExec(const QString& sql)
    {
        Database db;
        db.connect(owner());
        db.executeCommitted(sql);
        db.disconnect();
    }
    // What a refused statement must not have touched.
    QString guarded()
    {
        return QStringLiteral("%1 history rows, %2 active history triggers, %3 tables, %4 accounts")
            .arg(ownerScalar("select count(*) from istorija_promena"))
            .arg(ownerScalar("select count(*) from rdb$triggers where rdb$trigger_name like '%\\_ISTORIJA' "
                             "escape '\\' and rdb$trigger_inactive = 0"))
            .arg(ownerScalar("select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0"))
            .arg(ownerScalar("select count(*) from sec$users where sec$user_name starting with 'KELMORA_'"));
    }

private slots:
    void initTestCase()
    {
        host = qEnvironmentVariable("KELMORA_TEST_SERVER");
        if (host.isEmpty()) QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        ownerUser = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        ownerPassword = qEnvironmentVariable("ISC_PASSWORD");
        const QString dir = qEnvironmentVariable("KELMORA_FB_DATA_DIR", "/var/lib/firebird/3.0/data");
        path = dir + "/kelmora-test-admin-" + token() + ".fdb";
        cs = host + ":" + path;
        account = "KELMORA_T" + token();
        // A quote and a blank in the password: it must reach the server as it is.
        password = "ta'jna \"" + token().toLower();

        // The account's password, then the first supervisor: name, login name and password.
        const ToolRun r = tool({"init", cs, "--account", account.toLower(), "--password-file", "-"},
                               password.toUtf8() + "\nNada Nadzornik\nnada\nnada-tajna\n");
        made = true;
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        QVERIFY2(!r.output.contains(password), "the password was printed");
        QVERIFY2(!r.output.contains("nada-tajna"), "the supervisor's password was printed");
        QVERIFY2(r.output.contains(account), qPrintable(r.output));
        Database db;
        db.connect(owner());
        QVERIFY(accountExists(db, account));
        QCOMPARE(
            db.queryScalar("select naziv || ' ' || p1 || p2 || p3 from zaposleni where username = 'nada'")
                .toString(),
            QStringLiteral("Nada Nadzornik 111"));
        otherAccount = "KELMORA_O" + token();
        foreignAccount = "KELMORA_F" + token();
        setAccount(db, otherAccount, "x" + token());
        markAccount(db, otherAccount, "/somewhere/else.fdb");
        setAccount(db, foreignAccount, "x" + token());
        db.disconnect();

        // The first supervisor signs in through the workstation's account.
        Database ws;
        ws.connect(workstation());
        ws.executeCommitted("EXECUTE PROCEDURE PRIJAVA('nada', 'nada-tajna', 'proba')");
        QCOMPARE(ws.queryScalar("select count(*) from evid_vremena").toInt(), qint64(0));
        ws.executeCommitted("INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('2031-01-01', 'Nova godina')");
        ws.executeCommitted("DELETE FROM PRAZNICI WHERE DATUM = '2031-01-01'");
        ws.disconnect();
    }

    void cleanupTestCase()
    {
        if (!made) return;
        try {
            Database db;
            db.connect(owner());
            for (const QString& a : {account, otherAccount, foreignAccount})
                if (!a.isEmpty() && accountExists(db, a)) dropAccount(db, a);
            db.drop();
        } catch (const DbError& e) {
            qWarning("could not clean up %s: %s", qPrintable(cs), qPrintable(e.text()));
        }
    }

    // Everything the program does with its rows, the account may do once an employee with the rights has
    // signed in; its changes reach the history under its own name, and no generator is its to move.
    void workstationWritesTheFourTables()
    {
        ownerExec("UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) "
                  "VALUES (899, 'Svi', 'svi899', 'svi', 1, 1, 1) MATCHING (ZAPID)");
        Database ws;
        ws.connect(workstation());
        ws.executeCommitted("EXECUTE PROCEDURE PRIJAVA('svi899', 'svi', 'proba')");
        ws.executeScript(
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (901, 'Proba', 'proba901', 0, "
            "0, 0);"
            "UPDATE ZAPOSLENI SET NAZIV = 'Proba Dva' WHERE ZAPID = 901;"
            "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (901, 'Proba', 10);"
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) VALUES (901, 901, '14.12.2026 08:00', "
            "8);"
            "INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, EVID) VALUES (901, 901, 1, 10, 901);"
            "UPDATE EVID_OPERACIJA SET KOLICINA = 2 WHERE EOID = 901;"
            "DELETE FROM EVID_OPERACIJA WHERE EOID = 901;"
            "DELETE FROM EVID_VREMENA WHERE EVID = 901;"
            "DELETE FROM OPERACIJE WHERE OPID = 901;");
        QCOMPARE(ws.queryScalar("select naziv from zaposleni where zapid = 901").toString(),
                 QString("Proba Dva"));
        // One change per statement above, each under the account's name, the new employee's dated rates
        // that its insert stored, and the day divided again by the server after each of the three writes
        // of its operation.
        QCOMPARE(ws.queryScalar("select count(distinct promena) from istorija_promena where db_korisnik = '" +
                                account + "' and tabela = 'EVID_OPERACIJA' and akcija = 'D'")
                     .toInt(),
                 qint64(1));
        QCOMPARE(ws.queryScalar("select count(distinct promena) from istorija_promena where db_korisnik = '" +
                                account + "' and tabela <> 'PRAZNICI'") // the supervisor's try at the start
                     .toInt(),
                 qint64(13));
        QCOMPARE(ws.queryScalar("select count(*) from zaposleni_satnice where zapid = 901").toInt(),
                 qint64(1));

        Database db;
        db.connect(owner());
        QStringList gens;
        Transaction tra(db, Transaction::Mode::ReadOnly);
        tra.start();
        {
            Statement st(
                db, tra,
                "select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
            st.open();
            while (st.fetch())
                gens << st.value(0).toString();
        }
        tra.commit();
        db.disconnect();
        QVERIFY(gens.contains("GEN_ISTORIJA_PROMENA"));
        for (const QString& g : gens)
            QVERIFY_THROWS_EXCEPTION(DbError,
                                     ws.queryScalar("select next value for " + g + " from rdb$database"));
        ws.executeCommitted("EXECUTE PROCEDURE NOVI_KLJUC('EVID_VREMENA')");
        ws.executeCommitted("DELETE FROM ZAPOSLENI WHERE ZAPID = 901");
        // A failed login is recorded by the sign-in, under the account's name (and signs the connection
        // out: the owner reads it back).
        ws.executeCommitted("EXECUTE PROCEDURE PRIJAVA('nepoznat', 'x', 'stanica')");
        QCOMPARE(ownerScalar("select count(*) from neuspele_prijave where korisnicko_ime = 'nepoznat' "
                             "and db_korisnik = '" +
                             account + "'"),
                 qint64(1));
        ws.disconnect();
    }

    // What the account must not do: change the schema, manage users, give rights away, or touch what the
    // history recorded.
    void workstationRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("drop table") << "DROP TABLE ZAPOSLENI";
        QTest::newRow("create table") << "CREATE TABLE KELMORA_PROBA (A INTEGER)";
        QTest::newRow("alter trigger") << "ALTER TRIGGER ZAPOSLENI_ISTORIJA INACTIVE";
        QTest::newRow("drop trigger") << "DROP TRIGGER EVID_VREMENA_ISTORIJA";
        QTest::newRow("replace the history procedure")
            << "CREATE OR ALTER PROCEDURE ISTORIJA_ZAPISI (PROMENA BIGINT, TABELA VARCHAR(31), KLJUC "
               "INTEGER, "
               "NADREDJENI INTEGER, AKCIJA CHAR(1), KOLONA VARCHAR(31), STARA VARCHAR(200), NOVA "
               "VARCHAR(200)) "
               "AS BEGIN END";
        QTest::newRow("create user") << "CREATE USER KELMORA_X" + token() + " PASSWORD 'x'";
        QTest::newRow("grant to public") << "GRANT SELECT ON ZAPOSLENI TO PUBLIC";
        QTest::newRow("delete history") << "DELETE FROM ISTORIJA_PROMENA";
        QTest::newRow("update history") << "UPDATE ISTORIJA_PROMENA SET NOVA = 'x', DB_KORISNIK = 'SYSDBA'";
        QTest::newRow("insert history")
            << "INSERT INTO ISTORIJA_PROMENA (IPID, PROMENA, VREME_PROMENE, TABELA, KLJUC, AKCIJA, KOLONA) "
               "VALUES (-1, -1, CURRENT_TIMESTAMP, 'ZAPOSLENI', 1, 'D', 'NAZIV')";
        QTest::newRow("restart a generator") << "ALTER SEQUENCE GEN_ISTORIJA_STAVKA RESTART WITH 0";
        QTest::newRow("delete failed logins") << "DELETE FROM NEUSPELE_PRIJAVE";
        QTest::newRow("update failed logins") << "UPDATE NEUSPELE_PRIJAVE SET KORISNICKO_IME = 'x'";
        QTest::newRow("insert a failed login around the procedure")
            << "INSERT INTO NEUSPELE_PRIJAVE (NPID, VREME, KORISNICKO_IME) VALUES (-1, CURRENT_TIMESTAMP, "
               "'x')";
    }
    void workstationRefused()
    {
        QFETCH(QString, sql);
        ownerExec("UPDATE OR INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) "
                  "VALUES (900, 'Trag', 'trag', 0, 0, 0) MATCHING (ZAPID)");
        ownerExec("UPDATE ZAPOSLENI SET KOMENTAR = '" + token() + "' WHERE ZAPID = 900");
        const QString before = guarded();
        Database ws;
        ws.connect(workstation());
        try {
            ws.executeCommitted(sql);
            QFAIL("the workstation account was allowed to do it");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains("permission") || e.text().contains("privilege"), qPrintable(e.text()));
        }
        ws.disconnect();
        QCOMPARE(guarded(), before);
    }

    // An upgrade gives the account its rights again as the schema now has them: a generator added since
    // is usable, a right given by hand meanwhile is taken back. The upgrade scripts run again harmlessly.
    void upgradeAppliesTheRulesAgain()
    {
        const QString gen = "GEN_PROBA_" + token();
        ownerExec("CREATE SEQUENCE " + gen);
        ownerExec("GRANT DELETE ON ISTORIJA_PROMENA TO USER " + account);
        Database ws;
        ws.connect(workstation());
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 ws.queryScalar("select next value for " + gen + " from rdb$database"));
        ws.disconnect();

        const ToolRun r = tool({"upgrade", cs, "--account", account});
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));

        // Generators stay the server's own, also a new one.
        ws.connect(workstation());
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 ws.queryScalar("select next value for " + gen + " from rdb$database"));
        QVERIFY_THROWS_EXCEPTION(DbError, ws.executeCommitted("DELETE FROM ISTORIJA_PROMENA"));
        ws.disconnect();
    }

    // Refused before anything is made or changed, with a line that says why; the password never printed.
    void commandLineRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("says");
        const QString fresh = "localhost:/tmp/kelmora-never-" + token() + ".fdb";
        QTest::newRow("no password file") << QStringList{"init", fresh} << QByteArray() << "--password-file";
        QTest::newRow("empty password")
            << QStringList{"init", fresh, "--password-file", "-"} << QByteArray("\n") << "empty";
        QTest::newRow("quote in the account")
            << QStringList{"account", fresh, "--account", "X\" TO PUBLIC; --", "--password-file", "-"}
            << QByteArray("abc\n") << "--account";
        QTest::newRow("no server") << QStringList{"init", "/tmp/x.fdb", "--password-file", "-"}
                                   << QByteArray("abc\n") << "host:";
        QTest::newRow("unknown command") << QStringList{"drop", fresh} << QByteArray() << "unknown command";
        QTest::newRow("database exists")
            << QStringList{"init", "@", "--account", "KELMORA_N" + token(), "--password-file", "-"}
            << QByteArray("geheim-xyz\nIme\nime\nlozinka\n") << "";
        QTest::newRow("init without a supervisor")
            << QStringList{"init", fresh, "--account", "KELMORA_N" + token(), "--password-file", "-"}
            << QByteArray("geheim-xyz\n") << "first supervisor";
        QTest::newRow("SYSDBA as the account")
            << QStringList{"account", "@", "--account", "sysdba", "--password-file", "-"}
            << QByteArray("geheim-xyz\n") << "owner";
        QTest::newRow("the owner's account")
            << QStringList{"upgrade", "@", "--account", qEnvironmentVariable("ISC_USER", "SYSDBA")}
            << QByteArray() << "owner";
        QTest::newRow("another database's account")
            << QStringList{"account", "@", "--account", "@other", "--password-file", "-"}
            << QByteArray("geheim-xyz\n") << "another database";
        QTest::newRow("an account the tool did not make")
            << QStringList{"account", "@", "--account", "@foreign", "--password-file", "-"}
            << QByteArray("geheim-xyz\n") << "not made by kelmora-admin";
        QTest::newRow("init with another database's account")
            << QStringList{"init", fresh, "--account", "@other", "--password-file", "-"}
            << QByteArray("geheim-xyz\nIme\nime\nlozinka\n") << "another database";
    }
    void commandLineRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, says);
        args.replaceInStrings(QRegularExpression("^@$"), cs);
        args.replaceInStrings(QRegularExpression("^@other$"), otherAccount);
        args.replaceInStrings(QRegularExpression("^@foreign$"), foreignAccount);
        const QString before = guarded();
        const ToolRun r = tool(args, input);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.output.contains(says), qPrintable(r.output));
        QVERIFY(!r.output.contains("geheim-xyz"));
        QCOMPARE(guarded(), before);
    }

    // The workstation's settings: where the database is, the account, and a password file only its owner
    // can read; the tool connects once with them.
    void workstationSettings()
    {
        const QString dir = test::runDir() + "/ws-" + token();
        const QString ini = dir + "/DE.ini";
        QDir().mkpath(dir);
        const QString given = dir + "/given.txt";
        QFile f(given);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8() + "\n");
        f.close();

        const ToolRun r = tool(
            {"workstation", cs, "--account", account.toLower(), "--password-file", given, "--settings", ini});
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        QVERIFY2(r.output.contains("Connected"), qPrintable(r.output));
        QVERIFY(!r.output.contains(password));
        SettingsStore s(ini);
        QCOMPARE(s.ReadSetting("SeverName", ""), host);
        QCOMPARE(s.ReadSetting("DatabasePath", ""), path);
        QCOMPARE(s.ReadSetting("DatabaseUser", ""), account);
        const QString stored = s.ReadSetting("DatabasePasswordFile", "");
        QCOMPARE(stored, dir + "/kelmora.password");
        QCOMPARE(modeOf(stored), mode_t(0600));
        QCOMPARE(modeOf(ini), mode_t(0600)); // the settings name the account and its password file
        QFile p(stored);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(p.readAll()), password + "\n");
        QFile settingsFile(ini);
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(settingsFile.readAll()).contains(password));

        // Written again over a file someone made readable: replaced, private again.
        QFile::setPermissions(stored, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const ToolRun again =
            tool({"workstation", cs, "--account", account, "--password-file", given, "--settings", ini});
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
        QCOMPARE(modeOf(stored), mode_t(0600));

        // A wrong password is written, but the tool says the account cannot connect.
        const ToolRun wrong = tool({"workstation", cs, "--account", account, "--password-file", "-",
                                    "--settings", dir + "/wrong.ini"},
                                   "not-the-password\n");
        QCOMPARE(wrong.exitCode, 3);
    }

    // The program's whole road under the workstation account, from its settings alone: a worker's hours and
    // operation, the supervisor's overview, catalogue and employee edits and the fixed part. Nothing is
    // refused, and the history names the account.
    void programRoadAsWorkstation()
    {
        ownerExec("DELETE FROM ZAPOSLENI WHERE ZAPID IN (1, 900)"); // the first supervisor made by init
        ownerExec("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, VREDNOST_SATA, "
                  "VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR, "
                  "FIKSNI_DEO) VALUES (1, 'Pera Radnik', 'pera', 'p1', 0, 0, 0, 100, 0, 0, 0, 0, 0, 5000)");
        ownerExec("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3, VREDNOST_SATA, "
                  "VRDNOST_SATA_GOD, VRDNOST_SATA_BOL, VRDNOST_SATA_ODS, VRDNOST_SATA_OT, VRDNOST_SATA_PR, "
                  "FIKSNI_DEO) VALUES (2, 'Sef Sefic', 'sef', 's1', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0)");
        ownerExec("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (10, 'Secenje', 36)");

        const QString dir = test::runDir() + "/road-" + token();
        SettingsStore settings(dir + "/DE.ini");
        WorkstationConfig c{host, path, account, password, QString()};
        writeWorkstation(settings, c);

        withoutOwnerPassword([&] {
            test::ScriptedPrompt prompt;
            // The server lets a worker write his record of its own today only.
            ManualClock clock(QDateTime::currentDateTime());
            TfrmKelmora w(prompt, clock, settings);
            w.show();
            QApplication::processEvents();
            QVERIFY2(w.dm().FIBDatabase.isConnected(), qPrintable(prompt.texts().join(" | ")));
            QCOMPARE(w.connectParams().user, account);
            auto find = [&](const char* name) { return w.findChild<QWidget*>(QLatin1String(name)); };
            auto login = [&](const QString& user, const QString& pass) {
                test::loginThrough(w, user, pass);
                QVERIFY2(w.access->isLoggedIn(), qPrintable(prompt.texts().join(" | ")));
            };
            auto typeEnter = [](const QString& text) {
                QWidget* f = QApplication::focusWidget();
                QVERIFY(f);
                QTest::keyClicks(f, text);
                QTest::keyClick(f, Qt::Key_Return);
                QApplication::processEvents();
            };

            // The worker: 8 hours, then 100 pieces of operation 10.
            login("pera", "p1");
            auto* hours = w.findChild<QLineEdit*>("edtRadioSati");
            hours->setFocus();
            hours->selectAll();
            typeEnter("8");
            auto* minutes = w.findChild<QLineEdit*>("edtRadioMinuta");
            QCOMPARE(QApplication::focusWidget(), minutes);
            minutes->selectAll();
            typeEnter("0");
            QCOMPARE(QApplication::focusWidget(), find("edtOpID"));
            typeEnter("10");
            typeEnter("100");
            typeEnter("");
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(" | ")));
            QCOMPARE(ownerScalar(
                         "select count(*) from evid_operacija eo join evid_vremena ev on ev.evid = eo.evid "
                         "where ev.zapid = 1 and eo.opid = 10"),
                     qint64(1));
            QCOMPARE(ownerScalar("select round(redovni_sati * 100) from evid_vremena where zapid = 1"),
                     qint64(100));
            w.findChild<QPushButton*>("btnLogOut")->click();
            QApplication::processEvents();
            QVERIFY(!w.access->isLoggedIn());

            // The supervisor: the overview of the day.
            login("sef", "s1");
            w.findChild<QRadioButton*>("rbIzvZap")->setChecked(true);
            w.findChild<QDateEdit*>("edtDatumOd")->setDate(clock.today());
            w.findChild<QDateEdit*>("edtDatumDo")->setDate(clock.today());
            QTest::mouseClick(w.findChild<QPushButton*>("btnFiltriraj"), Qt::LeftButton);
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(" | ")));
            QCOMPARE(w.dm().TableDataSet.rowCount(), 1);

            // A catalogue row typed in its grid.
            auto enterGrid = [&](const char* page, const char* grid) {
                w.pcEvidencija->setCurrentWidget(find(page));
                w.findChild<GridView*>(grid)->tableView()->setFocus();
                QApplication::processEvents();
            };
            auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
            auto type = [](const QString& text) {
                for (const QChar ch : text)
                    QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            };
            enterGrid("tsOperacije", "cxGrid2");
            key(Qt::Key_Insert);
            key(Qt::Key_Return);
            type("Farbanje");
            key(Qt::Key_Return);
            type("12");
            key(Qt::Key_Return);
            QApplication::processEvents();
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(" | ")));
            QCOMPARE(ownerScalar("select count(*) from operacije where naziv = 'Farbanje'"), qint64(1));

            // An employee typed in its grid, with a password.
            enterGrid("tsKorisnici", "cxGrid3");
            DataSet& emp = w.dm().qryKorisnici;
            key(Qt::Key_Insert);
            type("Nikola Novi");
            key(Qt::Key_Return);
            type("nikola");
            key(Qt::Key_Return);
            type("tajna7");
            key(Qt::Key_Return);
            for (int i = 0; i < 11 && emp.isEditing(); ++i)
                key(Qt::Key_Return);
            QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(" | ")));
            QCOMPARE(ownerScalar("select count(*) from zaposleni where username = 'nikola'"), qint64(1));

            // The fixed part of December for everybody who has one.
            w.pcEvidencija->setCurrentWidget(w.tsIzvestaj);
            auto* box = w.findChild<QCheckBox*>("chkFixDeo");
            if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
            w.findChild<QComboBox*>("cobMesec")->setCurrentIndex(11);
            prompt.answers.enqueue(PromptAnswer::Yes);
            QTest::mouseClick(w.findChild<QPushButton*>("btnFixDeo"), Qt::LeftButton);
            QApplication::processEvents();
            QCOMPARE(prompt.lastText(), QString("Doadavanje fiksnog dela zarade je zavrseno!"));
            QCOMPARE(ownerScalar("select count(*) from evid_vremena where zapid = 1 and fiksni_deo = 5000"),
                     qint64(1));

            // The backup: refused to the workstation account by the server; made and checked as the owner's
            // account when this machine names it for the backup, with its password in a private file.
            QTemporaryDir out(QDir::tempPath() + "/kelmora-admin-backup-XXXXXX");
            QFile::setPermissions(out.path(), QFileDevice::Permissions(0x7777)); // the server writes there
            w.history->chooseBackupFolder = [&](const QString&, bool) { return out.path(); };
            prompt.clear();
            w.history->backupAction()->trigger();
            QVERIFY2(prompt.lastText().startsWith("Rezervna kopija NIJE napravljena!"),
                     qPrintable(prompt.lastText()));
            const QString ownerFile = dir + "/owner.password";
            QCOMPARE(writePrivateFile(ownerFile, ownerPassword.toUtf8() + '\n'), QString());
            settings.WriteSetting("BackupUser", ownerUser);
            settings.WriteSetting("BackupPasswordFile", ownerFile);
            QCOMPARE(w.connectParams().user, account); // everything else stays with the workstation account
            prompt.clear();
            w.history->backupAction()->trigger();
            QVERIFY2(prompt.lastText().startsWith("Rezervna kopija je napravljena i proverena."),
                     qPrintable(prompt.lastText()));
            // A password file that others may read is not used.
            QFile::setPermissions(ownerFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
            QVERIFY(w.backupParams().password.isEmpty());
            w.close();
        });
        QVERIFY(ownerScalar("select count(*) from istorija_promena where db_korisnik = '" + account +
                            "' and tabela in ('EVID_VREMENA', 'EVID_OPERACIJA', 'OPERACIJE', 'ZAPOSLENI')") >
                0);
    }
};

KEL_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
