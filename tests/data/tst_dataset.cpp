// The data layer against a real embedded Firebird database.
#include "TestDatabase.h"

#include <QApplication>
#include <QtTest>
#include <optional>

using namespace kel;

class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<DataModule> dm;

    void openTimeRecords()
    {
        DataSet& q = dm->qryEvidVremena;
        q.close();
        q.setSelectSql({"SELECT EVID_VREMENA.*, REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + "
                        "SATI_GOD + SATI_ODS + SATI_PR AS UKUP_SATI",
                        "FROM EVID_VREMENA", "WHERE VREME >= :DATUM AND VREME < :DATUM + 1"});
        q.setParam("DATUM", Value::fromDate(QDate(2026, 12, 14)));
        q.open();
    }

    void appendTimeRecord(int evid, double regular, double leave)
    {
        DataSet& q = dm->qryEvidVremena;
        q.append();
        q.setValue("EVID", Value::fromInt(evid));
        q.setValue("ZAPID", Value::fromInt(1));
        q.setValue("VREME", Value::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 0))));
        q.setValue("RADIO_SATI", Value::fromInt(8));
        q.setValue("RADIO_MINUTA", Value::fromInt(0));
        for (const char* n : {"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL", "SATI_ODS",
                              "SATI_PR", "ZARADJENI_SATI"})
            q.setValue(n, Value::fromDouble(0));
        q.setValue("REDOVNI_SATI", Value::fromDouble(regular));
        q.setValue("SATI_GOD", Value::fromDouble(leave));
        q.setValue("FIKSNI_DEO", Value::fromInt(0));
        q.post();
    }

