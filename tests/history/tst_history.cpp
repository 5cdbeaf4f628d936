// The change history: every insert, update and delete of the four tables leaves one set of history rows
// in the same transaction, with the logged-in employee, the old and new values and never a password; a
// supervisor opens a row's history from its grid; a database without the history keeps working.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "history/HistoryRoom.h"
#include "history/core/ChangeHistory.h"
#include "kernel/PageControl.h"
#include "master/MasterRoom.h"
#include "recording/RecordingRoom.h"
#include "workbench/GridView.h"
#include "workbench/core/GridColumn.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

// One history row as stored.
struct Row {
    // Shared by all rows of one change and rising from change to change; the tests count its
    // distinct values to tell one set from several and use it as a starting mark.
    qint64 promena;
    // Old and new values are the stored texts, so a number keeps its column's scale: 12.5 is
    // compared as "12.50". The side that does not exist, old for an insert and new for a delete,
    // compares equal to an empty string.
    QString akcija, kolona, stara, nova, korisnik;
    // The employee who made the change, not the one it is about: when employee 1 edits employee 2,
    // this is 1.
    qint64 zapid;
};

// The condition is pasted into the SQL as it stands, so callers pass it complete, with text
// already in quotes. The read runs in its own transaction and so sees committed history only. Rows
// come back in the order of IPID.
QList<Row> historyRows(Database& db, const QString& where)
{
    QList<Row> out;
    Transaction tra(db, Transaction::Mode::ReadOnly);
    tra.start();
    {
        // The inner block destroys the statement before the commit below, so no open cursor
        // outlives the transaction it reads in.
        Statement st(
            db, tra,
            "SELECT PROMENA, AKCIJA, KOLONA, STARA, NOVA, KORISNIK, ZAPID FROM ISTORIJA_PROMENA WHERE " +
                where + " ORDER BY IPID");
        st.open();
        while (st.fetch())
            out << Row{st.value(0).toInt(),    st.value(1).toString(), st.value(2).toString(),
                       st.value(3).toString(), st.value(4).toString(), st.value(5).toString(),
                       st.value(6).toInt()};
    }
    tra.commit();
    return out;
}

// Gives the first row for that column, or null when the set does not mention it. The pointer leads
// into the caller's list, so it is good only while that list lives unchanged.
const Row* column(const QList<Row>& rows, const QString& name)
{
    for (const Row& r : rows)
        if (r.kolona == name) return &r;
    return nullptr;
}

// A supervisor who keeps the catalogue and the employees too, an ordinary employee with a day of work
// (time record 1 with operation 1) and a second day without operations (time record 2).
struct Workshop {
    // The fixture owns the database and opens the window; the pointer under it stays null until
    // open() runs or a test sets it, and dm() must not be called before that.
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    // Seeding happens before any window exists. Where the schema has the history, these inserts
    // leave rows of their own, so a test takes lastChange() as its starting mark instead of
    // expecting an empty table.
    explicit Workshop(test::Schema schema = test::Schema::Current) : fx(schema)
    {
        fx.addEmployee(1, "Ana Admin", "ana", "a1", 1, 1, 1);
        fx.addEmployee(2, "Marko Radnik", "marko", "m1");
        // Operation 1 is used by the recorded work, operation 2 is the one edited through the
        // catalogue dataset, and operation 3 is used by nothing, so the delete case can remove it.
        fx.addOperation(1, "Secenje", "36");
        fx.addOperation(2, "Brusenje", "12.5");
        fx.addOperation(3, "Pakovanje", "4");
        fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
                "FIKSNI_DEO) "
                "VALUES (1, 2, '14.12.2026 07:00', 8, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0)");
        // Second record of the same employee on the same day, with no operation under it, so the
        // delete case can remove it without touching recorded work.
        fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI, RADIO_MINUTA, REDOVNI_SATI, "
                "PREKOVREMENI_SATI, DODATNI_SATI, SATI_GOD, SATI_BOL, SATI_ODS, ZARADJENI_SATI, SATI_PR, "
                "FIKSNI_DEO) "
                "VALUES (2, 2, '14.12.2026 08:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, ZARADJENO_SATI, EVID) "
                "VALUES (1, 1, 100, 36, 1, 1)");
    }

    void open(const char* user = "ana", const char* password = "a1")
    {
        // The window has to be active before the login, because the tests that follow rely on
        // keyboard focus. Prompts are cleared at the end so that later checks see only messages
        // caused by the test itself.
        w = &fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        fx.login(user, password);
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        fx.prompt.clear();
    }

    DataModule& dm() { return w->dm(); }
    // Highest change number so far, or 0 for an empty history; COALESCE turns the null that MAX
    // gives there into a usable starting mark.
    qint64 lastChange()
    {
        return fx.scalar("SELECT COALESCE(MAX(PROMENA), 0) FROM ISTORIJA_PROMENA").toInt();
    }
    // Strictly above the mark: with a mark of 7, change 8 and later are returned and change 7 is
    // not. Rows of other tables are left out even if the same action caused them.
    QList<Row> since(qint64 change, const QString& table)
    {
        return historyRows(fx.seed, QStringLiteral("PROMENA > %1 AND TABELA = '%2'").arg(change).arg(table));
    }
};

