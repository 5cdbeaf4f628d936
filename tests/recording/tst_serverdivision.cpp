// What a day is worth, decided by the database: whoever writes a time record or an operation record by plain
// SQL stores exactly the hour kinds and norm hours the rule gives, to the last bit of the double, whatever
// kinds, norms or norm hours the writer sent. The rule's expected numbers come from the program's own rule
// (recording/core/DayRule), which the server's module compiles too.
#include "TestDatabase.h"
#include "admin/core/Attachments.h"
#include "data/core/TransactionScope.h"
#include "recording/core/DayRule.h"
#include "recording/core/HourClassification.h"

#include <QTest>

#include <cstring>

using namespace kel;

namespace
{

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Stored {
    double regular, overtime, additional, norm;
};

Stored storedDay(Database& db, int evid)
{
    Transaction& tra = db.readTransaction();
    if (tra.isActive()) tra.commit();
    tra.start();
    Statement st(db, tra,
                 "SELECT REDOVNI_SATI, PREKOVREMENI_SATI, DODATNI_SATI, ZARADJENI_SATI FROM EVID_VREMENA "
                 "WHERE EVID = :E");
    st.setParam("E", Value::fromInt(evid));
    st.execute();
    return {st.value(0).toDouble(), st.value(1).toDouble(), st.value(2).toDouble(), st.value(3).toDouble()};
}

// Operations as "quantity:norm,quantity:norm" in thousandths and hundredths.
struct Op {
    qint64 quantity, norm;
};
QList<Op> parseOps(const QString& text)
{
    QList<Op> ops;
    for (const QString& pair : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList qn = pair.split(':');
        ops.append({qn[0].toLongLong(), qn[1].toLongLong()});
    }
    return ops;
}

QString sqlNumber(qint64 units, int scale)
{
    return Value::fromDecimal(units, scale).toString();
}

// The rule, as the program computes it: the norm hours added in the order the operations were stored.
DayClassification expected(int hours, int minutes, bool dayOff, const QList<Op>& ops)
{
    double n = 0;
    for (const Op& op : ops)
        n += operationNormHours(op.quantity < 0 ? 0 : op.quantity, 3, op.norm, 2);
    return classifyDay(hours, minutes, dayOff, n);
}

void verifyDay(Database& db, int evid, const DayClassification& c)
{
    const Stored s = storedDay(db, evid);
    QVERIFY2(sameBits(s.norm, c.normHours), qPrintable(QString::number(s.norm, 'g', 17)));
    QVERIFY2(sameBits(s.regular, c.result.regular), qPrintable(QString::number(s.regular, 'g', 17)));
    QVERIFY2(sameBits(s.overtime, c.result.overtime), qPrintable(QString::number(s.overtime, 'g', 17)));
    QVERIFY2(sameBits(s.additional, c.result.additional), qPrintable(QString::number(s.additional, 'g', 17)));
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestServerDivision : public QObject
{
    Q_OBJECT
    Database db;

    // A catalogue operation per distinct norm, numbered from 1.
    int operationFor(qint64 norm)
    {
        const QString n = sqlNumber(norm, 2);
        const qint64 found =
            db.queryScalar("SELECT COALESCE(MAX(OPID), 0) FROM OPERACIJE WHERE NORMA = " + n).toInt();
        if (found > 0) return int(found);
        const int opid = int(db.queryScalar("SELECT COALESCE(MAX(OPID), 0) + 1 FROM OPERACIJE").toInt());
        test::exec(
            db,
            QString("INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (%1, 'op %1', %2)").arg(opid).arg(n));
        return opid;
    }

    QString path;

private slots:
    // One database for every case: each writes days of its own.
    void initTestCase()
    {
        path = test::createFreshDatabase(db);
        test::exec(db, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
                       "(1, 'Radnik', 'radnik', 'radnik', 0, 0, 0)");
        test::exec(db, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
                       "(2, 'Drugi', 'drugi', 'drugi', 0, 0, 0)");
        test::exec(db, "INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('2026-12-22', 'Praznik')");
        test::exec(db, "INSERT INTO PRAZNICI (DATUM, NAZIV) VALUES ('2026-12-26', 'Subota praznik')");
        // The owner, not signed in, loads what it is given; signed in as an employee (a supervisor with every
        // right here) every write is held to the rule.
        test::exec(db, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) VALUES "
                       "(3, 'Sef', 'sef', 'sef', 1, 1, 1)");
        test::exec(db,
                   "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, DODATNI_SATI) "
                   "VALUES (900, 2, '2026-12-21 07:00', 8, 0, 77)");
        QCOMPARE(storedDay(db, 900).additional, 77.0);
        TransactionScope scope(db.writeTransaction());
        Statement st(db, scope.transaction(), "EXECUTE PROCEDURE PRIJAVA('sef', 'sef', 'proba')");
        st.execute();
        QCOMPARE(st.value(0).toInt(), qint64(1));
        scope.commit();
    }
    void cleanupTestCase() { db.drop(); }

    void storesWhatTheRuleGives_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("dayOff");
        QTest::addColumn<QString>("ops");
        // 2026-12-21 is a Monday, 12-22 a listed holiday, 12-25 a Friday, 12-26 a Saturday (also listed).
        QTest::newRow("weekday, operations over the day")
            << "2026-12-21 07:00" << 9 << 30 << false << "400000:12050";
        QTest::newRow("weekday, norm hours under the time")
            << "2026-12-21 07:00" << 8 << 0 << false << "1000:3600";
        QTest::newRow("weekday, no operations") << "2026-12-21 07:00" << 7 << 45 << false << "";
        QTest::newRow("weekday 8:01 extended") << "2026-12-21 07:00" << 8 << 1 << false << "3000:12000";
        QTest::newRow("minutes only") << "2026-12-21 07:00" << 0 << 45 << false << "2000:900";
        QTest::newRow("60 minutes") << "2026-12-21 07:00" << 23 << 60 << false << "30000:3600";
        QTest::newRow("Friday 23:59 is a weekday") << "2026-12-25 23:59" << 5 << 0 << false << "7000:3600";
        QTest::newRow("Monday at midnight") << "2026-12-21 00:00" << 5 << 0 << false << "3000:3600";
        QTest::newRow("Saturday") << "2026-12-19 08:00" << 5 << 0 << true << "3000:3600";
        QTest::newRow("Sunday 4:37") << "2026-12-20 08:00" << 4 << 37 << true << "10000:3600";
        QTest::newRow("holiday on a weekday") << "2026-12-22 08:00" << 8 << 0 << true << "9000:3600";
        QTest::newRow("holiday on a Saturday") << "2026-12-26 08:00" << 3 << 15 << true << "1000:11700";
        QTest::newRow("norm below a second pays nothing")
            << "2026-12-21 07:00" << 8 << 0 << false << "5000:49";
        QTest::newRow("norm of half a second rounds to even")
            << "2026-12-21 07:00" << 8 << 0 << false << "5000:50,5000:150";
        QTest::newRow("sum in stored order")
            << "2026-12-21 07:00" << 10 << 10 << false << "1:1,333:333,100001:7,2999:1234567";
        QTest::newRow("negative quantity counts as 0")
            << "2026-12-21 07:00" << 8 << 0 << false << "-5000:3600";
    }

