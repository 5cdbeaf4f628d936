// The server goes away in the middle of a session and comes back: the next statement finds out, the
// message says what happened and what to do, what the user typed stays in the edit buffer, and once the
// server answers again the workstation attaches again by itself, writes the pending row and reopens its
// views. The server is reached over TCP through a relay of the test's own, which is taken down and put
// back as a restarted server would be.
#include "ServerDatabase.h"
#include "TestDatabase.h"
#include "kernel/core/Guard.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

using namespace kel;

namespace
{

// Forwards connections from a local port to the server's port; `down` drops every connection and
// refuses new ones, `up` listens again on the same port.
class Relay : public QObject
{
    Q_OBJECT
public:
    explicit Relay(quint16 target) : m_target(target) {}
    quint16 port() const { return m_port; }

public slots:
    void up()
    {
        if (!m_server) {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &Relay::accept);
        }
        m_server->listen(QHostAddress::LocalHost, m_port);
        m_port = m_server->serverPort();
    }
    void down()
    {
        if (m_server) m_server->close();
        for (QTcpSocket* s : std::as_const(m_sockets)) {
            s->abort();
            s->deleteLater();
        }
        m_sockets.clear();
    }

private:
    void accept()
    {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            client->setParent(this);
            auto* server = new QTcpSocket(this);
            server->connectToHost(QHostAddress::LocalHost, m_target);
            m_sockets << client << server;
            connect(client, &QTcpSocket::readyRead, server,
                    [client, server] { server->write(client->readAll()); });
            connect(server, &QTcpSocket::readyRead, client,
                    [client, server] { client->write(server->readAll()); });
            connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        }
    }

    quint16 m_target;
    quint16 m_port = 0;
    QTcpServer* m_server = nullptr;
    QList<QTcpSocket*> m_sockets;
};

} // namespace

class TestConnectionLoss : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ServerDatabase> server;
    QThread relayThread;
    Relay* relay = nullptr;

    void call(const char* slot) { QMetaObject::invokeMethod(relay, slot, Qt::BlockingQueuedConnection); }

    // The same database, reached through the relay.
    ConnectParams throughRelay() const
    {
        ConnectParams p = server->params();
        const QString cs = p.connectionString;
        const int colon = cs.indexOf(QLatin1Char(':'));
        p.connectionString =
            QStringLiteral("127.0.0.1/%1:").arg(relay->port()) + cs.mid(colon + 1); // host/port:path
        return p;
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<test::ServerDatabase>();
        if (!server->available()) {
            if (!server->error().isEmpty())
                QFAIL(qPrintable("cannot create a database on the server: " + server->error()));
            QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        }
        relay = new Relay(3050);
        relay->moveToThread(&relayThread);
        connect(&relayThread, &QThread::finished, relay, &QObject::deleteLater);
        relayThread.start();
        call("up");
        QVERIFY(relay->port() != 0);
        Database db;
        server->attach(db);
        db.executeScript("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 60);"
                         "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (2, 'Brusenje', 30)");
    }

    void cleanupTestCase()
    {
        if (relay) call("down");
        relayThread.quit();
        relayThread.wait();
        server.reset();
    }

    void serverGoneAndBack()
    {
        DataModule dm;
        dm.FIBDatabase.connect(throughRelay());
        DataSet& ops = dm.qryOperacije;
        ops.open();
        QCOMPARE(ops.rowCount(), 2);
        QVERIFY(ops.locate("OPID", Value::fromInt(2)));
        ops.edit();
        ops.setValue("NAZIV", Value::fromText("Brusenje fino"));

        // The server goes away while the row is being edited.
        call("down");
        try {
            ops.post();
            QFAIL("a write without a server reported success");
        } catch (const DbError& e) {
            QVERIFY2(e.connectionLost(), qPrintable(e.text()));
            QCOMPARE(userText(e), connectionLostText());
        }
        QVERIFY(dm.FIBDatabase.isBroken());
        // What was typed is still there, still being edited.
        QCOMPARE(ops.state(), DataSet::State::Edit);
        QCOMPARE(ops.value("NAZIV").toString(), QStringLiteral("Brusenje fino"));

        // Still away: every try says the same, nothing is half done.
        try {
            ops.post();
            QFAIL("a write without a server reported success");
        } catch (const DbError& e) {
            QCOMPARE(userText(e), connectionLostText());
        }
        try {
            dm.QueryScalar("SELECT COUNT(*) FROM OPERACIJE");
            QFAIL("a read without a server returned something");
        } catch (const DbError& e) {
            QCOMPARE(userText(e), connectionLostText());
        }

        // The server is back: the same action attaches again and writes the row once.
        call("up");
        ops.post();
        QCOMPARE(ops.state(), DataSet::State::Browse);
        QVERIFY(!dm.FIBDatabase.isBroken());
        Database check;
        server->attach(check);
        QCOMPARE(check.queryScalar("SELECT NAZIV FROM OPERACIJE WHERE OPID = 2").toString(),
                 QStringLiteral("Brusenje fino"));
        QCOMPARE(check.queryScalar("SELECT COUNT(*) FROM OPERACIJE").toInt(), 2);

        // The open views are read again once the action has finished, on the row they were on.
        check.executeCommitted("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (3, 'Farbanje', 90)");
        QTRY_COMPARE(ops.rowCount(), 3);
        QCOMPARE(ops.value("OPID").toInt(), 2);
        check.disconnect();
    }
};

KEL_TEST_MAIN(TestConnectionLoss)
#include "tst_connectionloss.moc"
