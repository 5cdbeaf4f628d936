// Shutdown and session end (SIGTERM, SIGHUP) close the window as a normal close does: the settings are
// saved, nothing stops it, open boxes are dismissed, and what was being edited stays unsaved.
#include "ServerDatabase.h"
#include "WindowFixture.h"
#include "kernel/TerminationWatch.h"
#include "workbench/GridView.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace kel;
using test::WindowFixture;

namespace
{

enum class Before { PendingEdit, UnfinishedDay, OpenBox, NotLoggedIn };

} // namespace
Q_DECLARE_METATYPE(Before)

class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void signalClosesTheWindow_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<int>("sig");
        QTest::newRow("pending edit, SIGTERM") << Before::PendingEdit << SIGTERM;
        QTest::newRow("unfinished day, SIGTERM") << Before::UnfinishedDay << SIGTERM;
        QTest::newRow("message box open, SIGHUP") << Before::OpenBox << SIGHUP;
        QTest::newRow("login page, SIGTERM") << Before::NotLoggedIn << SIGTERM;
    }

    void signalClosesTheWindow()
    {
        QFETCH(Before, before);
        QFETCH(int, sig);
        WindowFixture fx;
        fx.addEmployee(1, "Ana Admin", "ana", "a1", 1, 1, 1);
        fx.addEmployee(2, "Petar Petrovic", "pera", "p1");
        fx.exec("insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                "prekovremeni_sati, dodatni_sati, sati_god, sati_bol, sati_ods, zaradjeni_sati, sati_pr, "
                "fiksni_deo) values (1, 2, '14.12.2026 07:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        TfrmKelmora& w = fx.open();
        TerminationWatch watch;
        connect(&watch, &TerminationWatch::terminate, &w, &TfrmKelmora::terminate);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        switch (before) {
        case Before::PendingEdit: {
            // A supervisor has typed hours into the day view without saving them.
            fx.login("ana", "a1");
            QVERIFY(w.dm().qryEvidVremena.rowCount() == 1);
            w.dm().qryEvidVremena.edit();
            w.dm().qryEvidVremena.setValue("RADIO_SATI", Value::fromInt(5));
            break;
        }
        case Before::UnfinishedDay:
            // Hours without operations: a normal close is refused with a reminder.
            fx.login("pera", "p1");
            w.close();
            QVERIFY(w.isVisible());
            QCOMPARE(fx.prompt.texts().size(), 1);
            fx.prompt.clear();
            break;
        case Before::OpenBox:
            break;
        case Before::NotLoggedIn:
            break;
        }

        bool boxShown = false;
        int boxResult = -2;
        if (before == Before::OpenBox) {
            // A real modal box (as the program's own prompt shows them) is open when the signal comes.
            QTimer::singleShot(0, &w, [&] {
                QMessageBox box(QMessageBox::Question, "Kelmora", "Pitanje?",
                                QMessageBox::Yes | QMessageBox::No, &w);
                QTimer::singleShot(50, [&] {
                    boxShown = box.isVisible();
                    ::raise(sig);
                });
                boxResult = box.exec();
            });
        } else {
            ::raise(sig);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QVERIFY(watch.requested());
        QVERIFY2(fx.prompt.shown.isEmpty(), qPrintable(fx.prompt.texts().join(" | ")));
        if (before == Before::OpenBox) {
            QVERIFY(boxShown);
            // Dismissed: its exec() returned, and not with a Yes nobody gave.
            QVERIFY(boxResult != -2);
            QVERIFY(boxResult != int(QMessageBox::Yes));
        }
        // Nothing half-written: the typed hours were not stored.
        QCOMPARE(fx.scalar("select radio_sati from evid_vremena where evid = 1").toInt(), 8);
        QCOMPARE(fx.scalar("select count(*) from evid_vremena").toInt(), 1);
        // The settings were saved as at a normal close.
        QSettings stored(fx.settings->fileName(), QSettings::IniFormat);
        QVERIFY2(!stored.allKeys().isEmpty(), qPrintable(fx.settings->fileName()));
        // The connection was closed.
        QVERIFY(!w.dm().FIBDatabase.isConnected());
    }

    // The program itself, connected to the server over TCP: the client library shuts its attachment on
    // the signal too, and the close that follows must neither use that attachment nor crash on it.
    void signalToConnectedProgram_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalToConnectedProgram()
    {
        QFETCH(int, sig);
        test::ServerDatabase server;
        if (!server.available())
            QSKIP(qPrintable("no Firebird server (KELMORA_TEST_SERVER): " + server.error()));
        const ConnectParams params = server.params();
        const int colon = int(params.connectionString.indexOf(QLatin1Char(':')));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            QSettings ini(home.path() + "/Software/ZELTA Computers/QVT/DE.ini", QSettings::IniFormat);
            ini.beginGroup(QLatin1String(SettingsStore::Section));
            ini.setValue("SeverName", params.connectionString.left(colon));
            ini.setValue("DatabasePath", params.connectionString.mid(colon + 1));
            ini.setValue("DatabaseUser", params.user);
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.path());
        env.insert("ISC_PASSWORD", params.password);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KELMORA_BINARY), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const qint64 pid = program.processId();

        // Wait until the program is attached (the server sees its process id).
        Database watch;
        server.attach(watch);
        const QString attached =
            QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid);
        QTRY_VERIFY_WITH_TIMEOUT(watch.queryScalar(attached).toInt() == 1, 30000);
        QVERIFY(program.state() == QProcess::Running);
        // Its memory holds the database password: it never goes to a core file. (Seen from outside
        // only by an ordinary user: the files of an undumpable process belong to root.)
        struct stat st = {};
        QCOMPARE(::stat(qPrintable(QStringLiteral("/proc/%1/status").arg(pid)), &st), 0);
        if (::geteuid() != 0) QCOMPARE(st.st_uid, uid_t(0));

        QCOMPARE(::kill(pid_t(pid), sig), 0);
        QVERIFY2(program.waitForFinished(30000), "the program did not end after the signal");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(watch.queryScalar(attached).toInt(), 0);
        // The settings were written as at a normal close.
        QSettings ini(home.path() + "/Software/ZELTA Computers/QVT/DE.ini", QSettings::IniFormat);
        ini.beginGroup(QLatin1String(SettingsStore::Section));
        QVERIFY(ini.contains("ShowState"));
        watch.disconnect();
    }
};

KEL_TEST_MAIN(TestTermination)
#include "tst_termination.moc"
