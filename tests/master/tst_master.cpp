// The catalogue page "Operacije (P1)" and the employees page "Korisnici (P2)" through their real grids:
// the norm check on save, the in-use checks on delete, key reuse, the password column, database errors,
// and a new employee logging in.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "kernel/PageControl.h"
#include "master/MasterRoom.h"
#include "workbench/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

// Drives the catalogue and employees grids of a real window by keys and navigator clicks, then
// checks three places against each other: the dataset in the window, the rows in the database and
// the messages caught by the test prompt. Each test builds a Master, adds its own rows, and then
// calls open(), which opens the window and logs in; grid work comes after that, because keys go to
// whichever widget has the focus. Expected keys and counts follow from the rows seeded in Master,
// so changing the seed changes what many tests must expect.
const QString normError = QStringLiteral("Norma mora biti veca od nule!");

// The window logged in as a user who keeps both the catalogue and the employees (P1 and P2).
struct Master {
    // Owns the database, the window and the recording prompt the tests use. `w` stays null until
    // open() and only points at the fixture's window.
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    // The seed fixes numbers used further down: with operations 1 to 3 the next new OPID is 4, and
    // with employee 1 alone the next ZAPID is 2. Ana has P1 and P2 but not P3.
    Master()
    {
        fx.addEmployee(1, "Ana Admin", "ana", "a1", 1, 1, 0);
        fx.addOperation(1, "Secenje", "36");
        fx.addOperation(2, "Brusenje", "12.5");
        fx.addOperation(3, "Pakovanje", "4");
    }

    // Call it once the test's own rows and triggers are in the database. The window must be active
    // before the login, since the tests type through the focus widget and an inactive window has
    // none. The prompt is cleared last, so a later look at its texts finds only what the test
    // itself caused.
    void open()
    {
        w = &fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        fx.login("ana", "a1");
        QVERIFY2(w->access->isLoggedIn(), qPrintable(fx.prompt.texts().join(" | ")));
        fx.prompt.clear();
    }

    DataModule& dm() { return w->dm(); }
    GridView* grid(const char* name) { return fx.find<GridView>(name); }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // Presses a navigator button of this grid by its object name. click() does not move the
    // keyboard focus, so a test can go on typing into the same cell afterwards; the events are
    // processed so that whatever the click posted has run before the caller checks.
    void clickNavigator(GridView* g, const char* button)
    {
        auto* b = g->findChild<QToolButton*>(QLatin1String(button));
        QVERIFY(b);
        QVERIFY(b->isEnabled());
        b->click();
        QApplication::processEvents();
    }

    // Makes the row whose `field` holds `key` the focused row of the grid.
    void focusRow(GridView* g, const char* field, qint64 key)
    {
        DataSet& ds = *g->dataSet();
        // locate() moves the dataset's current row first, and the grid is then told to focus that
        // same row. With only one of the two, typed keys and dataset checks could concern
        // different rows.
        QVERIFY(ds.locate(QLatin1String(field), Value::fromInt(key)));
        QVERIFY(g->focusRecord(ds.currentRow()));
    }

    // Makes `count` uses of one operation: a single time record 900 for employee 1, and entries 1
    // to `count` that all point at it. The keys are fixed, so a second call in one test would
    // repeat them.
    void addOperationEntries(int opid, int count)
    {
        fx.exec("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME) VALUES (900, 1, '14.12.2026 08:00')");
        for (int i = 1; i <= count; ++i)
            fx.exec(QStringLiteral("INSERT INTO EVID_OPERACIJA (EOID, OPID, KOLICINA, NORMA, EVID) "
                                   "VALUES (%1, %2, 1, 10, 900)")
                        .arg(i)
                        .arg(opid));
    }

    void addTimeRecords(int zapid, int count)
    {
        // The counter is also the day of the month: for i = 12 the row gets key 112 and the time
        // 12.11.2026 07:00. November has 30 days, so `count` must not go above 30.
        for (int i = 1; i <= count; ++i)
            fx.exec(QStringLiteral("INSERT INTO EVID_VREMENA (EVID, ZAPID, VREME, RADIO_SATI) "
                                   "VALUES (%1, %2, '%3.11.2026 07:00', 8)")
                        .arg(100 + i)
                        .arg(zapid)
                        .arg(i));
    }
};

} // namespace