private slots:
    void init()
    {
        dm = std::make_unique<DataModule>();
        test::createFreshDatabase(dm->FIBDatabase);
        // The employee the time records belong to.
        test::exec(dm->FIBDatabase, "INSERT INTO ZAPOSLENI (ZAPID, NAZIV) VALUES (1, 'Ana')");
    }
    void cleanup() { dm.reset(); }

    void keyAllocation()
    {
        QCOMPARE(dm->nextKey(kNextOpid), 1);
        DataSet& q = dm->qryOperacije;
        q.open();
        for (int id : {1, 2, 3}) {
            q.append();
            q.setValue("OPID", Value::fromInt(dm->nextKey(kNextOpid)));
            q.setValue("NAZIV", Value::fromText(QString("Op %1").arg(id)));
            q.setValue("NORMA", Value::fromInt(10));
            q.post();
        }
        QCOMPARE(dm->nextKey(kNextOpid), 4);
        QVERIFY(q.locate("OPID", Value::fromInt(3)));
        q.remove();
        QCOMPARE(dm->nextKey(kNextOpid), 3);
        QVERIFY(dm->QueryScalar("select opid from operacije where opid = 99").isNull());
    }

    void postReReadsComputedColumns()
    {
        openTimeRecords();
        appendTimeRecord(1, 7.5, 2.25);
        DataSet& q = dm->qryEvidVremena;
        QCOMPARE(q.state(), DataSet::State::Browse);
        QCOMPARE(q.value("UKUP_SATI").toDecimal(2).units, qint64(975));
        q.edit();
        q.setValue("SATI_PR", Value::fromDouble(1));
        q.post();
        QCOMPARE(q.value("UKUP_SATI").toDecimal(2).units, qint64(1075));
        // Reopening reads the committed state through the read-committed transaction.
        openTimeRecords();
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(q.value("SATI_PR").toDouble(), 1.0);
        // A parameter used twice (:DATUM and :DATUM + 1) bounds the day.
        q.close();
        q.setParam("DATUM", Value::fromDate(QDate(2026, 12, 15)));
        q.open();
        QCOMPARE(q.rowCount(), 0);
    }

    void textIsTrimmedAndEmptyStoredAsNull()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        q.append();
        q.setValue("OPID", Value::fromInt(1));
        q.setValue("NAZIV", Value::fromText(QString()));
        q.setValue("NORMA", Value::fromDecimal(1234, 2));
        q.post();
        QVERIFY(dm->QueryScalar("select count(*) from operacije where naziv is null").toInt() == 1);
        QCOMPARE(q.value("NAZIV").toString(), QString());
        const Value padded = dm->QueryScalar("select cast('Šav ć' as char(12)) from rdb$database");
        QCOMPARE(padded.toString(), QString("Šav ć"));
        // Decimal fields round on assignment, exactly.
        q.edit();
        q.setValue("NORMA", Value::fromDouble(2.675));
        QCOMPARE(q.value("NORMA").toDecimal(2).units, qint64(268));
        q.post();
        QCOMPARE(dm->QueryScalar("select norma from operacije where opid = 1").toDecimal(2).units, qint64(268));
    }

    void hiddenOperationColumnNullOnInsertKeptOnUpdate()
    {
        test::exec(dm->FIBDatabase, "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (1, 'Secenje', 60)");
        test::exec(dm->FIBDatabase, "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (5, 1)");
        DataSet& q = dm->qryEvidOperacija;
        q.setParam("EVID", Value::fromInt(5));
        q.open();
        q.append();
        q.setValue("EOID", Value::fromInt(1));
        q.setValue("OPID", Value::fromInt(1));
        q.setValue("EVID", Value::fromInt(5));
        q.setValue("KOLICINA", Value::fromDecimal(2500, 3));
        q.post();
        QVERIFY(dm->QueryScalar("select dodatni_sati from evid_operacija where eoid = 1").isNull());
        test::exec(dm->FIBDatabase, "update evid_operacija set dodatni_sati = 4.5 where eoid = 1");
        q.edit();
        q.setValue("NAPOMENA", Value::fromText("dodata"));
        q.post();
        QCOMPARE(dm->QueryScalar("select dodatni_sati from evid_operacija where eoid = 1").toDouble(), 4.5);
        QCOMPARE(dm->QueryScalar("select napomena from evid_operacija where eoid = 1").toString(), QString("dodata"));
    }

    void refusingBeforePostWritesNothing()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        int afterPosts = 0;
        q.beforePost = [](DataSet&) { abortSilently(); };
        q.afterPost = [&](DataSet&) { ++afterPosts; };
        q.append();
        q.setValue("OPID", Value::fromInt(7));
        q.setValue("NAZIV", Value::fromText("Sečenje"));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, q.post());
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(q.value("NAZIV").toString(), QString("Sečenje"));
        QCOMPARE(afterPosts, 0);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), qint64(0));
        q.beforePost = nullptr;
        q.post();
        QCOMPARE(afterPosts, 1);
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 7").toString(), QString("Sečenje"));
    }

    void databaseErrorKeepsTheEdit()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        for (int i = 0; i < 2; ++i) {
            q.append();
            q.setValue("OPID", Value::fromInt(1 + i));
            q.setValue("NAZIV", Value::fromText(i ? QString(60, 'x') : QString("A"))); // too long for the column
            if (i == 0) {
                q.post();
                continue;
            }
            try {
                q.post();
                QFAIL("a value too long for its column must be refused");
            } catch (const DbError& e) {
                QVERIFY2(!e.text().isEmpty(), qPrintable(e.text()));
            }
            QCOMPARE(q.state(), DataSet::State::Insert);
            QCOMPARE(q.value("OPID").toInt(), qint64(2));
        }
        q.cancel();
        QCOMPARE(q.rowCount(), 1);
        // The failed write left no transaction behind: the next change goes through.
        q.edit();
        q.setValue("NAZIV", Value::fromText("B"));
        q.post();
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 1").toString(), QString("B"));
    }

    // A post the engine refuses carries the engine's codes and names the constraint it broke, and the
    // post-error handler sees it before the caller does.
    void postErrorNamesTheConstraint_data()
    {
        QTest::addColumn<int>("zapid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("loginTaken");
        QTest::newRow("repeated login name") << 2 << "ana" << true;
        QTest::newRow("same name, other case") << 2 << "Ana" << false;
        // A taken key is not a refusal: the row is stored under a fresh one.
        QTest::newRow("repeated key") << 1 << "vera" << false;
        QTest::newRow("login name too long") << 2 << QString(30, 'x') << false;
    }
    void postErrorNamesTheConstraint()
    {
        QFETCH(int, zapid);
        QFETCH(QString, user);
        QFETCH(bool, loginTaken);
        test::exec(dm->FIBDatabase, "update zaposleni set username = 'ana' where zapid = 1");
        DataSet& q = dm->qryKorisnici;
        q.open();
        std::optional<DbError> seen;
        q.onPostError = [&](DataSet& ds, const DbError& e) {
            QCOMPARE(ds.state(), DataSet::State::Insert);
            seen = e;
            if (e.isUniqueViolation("UQ_ZAPOSLENI_USERNAME"))
                abortSilently();
        };
        q.append();
        q.setValue("ZAPID", Value::fromInt(zapid));
        q.setValue("USERNAME", Value::fromText(user));
        const bool refused = loginTaken || user.size() > 20;
        if (loginTaken)
            QVERIFY_THROWS_EXCEPTION(SilentAbort, q.post());
        else if (refused)
            QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        else
            q.post();
        QCOMPARE(seen.has_value(), refused);
        QCOMPARE(q.state(), refused ? DataSet::State::Insert : DataSet::State::Browse);
        QCOMPARE(dm->QueryScalar("select count(*) from zaposleni").toInt(), refused ? 1 : 2);
        if (!seen)
            return;
        QVERIFY(!seen->codes().empty());
        QCOMPARE(seen->isUniqueViolation("UQ_ZAPOSLENI_USERNAME"), loginTaken);
        QVERIFY(!seen->isUniqueViolation("PK_ZAPOSLENI"));
        if (loginTaken)
            QVERIFY(seen->arguments().contains("ZAPOSLENI"));
    }

    void deleteEventsAndRefusal()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        for (int id : {1, 2}) {
            q.append();
            q.setValue("OPID", Value::fromInt(id));
            q.setValue("NAZIV", Value::fromText(QString("N%1").arg(id)));
            q.post();
        }
        q.beforeDelete = [](DataSet&) { abortSilently(); };
        QVERIFY_THROWS_EXCEPTION(SilentAbort, q.remove());
        QCOMPARE(q.rowCount(), 2);
        int deleted = 0;
        q.beforeDelete = nullptr;
        q.afterDelete = [&](DataSet&) { ++deleted; };
        q.remove();
        QCOMPARE(deleted, 1);
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), qint64(1));
    }

    void lostConnectionGivesAnErrorNotACrash()
    {
        DataSet& q = dm->qryOperacije;
        q.open();
        // Another attachment ends ours, as a server shutdown or a network failure would.
        Database other;
        other.connect(test::embeddedParams(dm->FIBDatabase.queryScalar("select mon$database_name from mon$database").toString()));
        other.executeCommitted("delete from mon$attachments where mon$attachment_id <> current_connection");
        q.append();
        q.setValue("OPID", Value::fromInt(1));
        bool failed = false;
        try {
            q.post();
        } catch (const DbError& e) {
            failed = true;
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY(failed);
        QCOMPARE(q.state(), DataSet::State::Insert);
        bool scalarFailed = false;
        try {
            dm->QueryScalar(kNextOpid);
        } catch (const DbError&) {
            scalarFailed = true;
        }
        QVERIFY(!scalarFailed); // the next statement attaches again
    }
};

KEL_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