    // Written by plain SQL with kinds, norms and norm hours of the writer's own choosing: the stored ones are
    // the rule's. Then every later write divides the day again: its hours changed, an operation deleted.
    void storesWhatTheRuleGives()
    {
        QFETCH(QString, stamp);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(bool, dayOff);
        QFETCH(QString, ops);
        const QList<Op> list = parseOps(ops);

        TransactionScope scope(db.writeTransaction());
        Statement day(
            db, scope.transaction(),
            "INSERT INTO EVID_VREMENA (ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, ZARADJENI_SATI) VALUES (1, :T, :H, :M, 99, 99, 99, 99) "
            "RETURNING EVID");
        day.setParam("T", Value::fromDateTime(QDateTime::fromString(stamp, "yyyy-MM-dd HH:mm")));
        day.setParam("H", Value::fromInt(hours));
        day.setParam("M", Value::fromInt(minutes));
        day.execute();
        const int evid = int(day.value(0).toInt());
        scope.commit();
        verifyDay(db, evid, expected(hours, minutes, dayOff, {}));

        QList<int> eoids;
        for (const Op& op : list) {
            const int opid = operationFor(op.norm);
            TransactionScope s(db.writeTransaction());
            Statement st(db, s.transaction(),
                         "INSERT INTO EVID_OPERACIJA (EVID, OPID, KOLICINA, NORMA, ZARADJENO_SATI) "
                         "VALUES (:E, :O, :Q, 1, 77) RETURNING EOID, KOLICINA, NORMA, ZARADJENO_SATI");
            st.setParam("E", Value::fromInt(evid));
            st.setParam("O", Value::fromInt(opid));
            st.setParam("Q", Value::fromDecimal(op.quantity, 3));
            st.execute();
            eoids << int(st.value(0).toInt());
            QCOMPARE(st.value(1).toDecimal(3).units, std::max<qint64>(op.quantity, 0));
            QCOMPARE(st.value(2).toDecimal(2).units, op.norm);
            QVERIFY(sameBits(st.value(3).toDouble(),
                             operationNormHours(std::max<qint64>(op.quantity, 0), 3, op.norm, 2)));
            s.commit();
        }
        verifyDay(db, evid, expected(hours, minutes, dayOff, list));

        test::exec(db, QString("UPDATE EVID_VREMENA SET RADIO_SATI = %1, DODATNI_SATI = 50 WHERE EVID = %2")
                           .arg(hours + 1)
                           .arg(evid));
        verifyDay(db, evid, expected(hours + 1, minutes, dayOff, list));

        if (!eoids.isEmpty()) {
            test::exec(db, QString("DELETE FROM EVID_OPERACIJA WHERE EOID = %1").arg(eoids.first()));
            verifyDay(db, evid, expected(hours + 1, minutes, dayOff, list.mid(1)));
        }
    }

