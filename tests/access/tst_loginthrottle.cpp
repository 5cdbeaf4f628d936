// The wait after wrong passwords: free tries, then doubling from a second up to the cap, per name, with
// time given by the caller.
#include "access/core/LoginThrottle.h"

#include <QtTest>

using namespace kel;

class TestLoginThrottle : public QObject
{
    Q_OBJECT

private slots:
    void waitAfterFailures_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("none") << 0 << qint64(0);
        QTest::newRow("last free") << LoginThrottle::kFreeFailures - 1 << qint64(0);
        QTest::newRow("first wait") << LoginThrottle::kFreeFailures << qint64(1000);
        QTest::newRow("doubled") << LoginThrottle::kFreeFailures + 1 << qint64(2000);
        QTest::newRow("doubled again") << LoginThrottle::kFreeFailures + 2 << qint64(4000);
        QTest::newRow("capped") << LoginThrottle::kFreeFailures + 7 << LoginThrottle::kMaxWaitMs;
        QTest::newRow("far past the cap") << 1000 << LoginThrottle::kMaxWaitMs;
    }

    void waitAfterFailures()
    {
        QFETCH(int, failures);
        QFETCH(qint64, waitMs);
        QCOMPARE(LoginThrottle::waitAfter(failures), waitMs);
    }

    // One name's count: the wait runs from the last failure, a success starts again, other names are
    // untouched; the same name with other capitals or trailing blanks is the same name.
    void countsPerName()
    {
        LoginThrottle t;
        const QDateTime t0(QDate(2026, 12, 14), QTime(9, 0));
        for (int i = 0; i < LoginThrottle::kFreeFailures; ++i) {
            QCOMPARE(t.waitMs("ana", t0), qint64(0));
            t.failed(i % 2 ? "ANA  " : "ana", t0);
        }
        QCOMPARE(t.failures("Ana"), LoginThrottle::kFreeFailures);
        QCOMPARE(t.waitMs("ana", t0), qint64(1000));
        QCOMPARE(t.waitMs("ana", t0.addMSecs(400)), qint64(600));
        QCOMPARE(t.waitMs("ana", t0.addSecs(1)), qint64(0));
        QCOMPARE(t.waitMs("pera", t0), qint64(0));
        // A clock set back does not lengthen the wait.
        QCOMPARE(t.waitMs("ana", t0.addSecs(-5)), qint64(0));

        t.failed("ana", t0.addSecs(1));
        QCOMPARE(t.waitMs("ana", t0.addSecs(1)), qint64(2000));
        t.succeeded("ana");
        QCOMPARE(t.waitMs("ana", t0.addSecs(1)), qint64(0));
        QCOMPARE(t.failures("ana"), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
