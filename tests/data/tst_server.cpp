// The program's connection through a Firebird server on the loopback address, with a host:path string.
// Runs when KELMORA_TEST_SERVER names the server (the test script starts one); the account comes from
// ISC_USER / ISC_PASSWORD as for the program.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "WireProxy.h"
#include "app/TfrmKelmora.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QUuid>
#include <QtTest>

using namespace kel;

class TestServer : public QObject
{
    Q_OBJECT
    QString host, path;

private slots:
    void initTestCase()
    {
        host = qEnvironmentVariable("KELMORA_TEST_SERVER");
        if (host.isEmpty()) QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        const QString dir = qEnvironmentVariable("KELMORA_FB_DATA_DIR", "/var/lib/firebird/3.0/data");
        path = dir + "/kelmora-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".fdb";
        try {
            Database db;
            ConnectParams p;
            p.connectionString = host + ":" + path;
            p.password = qEnvironmentVariable("ISC_PASSWORD");
            db.create(p);
            db.executeScript(test::schemaScript(test::Schema::Baseline));
            db.executeCommitted("INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (1, "
                                "'Đorđe Šarić', 'djole', 0, 0, 0)");
        } catch (const DbError& e) {
            path.clear();
            QFAIL(qPrintable("cannot create a database on the server: " + e.text()));
        }
    }

    void cleanupTestCase()
    {
        if (path.isEmpty()) return;
        try {
            Database db;
            ConnectParams p;
            p.connectionString = host + ":" + path;
            p.password = qEnvironmentVariable("ISC_PASSWORD");
            db.connect(p);
            db.drop();
        } catch (const DbError& e) {
            qWarning("could not remove %s: %s", qPrintable(path), qPrintable(e.text()));
        }
    }

    // The window connects with the server name setting and the database path setting, and reads through
    // the server: the login names come from the employees table.
    void windowConnectsThroughTheServer()
    {
        test::ScriptedPrompt prompt;
        ManualClock clock;
        SettingsStore settings(test::runDir() + "/server.ini");
        settings.WriteSetting("SeverName", host);
        settings.WriteSetting("DatabasePath", path);
        TfrmKelmora w(prompt, clock, settings);
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(" | ")));
        QVERIFY(w.dm().FIBDatabase.isConnected());
        QCOMPARE(w.connectParams().connectionString, host + ":" + path);
        QCOMPARE(w.dm().QueryScalar("select naziv from zaposleni where zapid = 1").toString(),
                 QString("Đorđe Šarić"));
        QVERIFY(w.findChild<QPushButton*>("sbPrijavaOdjava")->isEnabled());
    }

    // The connection is compressed both ways: a result of repeated text crosses the wire in a fraction of
    // its size. Counted by a proxy between the client and the server of this machine, which also counts a
    // transaction's start and commit as two round trips.
    void wireIsCompressed()
    {
        if (host != "localhost" && host != "127.0.0.1")
            QSKIP("the proxy reaches only the server of this machine");
        test::WireProxy proxy;
        QVERIFY(proxy.listening());
        Database db;
        ConnectParams p;
        p.connectionString = proxy.connectionString(path);
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        db.connect(p);
        const test::WireProxy::Counts attached = proxy.counts();
        {
            Transaction tra(db, Transaction::Mode::ReadOnly);
            tra.start();
            tra.commit();
        }
        QCOMPARE((proxy.counts() - attached).roundTrips, 2);

        const test::WireProxy::Counts before = proxy.counts();
        qint64 text = 0;
        {
            Transaction tra(db, Transaction::Mode::ReadOnly);
            Statement st(db, tra, "SELECT LPAD('', 8000, 'Đorđe Šarić, 8 h; ') FROM RDB$TYPES ROWS 100");
            st.open();
            while (st.fetch())
                text += st.value(0).toString().toUtf8().size();
            st.closeCursor();
            tra.commit();
        }
        const test::WireProxy::Counts used = proxy.counts() - before;
        QVERIFY(text > 100 * 8000);
        QVERIFY2(used.toClient < text / 10, qPrintable(QString::number(used.toClient)));
        db.disconnect();
    }

    // A wrong path on a reachable server gives the same question as an unreachable one.
    void wrongPathAsksForAnotherServer()
    {
        test::ScriptedPrompt prompt;
        ManualClock clock;
        SettingsStore settings(test::runDir() + "/server-wrong.ini");
        settings.WriteSetting("SeverName", host);
        settings.WriteSetting("DatabasePath", path + ".missing");
        prompt.answers.enqueue(PromptAnswer::No);
        TfrmKelmora w(prompt, clock, settings);
        QCOMPARE(prompt.shown.first().text, QString("Pogresna FIB baza podataka!\n\rUneti ime servera?"));
        QVERIFY(!w.findChild<QPushButton*>("sbPrijavaOdjava")->isEnabled());
    }
};

KEL_TEST_MAIN(TestServer)
#include "tst_server.moc"