    // An operation moved to another day divides both days; a catalogue norm changed later leaves stored
    // operations alone until they are written again.
    void movedOperationAndLaterNorm()
    {
        test::exec(db, "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) VALUES "
                       "(1001, 2, '2026-12-21 07:00', 8, 0)");
        test::exec(db, "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) VALUES "
                       "(1002, 2, '2026-12-23 07:00', 8, 0)");
        const int opid = operationFor(360100);
        test::exec(
            db, QString("INSERT INTO EVID_OPERACIJA (EOID, EVID, OPID, KOLICINA) VALUES (1001, 1001, %1, 10)")
                    .arg(opid));
        test::exec(db, QString("UPDATE OPERACIJE SET NORMA = 7200 WHERE OPID = %1").arg(opid));
        verifyDay(db, 1001, expected(8, 0, false, {{10000, 360100}}));
        test::exec(db, "UPDATE EVID_OPERACIJA SET EVID = 1002 WHERE EOID = 1001");
        verifyDay(db, 1001, expected(8, 0, false, {}));
        verifyDay(db, 1002, expected(8, 0, false, {{10000, 720000}}));
    }

    // Signed in as a worker: his own record stores the rule's kinds whatever he sends; a second own record
    // of the same day, a day without time and a product beyond the money value are refused.
    void signedInWorker()
    {
        const int opid = operationFor(360200);
        const int huge = operationFor(9999999900);
        // The supervisor may write what a worker may not: the worker's refusals below are his own.
        Database worker;
        worker.connect(test::embeddedParams(path));
        {
            TransactionScope scope(worker.writeTransaction());
            Statement st(worker, scope.transaction(),
                         "EXECUTE PROCEDURE PRIJAVA('radnik', 'radnik', 'proba')");
            st.execute();
            QCOMPARE(st.value(0).toInt(), qint64(1));
            scope.commit();
        }
        test::exec(worker,
                   "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, DODATNI_SATI) "
                   "VALUES (2001, 1, '2026-12-28 07:00', 8, 0, 100)");
        verifyDay(db, 2001, expected(8, 0, false, {}));
        test::exec(worker, QString("INSERT INTO EVID_OPERACIJA (EVID, OPID, KOLICINA, ZARADJENO_SATI) "
                                   "VALUES (2001, %1, 9, 1000)")
                               .arg(opid));
        verifyDay(db, 2001, expected(8, 0, false, {{9000, 360200}}));
        test::exec(worker, "UPDATE EVID_VREMENA SET REDOVNI_SATI = 0, DODATNI_SATI = 24 WHERE EVID = 2001");
        verifyDay(db, 2001, expected(8, 0, false, {{9000, 360200}}));

        const QString second = errorOf([&] {
            test::exec(worker, "INSERT INTO EVID_VREMENA (ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) "
                               "VALUES (1, '2026-12-28 15:00', 4, 0)");
        });
        QVERIFY2(second.contains("KELMORA_DAN_ZAPAMCEN") && second.contains("EVID = 2001"),
                 qPrintable(second));
        const QString noTime = errorOf([&] {
            test::exec(worker, "INSERT INTO EVID_VREMENA (ZAPID, VREME, RADIO_SATI, RADIO_MINUTA) "
                               "VALUES (1, '2026-12-29 07:00', 0, 0)");
        });
        QVERIFY2(noTime.contains("Sati i/ili minuti moraju biti uneti!"), qPrintable(noTime));
        const QString overflow = errorOf([&] {
            test::exec(worker, QString("INSERT INTO EVID_OPERACIJA (EVID, OPID, KOLICINA) VALUES (2001, %1, "
                                       "999999999999)")
                                   .arg(huge));
        });
        QVERIFY2(overflow.contains("Floating point overflow"), qPrintable(overflow));
        verifyDay(db, 2001, expected(8, 0, false, {{9000, 360200}}));
        worker.disconnect();
    }