// Every test makes its own Master, so no row, login or message is passed on from one test or data
// row to the next.
class TestMaster : public QObject
{
    Q_OBJECT

private slots:
    // A new catalogue row typed in the grid: name, then the norm; Enter on the last cell saves it.
    void normCheckOnSave_data()
    {
        QTest::addColumn<QString>("typed");
        // The norm expected in the database, in hundredths: 36 is 3600. A refused norm is not left
        // as typed but replaced by 1, hence 100 in each row with an error.
        QTest::addColumn<qint64>("storedCents");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << QString() << qint64(100) << true;
        QTest::newRow("zero") << "0" << qint64(100) << true;
        QTest::newRow("0.4") << "0.4" << qint64(100) << true;
        // The check looks at the norm rounded to a whole number, halves going to the even
        // neighbour. So 0.5 becomes 0 and is refused, just like 0.4.
        QTest::newRow("0.5 rounds to even 0") << "0.5" << qint64(100) << true;
        QTest::newRow("negative") << "-3" << qint64(100) << true;
        // Rounds to 1 and passes, yet 60 is stored and not 100: the rounding serves the check
        // alone and the typed value is kept.
        QTest::newRow("0.6") << "0.6" << qint64(60) << false;
        // Halves on the passing side: 1.5 and 2.5 both round to 2, and both are stored unrounded,
        // as 150 and 250.
        QTest::newRow("1.5 rounds to even 2") << "1.5" << qint64(150) << false;
        QTest::newRow("2.5 rounds to even 2") << "2.5" << qint64(250) << false;
        QTest::newRow("whole") << "36" << qint64(3600) << false;
    }
    void normCheckOnSave()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, storedCents);
        QFETCH(bool, error);
        Master m;
        m.open();
        // Puts the focus inside the grid, which the Insert key below relies on.
        GridView* g = m.fx.enterGrid("tsOperacije", "cxGrid2");
        DataSet& ops = m.dm().qryOperacije;

        test::pressInFocus(Qt::Key_Insert);
        QCOMPARE(ops.state(), DataSet::State::Insert);
        // The key is given as soon as the row is inserted, before any save: the largest seeded
        // OPID is 3, so the new one is 4.
        QCOMPARE(ops.value("OPID").toInt(), 4);
        // A new row starts on the key column, which cannot be edited, so the first Enter only
        // moves on to the name.
        QCOMPARE(g->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieOPID"));
        test::pressInFocus(Qt::Key_Return); // to the name
        test::typeIntoFocus("Farbanje");
        test::pressInFocus(Qt::Key_Return); // to the norm
        QCOMPARE(g->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieNORMA"));
        // For the "empty" row nothing is typed, so the norm cell is passed by Enter untouched and
        // the save has to deal with a missing norm.
        if (!typed.isEmpty()) test::typeIntoFocus(typed);
        test::pressInFocus(Qt::Key_Return); // last cell of the last row: saved
        QApplication::processEvents();

        // A refused norm does not stop the save. The error is shown, the norm becomes 1 and the
        // row is posted, so the dataset is back in Browse in both cases.
        QCOMPARE(ops.state(), DataSet::State::Browse);
        QCOMPARE(m.fx.prompt.texts(), error ? QStringList{normError} : QStringList{});
        if (error) QCOMPARE(m.fx.prompt.shown.first().icon, PromptIcon::Error);
        QCOMPARE(m.fx.scalar("select norma from operacije where opid = 4").toDecimal(2).units, storedCents);
        QCOMPARE(m.fx.scalar("select naziv from operacije where opid = 4").toString(),
                 QStringLiteral("Farbanje"));
        // The corrected norm must also be in the dataset, or the grid would go on showing the
        // refused one beside a database that holds 1.
        QCOMPARE(ops.value("NORMA").toDecimal(2).units, storedCents);
    }

    // An edited norm passes the same check.
    void normCheckOnEdit()
    {
        Master m;
        m.open();
        GridView* g = m.fx.enterGrid("tsOperacije", "cxGrid2");
        // Row 2 of 3 is chosen so that there is a next row for Enter to move to; leaving the row
        // is what saves it.
        m.focusRow(g, "OPID", 2);
        g->focusColumn(g->column("cxGridDBOperacjieNORMA"));
        test::typeIntoFocus("0.2");
        test::pressInFocus(
            Qt::Key_Return); // the last cell: Enter moves to the next row, which saves this one
        QCOMPARE(m.dm().qryOperacije.state(), DataSet::State::Browse);
        QCOMPARE(m.fx.prompt.texts(), QStringList{normError});
        // The old norm was 12.5. The typed 0.2 rounds to 0, so neither value survives and 1.00 is
        // stored.
        QCOMPARE(m.fx.scalar("select norma from operacije where opid = 2").toDecimal(2).units, qint64(100));
    }

    // Deleting from the navigator: refused with the count while the row is in use, otherwise deleted.
    void deleteChecksUse_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("uses");
        // An empty message means the delete must go through; otherwise it is the whole warning,
        // with the number of uses in it.
        QTest::addColumn<QString>("message");
        QTest::newRow("operation in 5 entries")
            << "cxGrid2"
            << "OPID" << 2 << 5
            << QStringLiteral("Ova operacija je evidentirana 5 puta.\r\nBrisanje nije dozvoljeno!");
        // The count goes into a fixed sentence, so a single use also reads "1 puta".
        QTest::newRow("operation in 1 entry")
            << "cxGrid2"
            << "OPID" << 1 << 1
            << QStringLiteral("Ova operacija je evidentirana 1 puta.\r\nBrisanje nije dozvoljeno!");
        QTest::newRow("unused operation") << "cxGrid2"
                                          << "OPID" << 2 << 0 << QString();
        QTest::newRow("employee with 12 time records")
            << "cxGrid3"
            << "ZAPID" << 7 << 12
            << QStringLiteral("Ovaj korisnik je evidentiran 12 puta.\r\nBrisanje nije dozvoljeno!");
        QTest::newRow("employee without time records") << "cxGrid3"
                                                       << "ZAPID" << 7 << 0 << QString();
    }
    void deleteChecksUse()
    {
        QFETCH(QString, gridName);
        QFETCH(QString, keyField);
        QFETCH(int, key);
        QFETCH(int, uses);
        QFETCH(QString, message);
        Master m;
        // The grid decides everything else here: the table, the page to enter and which kind of
        // use is created. Any grid other than cxGrid2 is taken as the employees.
        const bool operations = gridName == QLatin1String("cxGrid2");
        const QString table = operations ? QStringLiteral("operacije") : QStringLiteral("zaposleni");
        // Someone other than Ana is needed, since she is the one logged in. The row must exist
        // before its time records and before the window opens.
        if (!operations) m.fx.addEmployee(7, "Vera Vrabac", "vera", "v1");
        if (uses > 0) {
            if (operations)
                m.addOperationEntries(key, uses);
            else
                m.addTimeRecords(key, uses);
        }
        m.open();
        GridView* g = m.fx.enterGrid(operations ? "tsOperacije" : "tsKorisnici", qPrintable(gridName));
        DataSet& ds = *g->dataSet();
        const int rowsBefore = ds.rowCount();
        m.focusRow(g, qPrintable(keyField), key);

        m.clickNavigator(g, "navDelete");

        // Asks for the one row by its key, so the answer is 1 or 0 and does not depend on how many
        // rows the table has.
        const QString countSql =
            QStringLiteral("select count(*) from %1 where %2 = %3").arg(table, keyField).arg(key);
        if (message.isEmpty()) {
            QVERIFY2(m.fx.prompt.shown.isEmpty(), qPrintable(m.fx.prompt.texts().join(" | "))); // no question
            QCOMPARE(ds.rowCount(), rowsBefore - 1);
            QCOMPARE(m.fx.scalar(countSql).toInt(), 0);
            // The row must be gone from the dataset as well as from the table, not merely hidden
            // in the grid.
            QVERIFY(!ds.locate(keyField, Value::fromInt(key)));
        } else {
            QCOMPARE(m.fx.prompt.texts(), QStringList{message});
            QCOMPARE(m.fx.prompt.shown.first().icon, PromptIcon::Warning);
            QCOMPARE(ds.rowCount(), rowsBefore);
            QCOMPARE(m.fx.scalar(countSql).toInt(), 1);
            QCOMPARE(ds.state(), DataSet::State::Browse);
            // After a refusal the grid's focus and the dataset's current row must still agree on
            // the row the user tried to delete, or the next command would hit another one.
            QCOMPARE(g->focusedRecord(), ds.currentRow());
            QCOMPARE(ds.value(keyField).toInt(), qint64(key));
        }
    }

    // After the row with the largest key is deleted, the next new row gets that key again.
    void keyReusedAfterDeletingLargest_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("keyField");
        QTest::newRow("catalogue") << "cxGrid2"
                                   << "OPID";
        QTest::newRow("employees") << "cxGrid3"
                                   << "ZAPID";
    }
    void keyReusedAfterDeletingLargest()
    {
        QFETCH(QString, gridName);
        QFETCH(QString, keyField);
        Master m;
        // Together with Ana this makes employees 1 to 3, matching the seeded operations 1 to 3.
        // Key 3 is then the largest in both tables and one test body serves both grids.
        m.fx.addEmployee(2, "Bojan Bojic", "bojan", "b1");
        m.fx.addEmployee(3, "Ceca Cecic", "ceca", "c1");
        m.open();
        const bool operations = gridName == QLatin1String("cxGrid2");
        GridView* g = m.fx.enterGrid(operations ? "tsOperacije" : "tsKorisnici", qPrintable(gridName));
        DataSet& ds = *g->dataSet();
        m.focusRow(g, qPrintable(keyField), 3);
        m.clickNavigator(g, "navDelete");
        QVERIFY(!ds.locate(keyField, Value::fromInt(3)));

        m.clickNavigator(g, "navInsert");
        QCOMPARE(ds.state(), DataSet::State::Insert);
        // A new key is the largest one left plus one: after 3 is deleted the largest is 2, so 3
        // comes back. It is read while the row is still unsaved.
        QCOMPARE(ds.value(keyField).toInt(), 3);
        // Only the proposed key matters, so the row is dropped without being written.
        m.clickNavigator(g, "navCancel");
    }

    // A new employee starts without flags, with zero rates and no fixed part; saved with a login name and a
    // password, it can log in and sees only the login page and "Evidencija".
    void newEmployeeLogsIn()
    {
        Master m;
        m.open();
        GridView* g = m.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = m.dm().qryKorisnici;

        test::pressInFocus(Qt::Key_Insert);
        QCOMPARE(emp.state(), DataSet::State::Insert);
        // Unlike the catalogue, this grid has no key column, so a new row starts directly on the
        // name.
        QCOMPARE(g->focusedColumn()->objectName(), QStringLiteral("cxGridDBTableView4NAZIV"));
        test::typeIntoFocus("Nikola Novi");
        test::pressInFocus(Qt::Key_Return);
        test::typeIntoFocus("nikola");
        test::pressInFocus(Qt::Key_Return);
        QCOMPARE(g->focusedColumn()->objectName(), QStringLiteral("cxGridDBTableView4USERPASS"));
        test::typeIntoFocus("tajna7");
        test::pressInFocus(Qt::Key_Return);
        // Enter through the flags, the comment, the fixed part and the six rates; the last Enter saves.
        for (int i = 0; i < 11 && emp.isEditing(); ++i)
            test::pressInFocus(Qt::Key_Return);
        // The 11 in the loop above is the number of columns after the password: three flags, the
        // comment, the fixed part and six rates. With more columns than that the row would still
        // be in Insert here.
        QCOMPARE(emp.state(), DataSet::State::Browse);
        QVERIFY2(m.fx.prompt.shown.isEmpty(), qPrintable(m.fx.prompt.texts().join(" | ")));

        const QString where = QStringLiteral(" from zaposleni where username = 'nikola'");
        QCOMPARE(m.fx.scalar("select zapid" + where).toInt(), 2);
        QCOMPARE(m.fx.scalar("select naziv" + where).toString(), QStringLiteral("Nikola Novi"));
        QCOMPARE(m.fx.scalar("select p1 + p2 + p3" + where).toInt(), 0);
        QCOMPARE(m.fx.scalar("select vrednost_sata + vrdnost_sata_ot + vrdnost_sata_god + vrdnost_sata_bol + "
                             "vrdnost_sata_ods + vrdnost_sata_pr" +
                             where)
                     .toDecimal(2)
                     .units,
                 qint64(0));
        // No fixed part is null, not zero, while the rates are set to zero.
        QVERIFY(m.fx.scalar("select fiksni_deo" + where).isNull());
        // The password is kept in its own table, tied to the employee by ZAPID, although the grid
        // shows it as a column of the employee. The join also proves that it was saved under the
        // new row's key.
        const QString stored =
            m.fx.scalar(
                    "select l.lozinka from zaposleni z join zaposleni_lozinke l on l.zapid = z.zapid where "
                    "z.username = 'nikola'")
                .toString();
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(QStringLiteral("tajna7"), stored));

        // Ana must be logged out first, and that is checked, so that the logged-in state seen next
        // can only come from the new employee.
        m.fx.find<QAbstractButton>("btnLogOut")->click();
        QApplication::processEvents();
        QVERIFY(!m.w->access->isLoggedIn());
        m.fx.login("nikola", "tajna7");
        QVERIFY2(m.w->access->isLoggedIn(), qPrintable(m.fx.prompt.texts().join(" | ")));
        QTabWidget* pc = m.w->pcEvidencija;
        QStringList tabs;
        for (int i = 0; i < pc->count(); ++i)
            if (pc->isTabVisible(i)) tabs << pc->widget(i)->objectName();
        // The catalogue and employees pages need P1 and P2, which the new employee lacks, so their
        // tabs are hidden.
        QCOMPARE(tabs, (QStringList{"tsPrijavaOdjava", "tsEvidencija"}));
    }

    // The password column shows mask characters only, its editor starts empty, typing stores the hash of
    // the new password, and an emptied password is stored as null.
    void passwordColumn()
    {
        Master m;
        m.fx.addEmployee(5, "Stari Zapis", "stari", "plain-secret"); // a row kept as typed
        m.open();
        GridView* g = m.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = m.dm().qryKorisnici;
        GridColumn* pass = g->column("cxGridDBTableView4USERPASS");
        QCOMPARE(pass->editor(), EditorKind::Password);

        QAbstractItemModel* model = g->tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString shown = model->index(row, pass->index()).data(Qt::DisplayRole).toString();
            // The model's rows follow the order on screen, the dataset's cells its own order;
            // recordsInViewOrder() translates one into the other, so each mask is compared with
            // its own stored text.
            const QString stored =
                emp.cell(g->recordsInViewOrder()[size_t(row)], pass->fieldIndex()).toString();
            // An empty text is contained in every string, so the last check in this loop means
            // something only when there is a stored password.
            QVERIFY(!stored.isEmpty());
            // Compares with as many stars as are shown, so the text must be stars throughout but
            // its length is left open.
            QCOMPARE(shown, QString(shown.size(), QLatin1Char('*')));
            QVERIFY(!shown.contains(stored));
        }

        m.focusRow(g, "ZAPID", 5);
        g->focusColumn(pass);
        // The first character alone opens the editor, which gives a chance to look inside it
        // before the rest of "nova" is typed.
        test::typeIntoFocus("n");
        auto* editor = qobject_cast<QLineEdit*>(Master::focused());
        QVERIFY(editor);
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        QCOMPARE(editor->text(), QStringLiteral("n")); // the stored text never reached the editor
        test::typeIntoFocus("ova");
        test::pressInFocus(Qt::Key_Return);
        // The password is not the last column, so Enter only leaves the cell and the row has to be
        // posted explicitly.
        m.clickNavigator(g, "navPost");
        const QString stored =
            m.fx.scalar("select lozinka from zaposleni_lozinke where zapid = 5").toString();
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(QStringLiteral("nova"), stored));
        // The old plain password must stop working; the new hash replaces it.
        QVERIFY(!verifyPassword(QStringLiteral("plain-secret"), stored));
        // The hash names its method in its text, so finding that name in the cell would mean the
        // stored value is being displayed.
        QVERIFY(!pass->displayText(emp.currentRow()).contains(QLatin1String("pbkdf2")));

        // Typing and deleting the text leaves an empty password: stored as null.
        g->focusColumn(pass);
        // Typing and then deleting a character opens the editor and leaves it empty, which is an
        // edit. Passing the cell with Enter alone would not show that emptying it clears the
        // password.
        test::typeIntoFocus("x");
        test::pressInFocus(Qt::Key_Backspace);
        test::pressInFocus(Qt::Key_Return);
        m.clickNavigator(g, "navPost");
        QVERIFY(m.fx.scalar("select lozinka from zaposleni_lozinke where zapid = 5").isNull());
        QVERIFY(pass->displayText(emp.currentRow()).isEmpty());
    }

    // Check boxes store 1 when ticked and 0 when unticked.
    void flagCheckBoxes()
    {
        Master m;
        m.fx.addEmployee(5, "Zoran Zec", "zoran", "z1");
        m.open();
        GridView* g = m.fx.enterGrid("tsKorisnici", "cxGrid3");
        m.focusRow(g, "ZAPID", 5);
        g->focusColumn(g->column("cxGridDBTableView4P2"));
        // Space ticks the box in the focused cell directly; no text is typed.
        test::pressInFocus(Qt::Key_Space);
        m.clickNavigator(g, "navPost");
        QCOMPARE(m.fx.scalar("select p2 from zaposleni where zapid = 5").toInt(), 1);
        // Relies on the focus still being in the P2 cell after the save, so the same key now
        // unticks it.
        test::pressInFocus(Qt::Key_Space);
        m.clickNavigator(g, "navPost");
        QCOMPARE(m.fx.scalar("select p2 from zaposleni where zapid = 5").toInt(), 0);
        // The neighbouring flags must not have been touched by either save.
        QCOMPARE(m.fx.scalar("select p1 + p3 from zaposleni where zapid = 5").toInt(), 0);
    }

    // A login name another employee already has: "Korisnicko ime <name> vec postoji!", the row stays in edit
    // with what was typed and nothing is written; after correcting it the save goes through. The same when
    // another workstation saves the name between the check and the write (the engine refuses it then).
    void repeatedLoginName_data()
    {
        QTest::addColumn<int>("zapid"); // 0: a new row
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("savedMeanwhile"); // by another workstation, just before the write
        QTest::addColumn<QString>("message");
        const QString taken = QStringLiteral("Korisnicko ime %1 vec postoji!");
        const QString user = QStringLiteral("USERNAME");
        // The name is Ana's own, seeded in Master.
        QTest::newRow("new row, name taken") << 0 << user << "ana" << QString() << taken.arg("ana");
        QTest::newRow("edited row takes another's name")
            << 7 << user << "ana" << QString() << taken.arg("ana");
        // Changes only the comment, so the login name "vera" is still found in the table, in this
        // very row. The check must not take that as a repeat.
        QTest::newRow("edited row keeps its own name") << 7 << "KOMENTAR"
                                                       << "nova napomena" << QString() << QString();
        // Login names are compared with case, so "Ana" is accepted beside "ana".
        QTest::newRow("other case is another name") << 0 << user << "Ana" << QString() << QString();
        QTest::newRow("name free") << 0 << user << "mira" << QString() << QString();
        // The name is free when the check runs and taken when the row is written, so the message
        // must come from handling the engine's refusal.
        QTest::newRow("new row, name saved meanwhile") << 0 << user << "mira"
                                                       << "mira" << taken.arg("mira");
        QTest::newRow("edited row, name saved meanwhile") << 7 << user << "mira"
                                                          << "mira" << taken.arg("mira");
    }
    void repeatedLoginName()
    {
        QFETCH(int, zapid);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, savedMeanwhile);
        QFETCH(QString, message);
        Master m;
        m.fx.addEmployee(7, "Vera Vrabac", "vera", "v1");
        m.open();
        GridView* g = m.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = m.dm().qryKorisnici;
        // The owner's rules, with another workstation saving the name right after the checks.
        struct SavedMeanwhile : DataSetRules {
            Employees& owner;
            std::function<void()> meanwhile;
            SavedMeanwhile(Employees& o, std::function<void()> f) : owner(o), meanwhile(std::move(f)) {}
            void newRecord(DataSet& ds) override { owner.newRecord(ds); }
            void beforePost(DataSet& ds) override
            {
                // The order is the point: the owner's check runs first and finds the name free,
                // and only then is the other row inserted. The other way round the check itself
                // would catch the name and the engine's refusal would never be reached.
                owner.beforePost(ds);
                meanwhile();
            }
            // Passed on to the real owner, which has to turn the engine's error into the same
            // message as the check gives.
            void postError(DataSet& ds, const DbError& e) override { owner.postError(ds, e); }
        };
        // The dataset is handed a bare pointer to this object, so it must live through the post
        // and be replaced before the test ends.
        std::unique_ptr<SavedMeanwhile> wrapped;
        if (!savedMeanwhile.isEmpty()) {
            // Key 50 keeps clear of the row being typed, which gets 8, one more than Vera's 7. The
            // engine can then refuse only the repeated name, not the key.
            wrapped = std::make_unique<SavedMeanwhile>(m.w->master->employees(), [&m, savedMeanwhile] {
                m.fx.exec(QStringLiteral("insert into zaposleni (zapid, naziv, username) values (50, 'Druga "
                                         "stanica', '%1')")
                              .arg(savedMeanwhile));
            });
            emp.setRules(wrapped.get());
        }
        // Two rows at this point, Ana and Vera. After a refused save there must still be two, or
        // three when the other workstation has added its own.
        const int before = int(m.fx.scalar("select count(*) from zaposleni").toInt());
        if (zapid == 0) {
            test::pressInFocus(Qt::Key_Insert);
            test::typeIntoFocus("Nova Osoba");
            test::pressInFocus(Qt::Key_Return);
        } else {
            m.focusRow(g, "ZAPID", zapid);
            g->focusColumn(g->column("cxGridDBTableView4" + field)); // typing replaces the cell's text
        }
        test::typeIntoFocus(typed);
        test::pressInFocus(Qt::Key_Return);
        // Read before the save, so that the row can be looked up by its key whatever the save
        // does.
        const qint64 rowKey = emp.value("ZAPID").toInt();
        m.clickNavigator(g, "navPost");
        // Puts the real rules back before the corrected save. Otherwise the other workstation's
        // insert would run again with the same key 50, and the dataset would be left pointing at
        // an object that dies with this test.
        emp.setRules(&m.w->master->employees());

        // The key is part of the condition because the typed name may already be in the table
        // under another employee: "ana" exists in row 1, and that row must not be counted.
        const QString stored = QStringLiteral("select count(*) from zaposleni where %1 = '%2' and zapid = %3")
                                   .arg(field, typed)
                                   .arg(rowKey);
        if (message.isEmpty()) {
            QVERIFY2(m.fx.prompt.shown.isEmpty(), qPrintable(m.fx.prompt.texts().join(" | ")));
            QCOMPARE(emp.state(), DataSet::State::Browse);
            QCOMPARE(m.fx.scalar(stored).toInt(), 1);
            return;
        }
        QCOMPARE(m.fx.prompt.texts(), QStringList{message});
        QCOMPARE(m.fx.prompt.shown.first().icon, PromptIcon::Error);
        // The row must stay open in the state it had, since a new row still has to be inserted and
        // an old one updated when it is saved again.
        QCOMPARE(emp.state(), zapid == 0 ? DataSet::State::Insert : DataSet::State::Edit);
        QCOMPARE(emp.value("USERNAME").toString(), typed);
        QCOMPARE(m.fx.scalar(stored).toInt(), 0);
        QCOMPARE(m.fx.scalar("select count(*) from zaposleni").toInt(),
                 before + (savedMeanwhile.isEmpty() ? 0 : 1));

        // Corrected, the same row is saved.
        m.fx.prompt.clear();
        g->focusColumn(g->column("cxGridDBTableView4USERNAME"));
        // The correction adds a 2, so "ana" becomes "ana2" and "mira" becomes "mira2", names
        // nobody has yet.
        test::typeIntoFocus(typed + "2");
        test::pressInFocus(Qt::Key_Return);
        m.clickNavigator(g, "navPost");
        QVERIFY2(m.fx.prompt.shown.isEmpty(), qPrintable(m.fx.prompt.texts().join(" | ")));
        QCOMPARE(emp.state(), DataSet::State::Browse);
        QCOMPARE(
            m.fx.scalar(
                    QStringLiteral("select count(*) from zaposleni where username = '%1'").arg(typed + "2"))
                .toInt(),
            1);
    }

    // A delete the database refuses (here a trigger of the installation): its message, and the row stays.
    void databaseErrorOnDeleteKeepsRow()
    {
        Master m;
        // The exception has to exist before the trigger that raises it can be created.
        m.fx.exec("CREATE EXCEPTION E_KEEP 'Ne brisati iz kataloga'");
        m.fx.exec("CREATE TRIGGER T_KEEP FOR OPERACIJE BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END");
        m.open();
        GridView* g = m.fx.enterGrid("tsOperacije", "cxGrid2");
        DataSet& ops = m.dm().qryOperacije;
        // Operation 3 has no entries, so the in-use check lets it pass and the delete really
        // reaches the database, where the trigger refuses it.
        m.focusRow(g, "OPID", 3);
        m.clickNavigator(g, "navDelete");
        QCOMPARE(m.fx.prompt.shown.size(), 1);
        QCOMPARE(m.fx.prompt.shown.first().icon, PromptIcon::Error);
        // Only a part is compared, since the engine may put its own words around the trigger's
        // text.
        QVERIFY2(m.fx.prompt.lastText().contains(QLatin1String("Ne brisati iz kataloga")),
                 qPrintable(m.fx.prompt.lastText()));
        // The dataset must not drop the row before the database has agreed, or the grid would miss
        // a row that still exists.
        QCOMPARE(ops.rowCount(), 3);
        QVERIFY(ops.locate("OPID", Value::fromInt(3)));
        QCOMPARE(m.fx.scalar("select count(*) from operacije").toInt(), 3);
    }

    // Entering either grid runs the shared enter handler: the active grid goes back to the overview.
    void enteringGridKeepsOverviewActive_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("gridName");
        QTest::newRow("catalogue") << "tsOperacije"
                                   << "cxGrid2";
        QTest::newRow("employees") << "tsKorisnici"
                                   << "cxGrid3";
    }
    void enteringGridKeepsOverviewActive()
    {
        QFETCH(QString, page);
        QFETCH(QString, gridName);
        Master m;
        m.open();
        m.w->ActiveSource = &m.dm().qryOperacije; // as if something had moved it
        // Both values are set to something other than what is expected below, so the test passes
        // only if entering the grid really sets them.
        m.w->ActiveGrid = nullptr;
        m.fx.enterGrid(qPrintable(page), qPrintable(gridName));
        QCOMPARE(m.w->ActiveSource, &m.dm().TableDataSet);
        QCOMPARE(m.w->ActiveGrid, m.w->cxGrid);
    }

    // The grids as they are laid out: columns, widths, editors and view settings.
    void gridLayout()
    {
        Master m;
        m.open();
        GridView* ops = m.grid("cxGrid2");
        QCOMPARE(ops->viewName(), QStringLiteral("cxGridDBOperacjie"));
        QCOMPARE(ops->dataSet(), &m.dm().qryOperacije);
        QStringList names;
        for (GridColumn* c : ops->visibleColumnsInOrder())
            names << c->objectName();
        QCOMPARE(names,
                 (QStringList{"cxGridDBOperacjieOPID", "cxGridDBOperacjieNAZIV", "cxGridDBOperacjieNORMA"}));
        QVERIFY(!ops->column("cxGridDBOperacjieOPID")->isEditable());
        QCOMPARE(ops->column("cxGridDBOperacjieNAZIV")->designWidth(), 315);
        QCOMPARE(ops->column("cxGridDBOperacjieNORMA")->caption(), QStringLiteral("Norma (sek)"));

        GridView* emp = m.grid("cxGrid3");
        QCOMPARE(emp->viewName(), QStringLiteral("cxGridDBTableView4"));
        QCOMPARE(emp->dataSet(), &m.dm().qryKorisnici);
        // Each name serves twice: it gives the column's place in the order and, after the view's
        // name, its object name. The widths below are matched by position, so a new column needs
        // an entry in both lists.
        const QStringList fields{"NAZIV",
                                 "USERNAME",
                                 "USERPASS",
                                 "P1",
                                 "P2",
                                 "P3",
                                 "KOMENTAR",
                                 "FIKSNI_DEO",
                                 "VREDNOST_SATA",
                                 "VRDNOST_SATA_OT",
                                 "VRDNOST_SATA_GOD",
                                 "VRDNOST_SATA_BOL",
                                 "VRDNOST_SATA_ODS",
                                 "VRDNOST_SATA_PR"};
        const QList<int> widths{93, 50, 47, 20, 20, 20, 100, 0, 46, 50, 50, 50, 50, 50};
        const QList<GridColumn*> cols = emp->visibleColumnsInOrder();
        // Must come before the loop, which indexes both lists by the number of columns found.
        QCOMPARE(cols.size(), fields.size());
        for (int i = 0; i < cols.size(); ++i) {
            QCOMPARE(cols[i]->objectName(), QStringLiteral("cxGridDBTableView4") + fields[i]);
            // A width of 0, as for FIKSNI_DEO, still belongs to a visible column that Enter stops
            // at; it does not mean hidden.
            QCOMPARE(cols[i]->designWidth(), widths[i]);
        }
        QCOMPARE(emp->column("cxGridDBTableView4P1")->editor(), EditorKind::CheckBox);
        QCOMPARE(emp->column("cxGridDBTableView4VREDNOST_SATA")->editor(), EditorKind::Number);
        QCOMPARE(emp->column("cxGridDBTableView4FIKSNI_DEO")->editor(), EditorKind::Number);

        for (GridView* g : {ops, emp}) {
            QVERIFY(g->editing() && g->inserting() && g->appending() && g->deleting() && g->confirmDelete());
            QVERIFY(g->navigatorVisible() && g->rowIndicatorVisible());
            QVERIFY(!g->groupByBoxVisible() && !g->footerVisible());
            QVERIFY(g->evenOddStyles());
        }
    }
};

KEL_TEST_MAIN(TestMaster)
#include "tst_master.moc"