// Saves, then runs the pending events, so that work the program leaves to the event loop is
// finished before the test reads the result.
void post(DataSet& ds)
{
    ds.post();
    QApplication::processEvents();
}

} // namespace

// Each test that needs a database builds its own Workshop, so no history passes from one case to
// the next. The usual pattern is to note the last change number, make one change, and look only at
// rows above that number.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of change of each table, made through the program's own datasets by a logged-in
    // supervisor: exactly one set of rows, of that kind, naming the employee, with the changed column's
    // old and new value; an update names only the columns that changed.
    void eachChangeLeavesOneRowSet_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        // A negative number means the size of the set is not checked; the catalogue cases and the
        // updates of a single text column state it exactly.
        QTest::addColumn<int>("columns"); // rows of the set
        // The test sets two columns but expects three rows: an insert also records a column that
        // the test itself leaves alone.
        QTest::newRow("catalogue insert") << "OPERACIJE"
                                          << "I"
                                          << "NAZIV"
                                          << ""
                                          << "Farbanje" << 3;
        // Values are recorded with the column's two decimals: the seeded 12.5 appears as "12.50"
        // and the typed 15 as "15.00". Only the changed column gets a row, hence the count of 1.
        QTest::newRow("catalogue update") << "OPERACIJE"
                                          << "U"
                                          << "NORMA"
                                          << "12.50"
                                          << "15.00" << 1;
        QTest::newRow("catalogue delete") << "OPERACIJE"
                                          << "D"
                                          << "NAZIV"
                                          << "Pakovanje"
                                          << "" << 3;
        QTest::newRow("employee insert") << "ZAPOSLENI"
                                         << "I"
                                         << "NAZIV"
                                         << ""
                                         << "Nova Osoba" << -1;
        QTest::newRow("employee update") << "ZAPOSLENI"
                                         << "U"
                                         << "KOMENTAR"
                                         << ""
                                         << "smena B" << 1;
        // A delete keeps the old values, so the login name of the removed employee can still be
        // read from the history.
        QTest::newRow("employee delete") << "ZAPOSLENI"
                                         << "D"
                                         << "USERNAME"
                                         << "marko"
                                         << "" << -1;
        QTest::newRow("time record insert") << "EVID_VREMENA"
                                            << "I"
                                            << "ZAPID"
                                            << ""
                                            << "2" << -1;
        // Floating-point columns are recorded with many decimals, so 8 hours is
        // "8.000000000000000" here; the shorter form belongs to displayValue().
        QTest::newRow("time record update") << "EVID_VREMENA"
                                            << "U"
                                            << "SATI_GOD"
                                            << "0.000000000000000"
                                            << "8.000000000000000" << -1;
        QTest::newRow("time record delete") << "EVID_VREMENA"
                                            << "D"
                                            << "EVID"
                                            << "2"
                                            << "" << -1;
        // The quantity has three decimals in the history, so the typed 10 is expected as "10.000".
        QTest::newRow("operation insert") << "EVID_OPERACIJA"
                                          << "I"
                                          << "KOLICINA"
                                          << ""
                                          << "10.000" << -1;
        QTest::newRow("operation update") << "EVID_OPERACIJA"
                                          << "U"
                                          << "NAPOMENA"
                                          << ""
                                          << "hitno" << 1;
        QTest::newRow("operation delete") << "EVID_OPERACIJA"
                                          << "D"
                                          << "OPID"
                                          << "1"
                                          << "" << -1;
    }

    void eachChangeLeavesOneRowSet()
    {
        QFETCH(QString, table);
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(int, columns);

        Workshop ws;
        if (table == "ZAPOSLENI" && kind == "D") { // an employee without records may go
            // Operations go first: the subquery finds them through the employee's time records.
            // With the two deletes swapped it would find no records and leave the operations in
            // place.
            ws.fx.exec(
                "DELETE FROM EVID_OPERACIJA WHERE EVID IN (SELECT EVID FROM EVID_VREMENA WHERE ZAPID = 2)");
            ws.fx.exec("DELETE FROM EVID_VREMENA WHERE ZAPID = 2");
        }
        ws.open();
        // Taken after seeding, the clean-up above and the login, so that none of their history
        // counts as part of the tested change.
        const qint64 before = ws.lastChange();
        DataModule& dm = ws.dm();

        if (table == "OPERACIJE") {
            DataSet& ds = dm.qryOperacije;
            if (kind == "I") {
                ds.append();
                ds.setValue("NAZIV", Value::fromText("Farbanje"));
                ds.setValue("NORMA", Value::fromText("20"));
                post(ds);
            } else if (kind == "U") {
                QVERIFY(ds.locate("OPID", Value::fromInt(2)));
                ds.edit();
                ds.setValue("NORMA", Value::fromText("15"));
                post(ds);
            } else {
                QVERIFY(ds.locate("OPID", Value::fromInt(3)));
                // A removal takes effect at once and needs no post(), unlike the insert and the
                // edit above.
                ds.remove();
            }
        } else if (table == "ZAPOSLENI") {
            DataSet& ds = dm.qryKorisnici;
            QVERIFY(ds.isOpen());
            if (kind == "I") {
                ds.append();
                ds.setValue("NAZIV", Value::fromText("Nova Osoba"));
                post(ds);
            } else if (kind == "U") {
                QVERIFY(ds.locate("ZAPID", Value::fromInt(2)));
                ds.edit();
                ds.setValue("KOMENTAR", Value::fromText("smena B"));
                post(ds);
            } else {
                QVERIFY(ds.locate("ZAPID", Value::fromInt(2)));
                ds.remove();
            }
        } else if (table == "EVID_VREMENA") {
            DataSet& ds = dm.qryEvidVremena; // the day view of 14.12.2026
            if (kind == "I") {
                ds.append();
                ds.setValue("ZAPID", Value::fromInt(2));
                ds.setValue("RADIO_SATI", Value::fromInt(7));
                post(ds);
            } else if (kind == "U") {
                QVERIFY(ds.locate("EVID", Value::fromInt(1)));
                ds.edit();
                ds.setValue("SATI_GOD", Value::fromDouble(8));
                post(ds);
            } else {
                QVERIFY(ds.locate("EVID", Value::fromInt(2)));
                ds.remove();
            }
        } else {
            // The operations shown depend on the chosen time record, so record 1, the one that has
            // an operation, is located first and pending events are run before the operations
            // dataset is used.
            QVERIFY(dm.qryEvidVremena.locate("EVID", Value::fromInt(1)));
            QApplication::processEvents();
            DataSet& ds = dm.qryEvidOperacija;
            QVERIFY(ds.isOpen());
            if (kind == "I") {
                ds.append();
                ds.setValue("OPID", Value::fromInt(2));
                ds.setValue("KOLICINA", Value::fromText("10"));
                post(ds);
            } else if (kind == "U") {
                QVERIFY(ds.locate("EOID", Value::fromInt(1)));
                ds.edit();
                ds.setValue("NAPOMENA", Value::fromText("hitno"));
                post(ds);
            } else {
                QVERIFY(ds.locate("EOID", Value::fromInt(1)));
                ds.remove();
            }
        }
        // A refused save or an unexpected question would show up here, and its text becomes the
        // failure message, which says more than a missing history row would.
        QVERIFY2(ws.fx.prompt.shown.isEmpty(), qPrintable(ws.fx.prompt.texts().join(" | ")));

        const QList<Row> rows = ws.since(before, table);
        QVERIFY(!rows.isEmpty());
        // Rows of one change share a number, so exactly one distinct number proves one set of
        // rows; a change recorded twice would give two.
        QSet<qint64> sets;
        for (const Row& r : rows) {
            sets.insert(r.promena);
            QCOMPARE(r.akcija, kind);
            QCOMPARE(r.zapid, 1);
            QCOMPARE(r.korisnik, QString("Ana Admin"));
        }
        QCOMPARE(sets.size(), 1);
        if (columns >= 0) QCOMPARE(rows.size(), columns);
        // The leading colons are needed: the fetched variable of the same name hides the function
        // inside this method.
        const Row* r = ::column(rows, column);
        QVERIFY2(r, qPrintable(column));
        QCOMPARE(r->stara, oldValue);
        QCOMPARE(r->nova, newValue);
    }

    // The history is written in the transaction of the change: seen inside it, gone with its rollback.
    // A save the database refuses leaves none.
    void historyBelongsToTheTransaction()
    {
        Workshop ws;
        // The first half uses plain SQL on the seed connection, before any window is open or
        // anyone has logged in, so the rows it finds come from the database itself and not from
        // program code.
        Database& db = ws.fx.seed;
        const qint64 before = ws.lastChange();
        {
            Transaction tra(db, Transaction::Mode::ReadWrite);
            tra.start();
            {
                Statement up(db, tra, "UPDATE OPERACIJE SET NAZIV = 'Rezanje' WHERE OPID = 1");
                up.execute();
            }
            // Two different impossible starting values: if the read did not happen, neither the
            // expected count of 1 nor a real transaction number could match by accident.
            qint64 inside = -1, mine = -2;
            {
                // An aggregate without grouping returns one row even when nothing matches, so
                // fetch() succeeds either way and it is the count that decides.
                Statement st(
                    db, tra,
                    "SELECT COUNT(*), MIN(TRANSAKCIJA) FROM ISTORIJA_PROMENA WHERE TABELA = 'OPERACIJE' "
                    "AND KLJUC = 1 AND KOLONA = 'NAZIV' AND NOVA = 'Rezanje'");
                st.open();
                QVERIFY(st.fetch());
                inside = st.value(0).toInt();
                mine = st.value(1).toInt();
            }
            {
                // RDB$DATABASE is Firebird's one-row system table, used here to ask for the number
                // of the running transaction. The history row must carry the same number, which
                // ties it to this change.
                Statement st(db, tra, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
                st.open();
                QVERIFY(st.fetch());
                QCOMPARE(mine, st.value(0).toInt());
            }
            QCOMPARE(inside, 1);
            tra.rollback();
        }
        // After the rollback the highest number may not have moved at all; then there is nothing
        // to read and the result is 0. If it did move, no row of this table may be among the new
        // ones.
        QCOMPARE(ws.lastChange() > before ? ws.since(before, "OPERACIJE").size() : 0, 0);

        ws.open();
        DataSet& ds = ws.dm().qryOperacije;
        const qint64 start = ws.lastChange();
        ds.append();
        // Longer than the column: the database refuses the insert.
        ds.setValue("NAZIV", Value::fromText(QString(60, QLatin1Char('x'))));
        ds.setValue("NORMA", Value::fromText("3"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
        // The failed save leaves the new row pending in the dataset; cancelling drops it before
        // the history is checked.
        ds.cancel();
        QVERIFY(ws.since(start, "OPERACIJE").isEmpty());
    }

    // A password set through the employees grid is stored as a hash; the history says only that it
    // changed, and neither the hash nor the typed text reaches the history list.
    void passwordChangeShowsNoHash()
    {
        Workshop ws;
        ws.open();
        DataSet& ds = ws.dm().qryKorisnici;
        QVERIFY(ds.locate("ZAPID", Value::fromInt(2)));
        // Read before the edit, because afterwards the dataset holds only the new value.
        const QString oldHash = ds.value("USERPASS").toString();
        const qint64 before = ws.lastChange();
        ds.edit();
        // The test hashes the text itself and hands the dataset only the result, as text. The
        // first 20 characters of this hash serve below as the mark to search for.
        const QString hash = hashPassword("tajna77");
        ds.setValue("USERPASS", Value::fromText(hash));
        post(ds);

        const QList<Row> rows = ws.since(before, "ZAPOSLENI");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].kolona, QString("USERPASS"));
        // Both sides are replaced by fixed words: the row says that the password changed but gives
        // neither the old nor the new value.
        QCOMPARE(rows[0].stara, QString("*****"));
        QCOMPARE(rows[0].nova, QString("(promenjena)"));
        // Searches the whole history, the seeded rows too. Part of the hash is enough for a match,
        // so a shortened copy would be found as well. The short password is compared as a whole
        // value, since two characters could turn up inside ordinary text.
        QCOMPARE(ws.fx
                     .scalar("SELECT COUNT(*) FROM ISTORIJA_PROMENA WHERE STARA CONTAINING '" +
                             hash.left(20) + "' OR NOVA CONTAINING '" + hash.left(20) +
                             "' OR STARA = 'm1' OR NOVA = 'm1'")
                     .toInt(),
                 0);
        // With no old hash the query would look for empty new values, which says nothing about
        // passwords, so it is skipped.
        if (!oldHash.isEmpty())
            QCOMPARE(
                ws.fx.scalar("SELECT COUNT(*) FROM ISTORIJA_PROMENA WHERE NOVA = '" + oldHash + "'").toInt(),
                0);

        // The same through the list a supervisor opens on the employees grid.
        ws.w->pcEvidencija->setCurrentWidget(ws.w->tsKorisnici);
        // The history list is opened for the grid's focused record, so the page is brought forward
        // and the row of the changed employee focused first. focusRecord() takes a row position,
        // not a key.
        GridView* grid = ws.w->master->cxGrid3;
        QVERIFY(grid->focusRecord(ds.currentRow()));
        HistoryWindow* hw = ws.w->history->showHistory(grid, "ZAPOSLENI", "ZAPID");
        QVERIFY(hw);
        DataSet* h = hw->dataSet();
        QVERIFY(h->rowCount() >= 1);
        // Goes through every field of the dataset, not only those the grid shows.
        for (int r = 0; r < h->rowCount(); ++r)
            for (int f = 0; f < h->fieldCount(); ++f) {
                const QString text = h->cell(r, f).toString();
                QVERIFY(!text.contains(hash.left(20)));
                QVERIFY(text != "tajna77" && text != "m1");
            }
    }

    // A connection lost and attached again starts without the session that names the employee: the
    // changes made on it still name the one logged in.
    void employeeNamedAfterTheConnectionCameBack()
    {
        Workshop ws;
        ws.open();
        Database& db = ws.dm().FIBDatabase;
        const qint64 before = ws.lastChange();
        // The connection is only marked as lost; restoring it is left to the work that follows.
        db.markBroken();
        DataSet& ds = ws.dm().qryOperacije;
        QVERIFY(ds.locate("OPID", Value::fromInt(2)));
        ds.edit();
        ds.setValue("NAZIV", Value::fromText("Posle prekida"));
        post(ds);
        // Shows that the connection really was restored; without this the name check below could
        // pass without a reconnect.
        QVERIFY(!db.isBroken());
        const QList<Row> rows = ws.since(before, "OPERACIJE");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].korisnik, QString("Ana Admin"));
        QVERIFY(rows[0].zapid > 0);
    }

    // Ctrl+H on the focused row of the day view opens its history, newest change first, with the
    // operations recorded under it; the list is read-only. An ordinary employee has no such entry.
    void supervisorOpensTheHistoryOfTheFocusedRow()
    {
        Workshop ws;
        ws.open();
        DataSet& ev = ws.dm().qryEvidVremena;
        // Record 1 is chosen because it has an operation, which the list must show together with
        // the record's own changes.
        QVERIFY(ev.locate("EVID", Value::fromInt(1)));
        ev.edit();
        ev.setValue("SATI_BOL", Value::fromDouble(2.5));
        post(ev);

        GridView* grid = ws.w->recording->cxGridVreme;
        QVERIFY(grid->focusRecord(ev.currentRow()));
        // The key press is sent to the inner table view, so the focus and the history action both
        // have to be on that view; the action's presence there is checked before the key is
        // pressed.
        grid->tableView()->setFocus();
        QApplication::processEvents();
        auto* action = grid->findChild<QAction*>("actIstorijacxGridVreme");
        QVERIFY(action && action->isVisible());
        QVERIFY(grid->tableView()->actions().contains(action));
        QTest::keyClick(grid->tableView(), Qt::Key_H, Qt::ControlModifier);
        QApplication::processEvents();
        const auto windows = ws.w->history->openWindows();
        QCOMPARE(windows.size(), 1);
        HistoryWindow* hw = windows.first();
        DataSet* h = hw->dataSet();
        // Positions are looked up by field name, so the order of the fields in the history query
        // does not matter here.
        const int promena = h->indexOf("PROMENA");
        const int tabela = h->indexOf("TABELA");
        const int kolona = h->indexOf("KOLONA");
        // Newest first: the sick-leave change, then the seeded inserts (the operation's among them).
        QCOMPARE(h->cell(0, kolona).toString(), QString("SATI_BOL"));
        QCOMPARE(h->cell(0, h->indexOf("STARA_PRIKAZ")).toString(), QString("0"));
        QCOMPARE(h->cell(0, h->indexOf("NOVA_PRIKAZ")).toString(), QString("2.5"));
        QCOMPARE(h->cell(0, h->indexOf("VRSTA")).toString(), QString("izmena"));
        QCOMPARE(h->cell(0, h->indexOf("KORISNIK")).toString(), QString("Ana Admin"));
        bool operations = false;
        for (int r = 1; r < h->rowCount(); ++r) {
            // Equal numbers are allowed because the rows of one change share theirs; only a rise
            // from one row to the next would break the order.
            QVERIFY(h->cell(r, promena).toInt() <= h->cell(r - 1, promena).toInt());
            operations |= h->cell(r, tabela).toString() == "EVID_OPERACIJA";
        }
        QVERIFY(operations);
        QVERIFY(!hw->grid()->editing() && !hw->grid()->inserting() && !hw->grid()->deleting());
        // The record, the employee and the operation by their names, not their keys alone.
        QCOMPARE(hw->windowTitle(),
                 QString("Istorija promena: Evidencija vremena Marko Radnik, 14.12.2026 (1)"));
        QStringList keyed;
        // Two such rows are expected: the record's insert names employee 2 and the operation's
        // insert names operation 1. The sick-leave edit adds none, because an update lists only
        // what changed. Sorting keeps the check free of the order of the list.
        for (int r = 0; r < h->rowCount(); ++r)
            if (h->cell(r, kolona).toString() == "ZAPID" || h->cell(r, kolona).toString() == "OPID")
                keyed << h->cell(r, h->indexOf("NOVA_PRIKAZ")).toString();
        keyed.sort();
        QCOMPARE(keyed, (QStringList{"Marko Radnik (2)", "Secenje (1)"}));

        // Logging out closes the list; an ordinary employee gets no history entry.
        ws.w->access->Logout(true);
        QApplication::processEvents();
        QVERIFY(ws.w->history->openWindows().isEmpty());
        // The same action object is asked again after the logout: it is hidden, not destroyed, so
        // the pointer taken earlier still holds.
        QVERIFY(!action->isVisible());
        ws.fx.login("marko", "m1");
        QVERIFY(ws.w->access->isLoggedIn());
        QVERIFY(!action->isVisible());
        // Hiding the menu entry is not the only barrier: a direct call for an ordinary employee
        // returns null as well.
        QVERIFY(!ws.w->history->showHistory(grid, "EVID_VREMENA", "EVID"));
    }

    // The list names tables and columns in words and shows the change time whole; no text of those
    // columns is cut short.
    void listShowsCaptionsAndWholeTimes()
    {
        Workshop ws;
        ws.open();
        DataSet& k = ws.dm().qryKorisnici;
        QVERIFY(k.isOpen());
        QVERIFY(k.locate("ZAPID", Value::fromInt(2)));
        k.edit();
        k.setValue("VRDNOST_SATA_OT", Value::fromDouble(750));
        // The day the new rate holds from: this month's first, so it is the rate in force today.
        const QDate today = QDate::currentDate();
        // Saving a changed rate asks for a date, so the answer has to be queued before post(). On
        // 14.12.2026, for example, it would be "01.12.2026".
        ws.fx.prompt.inputs.enqueue(QDate(today.year(), today.month(), 1).toString("dd.MM.yyyy"));
        post(k);
        GridView* employees = ws.w->master->cxGrid3;
        QVERIFY(employees->focusRecord(k.currentRow()));
        HistoryWindow* hw = ws.w->history->showHistory(employees, "ZAPOSLENI", "ZAPID");
        QVERIFY(hw);
        QCOMPARE(hw->windowTitle(), QString("Istorija promena: Zaposleni Marko Radnik (2)"));
        // Every column inside the window, the last ("Nova vrednost") too, as far as the screen allows.
        hw->show();
        QApplication::processEvents();
        {
            QHeaderView* header = hw->grid()->tableView()->header();
            GridColumn* last = hw->grid()->column("cxGridDBIstorijaNOVA_PRIKAZ");
            // The column's left edge plus its width must not pass the visible width: an edge at
            // 900 and a width of 150 need at least 1050 pixels. A window already within 40 pixels
            // of the screen's width is excused.
            const bool inside =
                header->sectionViewportPosition(last->index()) + header->sectionSize(last->index()) <=
                hw->grid()->tableView()->viewport()->width();
            const bool screenWide = hw->width() >= hw->screen()->availableGeometry().width() - 40;
            QVERIFY2(inside || screenWide, qPrintable(QString::number(hw->width())));
        }
        DataSet* h = hw->dataSet();
        GridView* g = hw->grid();
        QTreeView* view = g->tableView();
        const QFontMetrics fm(view->font());
        // Only these columns must show their text uncut; the old and new values are not held to
        // this.
        const QStringList whole{"VREME_PROMENE", "TABELA_PRIKAZ", "KOLONA_PRIKAZ", "KORISNIK"};
        int rate = -1;
        for (int r = 0; r < h->rowCount(); ++r) {
            // The list is newest first, so the first match is the change just made and later ones
            // are ignored. The table is compared as well, since one list can mix rows of several
            // tables.
            if (rate < 0 && h->cell(r, h->indexOf("KOLONA")).toString() == "VRDNOST_SATA_OT" &&
                h->cell(r, h->indexOf("TABELA")).toString() == "ZAPOSLENI")
                rate = r; // the newest: the change just made
            const QDateTime when = h->cell(r, h->indexOf("VREME_PROMENE")).toDateTime();
            QCOMPARE(g->column("cxGridDBIstorijaVREME_PROMENE")->displayText(r),
                     when.toString("dd.MM.yyyy HH:mm:ss"));
            for (const QString& field : whole) {
                GridColumn* c = g->column("cxGridDBIstorija" + field);
                QVERIFY(c);
                // Strictly wider than the text, so a column exactly as wide as its text fails too.
                QVERIFY2(view->header()->sectionSize(c->index()) > fm.horizontalAdvance(c->displayText(r)),
                         qPrintable(field + ": " + c->displayText(r)));
            }
        }
        QVERIFY(rate >= 0);
        QCOMPARE(g->column("cxGridDBIstorijaKOLONA_PRIKAZ")->displayText(rate),
                 QString("Vrednost sata za prekovremeni rad"));
        QCOMPARE(g->column("cxGridDBIstorijaTABELA_PRIKAZ")->displayText(rate), QString("Zaposleni"));
        QCOMPARE(g->column("cxGridDBIstorijaNOVA_PRIKAZ")->displayText(rate), QString("750"));
        // The view shows the model's texts.
        const QModelIndex shown =
            view->model()->index(0, g->column("cxGridDBIstorijaKOLONA_PRIKAZ")->index());
        QCOMPARE(shown.data().toString(), g->column("cxGridDBIstorijaKOLONA_PRIKAZ")->displayText(0));
    }

    // A database made before the history: the program works, a supervisor is told once per run that
    // the history is off; the upgrade script adds it, twice over without harm, with the same triggers as
    // a database made from the schema.
    void databaseWithoutHistoryAndItsUpgrade()
    {
        // A database of the previous version (the later migrations keep the history as they found it).
        Workshop ws(test::Schema::Baseline);
        // Trigger texts saved before the drop, in the order of the list below. The comparison
        // after the upgrade walks them by position, so both lists must keep the same order.
        QStringList sources;
        for (const char* t :
             {"EVID_VREMENA_ISTORIJA", "EVID_OPERACIJA_ISTORIJA", "OPERACIJE_ISTORIJA", "ZAPOSLENI_ISTORIJA"})
            sources << ws.fx
                           .scalar(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE "
                                                  "RDB$TRIGGER_NAME = '%1'")
                                       .arg(t))
                           .toString();
        for (const char* t :
             {"EVID_VREMENA_ISTORIJA", "EVID_OPERACIJA_ISTORIJA", "OPERACIJE_ISTORIJA", "ZAPOSLENI_ISTORIJA"})
            ws.fx.exec(QStringLiteral("DROP TRIGGER %1").arg(t));
        // The later tables' history goes with it (the paid-months upgrade brings it back).
        for (const char* t :
             {"ZAPOSLENI_SATNICE_ISTORIJA", "ZAKLJUCENI_MESECI_ISTORIJA", "PRAZNICI_ISTORIJA"})
            ws.fx.exec(QStringLiteral("DROP TRIGGER %1").arg(t));
        // The procedure and the table go last: Firebird refuses to drop an object that others
        // still depend on, so the triggers had to be removed first.
        ws.fx.exec("DROP PROCEDURE ISTORIJA_ZAPISI");
        ws.fx.exec("DROP TABLE ISTORIJA_PROMENA");
        QVERIFY(!ChangeHistory::isAvailable(ws.fx.seed));

        // Opened here by hand because ws.open() clears the prompts at its end, and the message
        // shown at login is exactly what is checked next.
        ws.w = &ws.fx.open();
        ws.fx.login("ana", "a1");
        QVERIFY(ws.w->access->isLoggedIn());
        QCOMPARE(ws.fx.prompt.texts(), QStringList{HistoryRoom::historyOffText()});
        DataSet& ds = ws.dm().qryOperacije;
        QVERIFY(ds.locate("OPID", Value::fromInt(2)));
        ds.edit();
        ds.setValue("NAZIV", Value::fromText("Poliranje"));
        post(ds);
        QCOMPARE(ws.fx.scalar("SELECT NAZIV FROM OPERACIJE WHERE OPID = 2").toString(), QString("Poliranje"));
        ws.w->access->Logout(true);
        ws.fx.login("ana", "a1");
        // Nothing was cleared between the two logins, so the count still being 1 means that the
        // second login added no message.
        QCOMPARE(ws.fx.prompt.shown.size(), 1); // once per run
        ws.w->access->Logout(true);
        ws.fx.prompt.clear();

        const QString script = test::migrationScript(2);
        ws.fx.seed.executeScript(script);
        ws.fx.seed.executeScript(script);
        QVERIFY(ChangeHistory::isAvailable(ws.fx.seed));
        int i = 0;
        for (const char* t :
             {"EVID_VREMENA_ISTORIJA", "EVID_OPERACIJA_ISTORIJA", "OPERACIJE_ISTORIJA", "ZAPOSLENI_ISTORIJA"})
            QCOMPARE(ws.fx
                         .scalar(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE "
                                                "RDB$TRIGGER_NAME = '%1'")
                                     .arg(t))
                         .toString(),
                     sources[i++]);
        ws.fx.login("ana", "a1");
        QVERIFY(ws.fx.prompt.shown.isEmpty());
        QVERIFY(ds.locate("OPID", Value::fromInt(2)));
        ds.edit();
        ds.setValue("NAZIV", Value::fromText("Brusenje"));
        post(ds);
        // Reads the whole history of this operation. The rename to "Poliranje" was saved while the
        // history was off and left no row, so only the second rename is found, with "Poliranje" as
        // its old value.
        const QList<Row> rows = historyRows(ws.fx.seed, "TABELA = 'OPERACIJE' AND KLJUC = 2");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].stara, QString("Poliranje"));
        QCOMPARE(rows[0].korisnik, QString("Ana Admin"));
    }

    void displayValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Trailing zeros go, and the decimal point with them when nothing is left behind it.
        QTest::newRow("double whole") << "8.000000000000000"
                                      << "8";
        // One sixtieth is rounded to six decimals, not cut: 0.0166666... becomes 0.016667.
        QTest::newRow("double sixtieth") << "0.01666666666666667"
                                         << "0.016667";
        QTest::newRow("decimal") << "12.50"
                                 << "12.5";
        QTest::newRow("negative") << "-0.50"
                                  << "-0.5";
        QTest::newRow("integer") << "42"
                                 << "42";
        // A stored time stamp is turned into day-first order and loses its fraction of a second.
        QTest::newRow("time stamp") << "2026-12-14 09:05:00.0000"
                                    << "14.12.2026 09:05:00";
        // A number inside other text stays as it is; only a value that is a number or a time stamp
        // as a whole is reformatted.
        QTest::newRow("text") << "Secenje 1.5 mm"
                              << "Secenje 1.5 mm";
        QTest::newRow("empty") << ""
                               << "";
    }

    void displayValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Called on the class without a database or window, so these cases need no Workshop.
        QCOMPARE(ChangeHistory::displayValue(stored), shown);
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
KEL_TEST_MAIN(TestHistory)
#include "tst_history.moc"