    // A statement kept prepared for a connection runs with the triggers its table had when it was
    // prepared: a trigger an upgrade adds from another connection does not reach it. The upgrade therefore
    // ends the other connections; the next statement finds its connection gone, and the one after that
    // attaches again, prepares anew and runs the new trigger.
    void keptStatementAfterUpgrade()
    {
        test::exec(db, "CREATE TABLE PROBA (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B INTEGER)");
        auto insert = [&](int id) {
            TransactionScope scope(db.writeTransaction());
            Statement st(db, scope.transaction(), "INSERT INTO PROBA (ID, A) VALUES (:I, 5) RETURNING B",
                         Statement::Prepare::Kept);
            st.setParam("I", Value::fromInt(id));
            st.execute();
            const Value b = st.value(0);
            scope.commit();
            return b;
        };
        QVERIFY(insert(1).isNull());
        Database other;
        other.connect(test::embeddedParams(path));
        other.executeCommitted("CREATE TRIGGER PROBA_B FOR PROBA ACTIVE BEFORE INSERT POSITION 0 AS "
                               "BEGIN NEW.B = NEW.A * 10; END");
        QVERIFY(insert(2).isNull()); // still as prepared
        QVERIFY(endOtherAttachments(other) >= 1);
        other.disconnect();
        try {
            insert(3);
            QFAIL("the ended connection ran a statement");
        } catch (const DbError& e) {
            QVERIFY2(e.connectionLost(), qPrintable(e.text()));
        }
        QCOMPARE(insert(4).toInt(), qint64(50));
    }
};

KEL_TEST_MAIN(TestServerDivision)
#include "tst_serverdivision.moc"
