// Two workstations on one database on the server, over TCP (two connections in this process): what one
// writes is never silently undone, duplicated or lost by the other, and the user is told.
#include "ServerDatabase.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QtTest>

using namespace kel;

namespace
{

QStringList allTimeRecords()
{
    return {"SELECT EVID_VREMENA.*, REDOVNI_SATI + PREKOVREMENI_SATI + DODATNI_SATI + SATI_BOL + SATI_GOD + "
            "SATI_ODS + SATI_PR AS UKUP_SATI",
            "FROM EVID_VREMENA", "ORDER BY EVID"};
}

enum class Case { EditVsEdit, EditVsDelete, DeleteVsEdit, DeleteVsDelete, KeyCollision, KeyHeldUncommitted };

} // namespace
Q_DECLARE_METATYPE(Case)

class TestWorkstations : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ServerDatabase> server;

    qint64 scalar(Database& db, const QString& sql) { return db.queryScalar(sql).toInt(); }

private slots:
    void initTestCase()
    {
        server = std::make_unique<test::ServerDatabase>();
        if (!server->available()) {
            if (!server->error().isEmpty())
                QFAIL(qPrintable("cannot create a database on the server: " + server->error()));
            QSKIP("no Firebird server named in KELMORA_TEST_SERVER");
        }
        Database db;
        server->attach(db);
        db.executeScript(
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (1, 'Ana', 'ana', 0, 0, 0);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (2, 'Sef', 'sef', 1, 1, 1);"
            "INSERT INTO OPERACIJE (OPID, NAZIV, NORMA) VALUES (10, 'Secenje', 3600)");
    }

    void cleanupTestCase() { server.reset(); }

    void init()
    {
        if (!server || !server->available()) return;
        Database db;
        server->attach(db);
        db.executeScript(
            "DELETE FROM EVID_OPERACIJA; DELETE FROM EVID_VREMENA;"
            "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
            "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
            "FIKSNI_DEO) VALUES (1, 1, '14.12.2026 07:30:00.1234', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    }

    // Plain rows of the time records, each workstation with its own copy read before the other writes.
    void checkedWritesAndKeys_data()
    {
        QTest::addColumn<Case>("which");
        QTest::newRow("edit vs edit") << Case::EditVsEdit;
        QTest::newRow("edit vs delete") << Case::EditVsDelete;
        QTest::newRow("delete vs edit") << Case::DeleteVsEdit;
        QTest::newRow("delete vs delete") << Case::DeleteVsDelete;
        QTest::newRow("same new key") << Case::KeyCollision;
        QTest::newRow("new key held uncommitted") << Case::KeyHeldUncommitted;
    }

    void checkedWritesAndKeys()
    {
        QFETCH(Case, which);
        DataModule a, b;
        server->attach(a.FIBDatabase);
        server->attach(b.FIBDatabase);
        for (DataModule* w : {&a, &b}) {
            w->qryEvidVremena.setSelectSql(allTimeRecords());
            w->qryEvidVremena.open();
        }
        DataSet& ta = a.qryEvidVremena;
        DataSet& tb = b.qryEvidVremena;
        Database& check = a.FIBDatabase;

        auto expectConflict = [](const std::function<void()>& f, RowConflict::Kind kind, const char* words) {
            try {
                f();
                QFAIL("the write was reported as done");
            } catch (const RowConflict& e) {
                QCOMPARE(e.kind(), kind);
                QVERIFY2(e.text().contains(QString::fromUtf8(words)), qPrintable(e.text()));
            }
        };

        switch (which) {
        case Case::EditVsEdit: {
            // The supervisor sets sick hours; the worker's stale copy changes the worked hours.
            ta.edit();
            ta.setValue("SATI_BOL", Value::fromDouble(2));
            ta.setValue("RADIO_SATI", Value::fromInt(6));
            ta.post();
            tb.edit();
            tb.setValue("RADIO_SATI", Value::fromInt(9));
            expectConflict([&] { tb.post(); }, RowConflict::Kind::Changed,
                           "izmenjen na drugoj radnoj stanici");
            QCOMPARE(tb.state(), DataSet::State::Browse);
            QCOMPARE(tb.value("RADIO_SATI").toInt(), 6); // the row as stored now
            QCOMPARE(tb.value("SATI_BOL").toDouble(), 2.0);
            QCOMPARE(scalar(check, "select radio_sati from evid_vremena where evid = 1"), 6);
            // Read again, the same change goes through.
            tb.edit();
            tb.setValue("RADIO_SATI", Value::fromInt(9));
            tb.post();
            QCOMPARE(scalar(check, "select radio_sati from evid_vremena where evid = 1"), 9);
            QCOMPARE(check.queryScalar("select sati_bol from evid_vremena where evid = 1").toDouble(), 2.0);
            break;
        }
        case Case::EditVsDelete:
            ta.remove();
            tb.edit();
            tb.setValue("RADIO_SATI", Value::fromInt(9));
            expectConflict([&] { tb.post(); }, RowConflict::Kind::Gone, "obrisan");
            QCOMPARE(tb.rowCount(), 0);
            QCOMPARE(scalar(check, "select count(*) from evid_vremena"), 0);
            break;
        case Case::DeleteVsEdit:
            ta.edit();
            ta.setValue("RADIO_MINUTA", Value::fromInt(30));
            ta.post();
            expectConflict([&] { tb.remove(); }, RowConflict::Kind::Changed, "nije obrisan");
            QCOMPARE(tb.rowCount(), 1);
            QCOMPARE(tb.value("RADIO_MINUTA").toInt(), 30);
            QCOMPARE(scalar(check, "select count(*) from evid_vremena"), 1);
            break;
        case Case::DeleteVsDelete:
            ta.remove();
            expectConflict([&] { tb.remove(); }, RowConflict::Kind::Gone, "vec obrisan");
            QCOMPARE(tb.rowCount(), 0);
            break;
        case Case::KeyCollision:
        case Case::KeyHeldUncommitted: {
            // Both take the next key before either has saved.
            auto fill = [](DataSet& t, DataModule& w, int zapid) {
                t.append();
                t.setValue("EVID", Value::fromInt(w.nextKey(kNextEvid)));
                t.setValue("ZAPID", Value::fromInt(zapid));
                t.setValue("VREME", Value::fromDateTime(QDateTime(QDate(2026, 12, 15), QTime(8, 0))));
                t.setValue("RADIO_SATI", Value::fromInt(8));
            };
            fill(ta, a, 1);
            fill(tb, b, 2);
            QCOMPARE(ta.value("EVID").toInt(), 2);
            QCOMPARE(tb.value("EVID").toInt(), 2);
            std::unique_ptr<Transaction> held;
            if (which == Case::KeyHeldUncommitted) {
                // Another workstation's insert of the same key is still running when this one saves.
                held = std::make_unique<Transaction>(a.FIBDatabase, Transaction::Mode::ReadWrite);
                held->start();
                Statement st(a.FIBDatabase, *held, "INSERT INTO EVID_VREMENA (EVID, ZAPID) VALUES (2, 1)");
                st.execute();
                ta.cancel();
            } else {
                ta.post();
            }
            tb.post(); // no message: a fresh key
            QCOMPARE(tb.value("EVID").toInt(), 3);
            if (held) held->commit();
            QCOMPARE(scalar(check, "select count(*) from evid_vremena"), 3);
            QCOMPARE(scalar(check, "select zapid from evid_vremena where evid = 3"), 2);
            QCOMPARE(scalar(check, "select zapid from evid_vremena where evid = 2"), 1);
            break;
        }
        }
    }
};

KEL_TEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
