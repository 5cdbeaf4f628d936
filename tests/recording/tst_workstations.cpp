// Two workstations on one database on the server, over TCP (two connections in this process): what one
// writes is never silently undone, duplicated or lost by the other, and the user is told.
#include "ServerDatabase.h"
#include "TestDatabase.h"
#include "app/TfrmKelmora.h"
#include "kernel/core/Guard.h"

#include <QApplication>
#include <QLineEdit>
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

// Who gives the day a key of its own after the day shown on the first workstation was deleted.
enum class Taker { NewWorkstation, OldWorkstation };
// What the first workstation saves while another holds the day's row.
enum class Save { Operation, Hours };

// Types into a box of the entry page and presses Enter.
void typeEnter(test::ServerWorkstation& s, const char* box, const QString& text)
{
    auto* e = s.find<QLineEdit>(box);
    QVERIFY(e);
    e->clear();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// Code, Enter, quantity, Enter, note, Enter: the operation is saved.
void enterOperation(test::ServerWorkstation& s, const QString& code, const QString& quantity,
                    const QString& note)
{
    typeEnter(s, "edtOpID", code);
    typeEnter(s, "edtKolicina", quantity);
    typeEnter(s, "edtNap", note);
}

// Hours, Enter, minutes, Enter: "Zapamti".
void enterHours(test::ServerWorkstation& s, int hours, int minutes)
{
    typeEnter(s, "edtRadioSati", QString::number(hours));
    typeEnter(s, "edtRadioMinuta", QString::number(minutes));
}

} // namespace
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Taker)
Q_DECLARE_METATYPE(Save)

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
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) "
            "VALUES (1, 'Ana', 'ana', 'a1', 0, 0, 0);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, P1, P2, P3) VALUES (2, 'Sef', 'sef', 1, 1, 1);"
            "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) "
            "VALUES (3, 'Mira', 'mira', 'm1', 0, 0, 0);"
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
        // The generator stands where an old workstation's "highest + 1" does: the next key is 2.
        db.queryScalar("SELECT GEN_ID(GEN_EVID_VREMENA, 1 - GEN_ID(GEN_EVID_VREMENA, 0)) FROM RDB$DATABASE");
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

        auto expectConflict = [](const std::function<void()>& f, DbError::Kind kind, const char* words) {
            try {
                f();
                QFAIL("the write was reported as done");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), kind);
                QVERIFY2(userText(e).contains(QString::fromUtf8(words)), qPrintable(userText(e)));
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
            expectConflict([&] { tb.post(); }, DbError::Kind::RowChanged,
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
            expectConflict([&] { tb.post(); }, DbError::Kind::RowGone, "obrisan");
            QCOMPARE(tb.rowCount(), 0);
            QCOMPARE(scalar(check, "select count(*) from evid_vremena"), 0);
            break;
        case Case::DeleteVsEdit:
            ta.edit();
            ta.setValue("RADIO_MINUTA", Value::fromInt(30));
            ta.post();
            expectConflict([&] { tb.remove(); }, DbError::Kind::RowChanged, "nije obrisan");
            QCOMPARE(tb.rowCount(), 1);
            QCOMPARE(tb.value("RADIO_MINUTA").toInt(), 30);
            QCOMPARE(scalar(check, "select count(*) from evid_vremena"), 1);
            break;
        case Case::DeleteVsDelete:
            ta.remove();
            expectConflict([&] { tb.remove(); }, DbError::Kind::RowGone, "vec obrisan");
            QCOMPARE(tb.rowCount(), 0);
            break;
        case Case::KeyCollision:
        case Case::KeyHeldUncommitted: {
            // Both take the next key before either has saved: the first as a workstation of the old
            // program does (highest + 1), the second from the generator.
            auto fill = [&a](DataSet& t, DataModule& w, int zapid) {
                t.append();
                const int key =
                    &w == &a ? int(w.QueryScalar(kNextEvid.highestPlusOne).toInt()) : w.nextKey(kNextEvid);
                t.setValue("EVID", Value::fromInt(key));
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

    // Worker 1's day is open on his workstation with one operation; a supervisor deletes the day with its
    // operations; worker 2 saves her day, which takes a key of its own. Worker 1's next operation must
    // not land on her day: nothing is stored and he is told, his typed text kept.
    void operationNeverLandsOnAnotherWorkersDay_data()
    {
        QTest::addColumn<Taker>("taker");
        QTest::newRow("new workstation: the next key") << Taker::NewWorkstation;
        QTest::newRow("old workstation: the freed key again") << Taker::OldWorkstation;
    }

    void operationNeverLandsOnAnotherWorkersDay()
    {
        QFETCH(Taker, taker);
        Database check;
        server->attach(check);
        test::ServerWorkstation a(*server);
        QVERIFY(a.login("ana", "a1"));
        QCOMPARE(a.window->dm().qryEvidVremena.value("EVID").toInt(), 1);
        enterOperation(a, "10", "1", "prva");
        QVERIFY2(a.prompt.shown.isEmpty(), qPrintable(a.prompt.texts().join(" | ")));
        QCOMPARE(scalar(check, "select count(*) from evid_operacija where evid = 1"), 1);

        check.executeScript(
            "DELETE FROM EVID_OPERACIJA WHERE EVID = 1; DELETE FROM EVID_VREMENA WHERE EVID = 1");

        std::unique_ptr<test::ServerWorkstation> b;
        if (taker == Taker::NewWorkstation) {
            b = std::make_unique<test::ServerWorkstation>(*server);
            QVERIFY(b->login("mira", "m1"));
            enterHours(*b, 8, 0);
            QVERIFY2(b->prompt.shown.isEmpty(), qPrintable(b->prompt.texts().join(" | ")));
            // A key once used is never handed out again.
            QVERIFY(scalar(check, "select evid from evid_vremena where zapid = 3") != 1);
        } else {
            check.executeCommitted(
                "INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
                "FIKSNI_DEO) VALUES (1, 3, '14.12.2026 08:00:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        }
        QCOMPARE(scalar(check, "select count(*) from evid_vremena where zapid = 3"), 1);

        a.prompt.clear();
        enterOperation(a, "10", "2", "druga");
        QCOMPARE(scalar(check, "select count(*) from evid_operacija"), 0);
        QCOMPARE(check.queryScalar("select zaradjeni_sati from evid_vremena where zapid = 3").toDouble(),
                 0.0);
        QCOMPARE(a.prompt.shown.size(), 1);
        QVERIFY2(a.prompt.lastText().contains("drugoj radnoj stanici"), qPrintable(a.prompt.lastText()));
        QVERIFY2(a.prompt.lastText().contains("nije zapamcena"), qPrintable(a.prompt.lastText()));
        QCOMPARE(a.find<QLineEdit>("edtKolicina")->text(), QString("2"));
        QCOMPARE(a.find<QLineEdit>("edtNap")->text(), QString("druga"));
    }

    // Another workstation holds the day's row (its change is not committed yet): after the short retries
    // the worker is told in the workshop's words, nothing is stored, and the typed text stays for the
    // next try, which goes through once the row is free.
    void rowHeldByAnotherWorkstation_data()
    {
        QTest::addColumn<Save>("save");
        QTest::newRow("an operation") << Save::Operation;
        QTest::newRow("the hours") << Save::Hours;
    }

    void rowHeldByAnotherWorkstation()
    {
        QFETCH(Save, save);
        Database check, holder;
        server->attach(check);
        server->attach(holder);
        test::ServerWorkstation a(*server);
        QVERIFY(a.login("ana", "a1"));

        auto held = std::make_unique<Transaction>(holder, Transaction::Mode::ReadWrite);
        held->start();
        {
            Statement st(holder, *held, "UPDATE EVID_VREMENA SET SATI_GOD = 0 WHERE EVID = 1");
            st.execute();
        }
        a.prompt.clear();
        if (save == Save::Operation)
            enterOperation(a, "10", "3", "cekam");
        else
            enterHours(a, 7, 15);
        QCOMPARE(a.prompt.shown.size(), 1);
        const QString text = a.prompt.lastText();
        QVERIFY2(text.contains("na drugoj radnoj stanici") && text.contains("pokusajte ponovo"),
                 qPrintable(text));
        QVERIFY2(!text.contains("concurrent") && !text.contains("deadlock"), qPrintable(text));
        QCOMPARE(scalar(check, "select count(*) from evid_operacija"), 0);
        QCOMPARE(scalar(check, "select radio_sati from evid_vremena where evid = 1"), 8);
        if (save == Save::Operation) {
            QCOMPARE(a.find<QLineEdit>("edtKolicina")->text(), QString("3"));
            QCOMPARE(a.find<QLineEdit>("edtNap")->text(), QString("cekam"));
        } else {
            QCOMPARE(a.find<QLineEdit>("edtRadioSati")->text(), QString("7"));
            QCOMPARE(a.find<QLineEdit>("edtRadioMinuta")->text(), QString("15"));
        }

        held->rollback();
        a.prompt.clear();
        if (save == Save::Operation) {
            QTest::keyClick(a.find<QLineEdit>("edtNap"), Qt::Key_Return);
            QCOMPARE(scalar(check, "select count(*) from evid_operacija where evid = 1"), 1);
        } else {
            QTest::keyClick(a.find<QLineEdit>("edtRadioMinuta"), Qt::Key_Return);
            QCOMPARE(scalar(check, "select radio_minuta from evid_vremena where evid = 1"), 15);
        }
        QVERIFY2(a.prompt.shown.isEmpty(), qPrintable(a.prompt.texts().join(" | ")));
    }

    // One worker in two windows, both opened before either saved today's hours. The second window's
    // "Zapamti" finds the record the first one saved: it shows what is stored and replaces it only when
    // told to; the first window, still showing the old hours, then cannot overwrite the new ones.
    void twoWindowsOfOneWorker_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("keep what is stored") << false;
        QTest::newRow("replace it") << true;
    }

    void twoWindowsOfOneWorker()
    {
        QFETCH(bool, replace);
        Database check;
        server->attach(check);
        check.executeCommitted("DELETE FROM EVID_VREMENA");
        test::ServerWorkstation one(*server), two(*server);
        QVERIFY(one.login("ana", "a1"));
        QVERIFY(two.login("ana", "a1"));

        enterHours(one, 8, 0);
        QVERIFY2(one.prompt.shown.isEmpty(), qPrintable(one.prompt.texts().join(" | ")));
        QCOMPARE(scalar(check, "select radio_sati from evid_vremena where zapid = 1"), 8);

        two.prompt.clear();
        two.prompt.answers.enqueue(replace ? PromptAnswer::Yes : PromptAnswer::No);
        enterHours(two, 9, 0);
        QCOMPARE(two.prompt.shown.size(), 1);
        const test::ShownBox asked = two.prompt.shown.first();
        QCOMPARE(asked.icon, PromptIcon::Question);
        QVERIFY2(asked.text.contains("radio sati 8, radio minuta 0") && asked.text.contains("radio sati 9"),
                 qPrintable(asked.text));
        QCOMPARE(scalar(check, "select count(*) from evid_vremena where zapid = 1"), 1);
        QCOMPARE(scalar(check, "select radio_sati from evid_vremena where zapid = 1"), replace ? 9 : 8);
        // The second window shows what is stored now; the typed text stays.
        QCOMPARE(two.window->dm().qryEvidVremena.value("RADIO_SATI").toInt(), replace ? 9 : 8);
        QCOMPARE(two.find<QLineEdit>("edtRadioSati")->text(), QString("9"));
        if (!replace) return;

        // The first window still shows 8 hours: its next save is refused, not written over the 9.
        one.prompt.clear();
        enterHours(one, 8, 30);
        QCOMPARE(one.prompt.shown.size(), 1);
        QVERIFY2(one.prompt.lastText().contains("izmenjen na drugoj radnoj stanici"),
                 qPrintable(one.prompt.lastText()));
        QCOMPARE(scalar(check, "select radio_sati from evid_vremena where zapid = 1"), 9);
        QCOMPARE(scalar(check, "select radio_minuta from evid_vremena where zapid = 1"), 0);
    }
};

KEL_TEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
