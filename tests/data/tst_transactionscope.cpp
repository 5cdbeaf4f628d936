// The transaction scope on a real embedded database: what it commits stays; a scope left any other way
// leaves nothing behind, not even on a connection that is gone.
#include "TestDatabase.h"
#include "data/core/TransactionScope.h"

#include <QApplication>
#include <QtTest>
#include <optional>

using namespace kel;

namespace
{
enum class Leave { Commit, Throw, Return };
} // namespace
Q_DECLARE_METATYPE(Leave)

class TestTransactionScope : public QObject
{
    Q_OBJECT

    std::unique_ptr<Database> db;
    QString path;

    qint64 operations(int opid)
    {
        return db
            ->queryScalar(QStringLiteral("SELECT COUNT(*) FROM OPERACIJE WHERE OPID = :OPID"),
                          {{QStringLiteral("OPID"), Value::fromInt(opid)}})
            .toInt();
    }

    static void insertOperation(Database& db, Transaction& tra, int opid)
    {
        Statement st(db, tra,
                     QStringLiteral("INSERT INTO OPERACIJE (OPID, NAZIV) VALUES (:OPID, 'Rezanje')"));
        st.setParam(QStringLiteral("OPID"), Value::fromInt(opid));
        st.execute();
    }

    // Writes operation `opid` in a scope (on the connection's write transaction, or on one of its own) and
    // leaves it as told: committed, by the engine's error on the same key written again, or by returning.
    void writeOperation(bool taken, int opid, Leave leave)
    {
        std::optional<TransactionScope> scope;
        if (taken)
            scope.emplace(db->writeTransaction());
        else
            scope.emplace(*db);
        insertOperation(*db, scope->transaction(), opid);
        if (leave == Leave::Return) return;
        if (leave == Leave::Throw) insertOperation(*db, scope->transaction(), opid);
        scope->commit();
    }

private slots:
    void init()
    {
        db = std::make_unique<Database>();
        path = test::createFreshDatabase(*db);
    }
    void cleanup() { db.reset(); }

    void endsAsLeft_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<qint64>("rows");
        for (const bool taken : {false, true}) {
            const char* tra = taken ? "write transaction" : "own transaction";
            QTest::addRow("%s: committed", tra) << taken << Leave::Commit << qint64(1);
            QTest::addRow("%s: left by an error", tra) << taken << Leave::Throw << qint64(0);
            QTest::addRow("%s: left by a return", tra) << taken << Leave::Return << qint64(0);
        }
    }
    void endsAsLeft()
    {
        QFETCH(bool, taken);
        QFETCH(Leave, leave);
        QFETCH(qint64, rows);
        if (leave == Leave::Throw) {
            try {
                writeOperation(taken, 7, leave);
                QFAIL("the key written twice was taken");
            } catch (const DbError& e) {
                QVERIFY(e.duplicateKey());
            }
        } else {
            writeOperation(taken, 7, leave);
        }
        Transaction& write = db->writeTransaction();
        QVERIFY(!write.isActive());
        QCOMPARE(operations(7), rows);
        // Nothing is left pending for the next commit of the connection's write transaction to take along.
        write.start();
        write.commit();
        QCOMPARE(operations(7), rows);
        // Nor does anything hold the key: the next write of it finds it free or committed.
        QCOMPARE(db->queryScalar(QStringLiteral("SELECT COUNT(*) FROM OPERACIJE")).toInt(), rows);
        writeOperation(true, 8, Leave::Commit);
        QCOMPARE(operations(8), qint64(1));
    }

    // The connection is cut while the scope holds an uncommitted row: leaving it neither throws nor keeps the
    // dead handle, and the row never reaches the database.
    void brokenConnectionIsForgotten()
    {
        Database other;
        other.connect(test::embeddedParams(path));
        const qint64 ours =
            db->queryScalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
        Transaction& write = db->writeTransaction();
        Transaction witness(*db, Transaction::Mode::ReadWrite);
        witness.start();
        {
            TransactionScope scope(write);
            insertOperation(*db, scope.transaction(), 9);
            other.executeCommitted(
                QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(ours));
            // Any rollback on this connection fails now.
            QVERIFY_THROWS_EXCEPTION(DbError, witness.rollback());
        }
        QVERIFY(!write.isActive());
        QCOMPARE(other.queryScalar(QStringLiteral("SELECT COUNT(*) FROM OPERACIJE WHERE OPID = 9")).toInt(),
                 qint64(0));
        try {
            db->queryScalar(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            QFAIL("the cut connection answered");
        } catch (const DbError& e) {
            QVERIFY(e.connectionLost());
        }
    }
};

KEL_TEST_MAIN(TestTransactionScope)
#include "tst_transactionscope.moc"
