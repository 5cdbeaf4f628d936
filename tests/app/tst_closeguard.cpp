// The pending-edit guard over every grid that edits: at close, at a logout by hand and at a page change the
// unsaved row is offered for saving; Cancel (or a save that fails) keeps the row in edit and stays. A new
// row nobody typed into is dropped, never saved.
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "kernel/PageControl.h"
#include "workbench/GridView.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

const QString kQuestion = "Snimiti unete promene?";

struct Window {
    WindowFixture fx;
    TfrmKelmora* w = nullptr;

    Window()
    {
        // Keeps the catalogue and the employees and sees everyone's day (P1, P2, P3).
        fx.addEmployee(1, "Ana Admin", "ana", "a1", 1, 1, 1);
        fx.addOperation(1, "Secenje", "36");
        fx.addOperation(2, "Brusenje", "12");
        fx.exec("insert into evid_vremena (evid, zapid, vreme, radio_sati, radio_minuta, redovni_sati, "
                "prekovremeni_sati, dodatni_sati, sati_god, sati_bol, sati_ods, zaradjeni_sati, sati_pr, "
                "fiksni_deo) "
                "values (1, 1, '14.12.2026 07:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
        w = &fx.open();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
        fx.login("ana", "a1");
        fx.prompt.clear();
    }

};

} // namespace

class TestCloseGuard : public QObject
{
    Q_OBJECT

private slots:
    void everyGridAtEveryExit_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // select of the edited value
        QTest::addColumn<QString>("exit");   // close, logout, page
        QTest::addColumn<int>("answer");     // PromptAnswer

        struct Grid {
            const char *page, *grid, *column, *typed, *stored;
        };
        const Grid grids[] = {
            {"tsKorisnici", "cxGrid3", "cxGridDBTableView4NAZIV", "Nova",
             "select naziv from zaposleni where zapid = 1"},
            {"tsOperacije", "cxGrid2", "cxGridDBOperacjieNAZIV", "Nova",
             "select naziv from operacije where opid = 1"},
            {"tsEvidencija", "cxGridVreme", "cxGridDBEvidVremenaRADIO_SATI", "9",
             "select radio_sati from evid_vremena where evid = 1"},
        };
        const struct {
            const char* name;
            PromptAnswer answer;
        } answers[] = {
            {"yes", PromptAnswer::Yes}, {"no", PromptAnswer::No}, {"cancel", PromptAnswer::Cancel}};
        for (const Grid& g : grids)
            for (const char* exit : {"close", "logout", "page"})
                for (const auto& a : answers)
                    QTest::addRow("%s %s %s", g.grid, exit, a.name)
                        << g.page << g.grid << g.column << g.typed << g.stored << exit << int(a.answer);
    }
    void everyGridAtEveryExit()
    {
        QFETCH(QString, page);
        QFETCH(QString, grid);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, exit);
        QFETCH(int, answer);
        Window t;
        const QString before = t.fx.scalar(stored).toString();
        GridView* g = t.fx.enterGrid(qPrintable(page), qPrintable(grid));
        DataSet& ds = *g->dataSet();
        const QString key = stored.section(' ', -3, -3).toUpper(); // the key column of the where clause
        QVERIFY(ds.locate(key, Value::fromInt(1)));
        QVERIFY(g->focusRecord(ds.currentRow()));
        g->focusColumn(g->column(column));
        test::typeIntoFocus(typed); // the text is still in the cell editor

        t.fx.prompt.answers.enqueue(PromptAnswer(answer));
        bool left = false;
        if (exit == "close") {
            left = t.w->close();
        } else if (exit == "logout") {
            QTest::mouseClick(t.fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
            left = !t.w->access->isLoggedIn();
        } else {
            t.w->pcEvidencija->setCurrentWidget(t.w->tsIzvestaj);
            left = t.w->pcEvidencija->currentWidget() == t.w->tsIzvestaj;
        }
        QApplication::processEvents();
        QCOMPARE(t.fx.prompt.texts(), QStringList{kQuestion});
        QCOMPARE(t.fx.prompt.shown[0].buttons, int(ButtonYes | ButtonNo | ButtonCancel));
        const QString now = t.fx.scalar(stored).toString();
        if (PromptAnswer(answer) == PromptAnswer::Yes) {
            QVERIFY(left);
            QCOMPARE(now, typed);
        } else if (PromptAnswer(answer) == PromptAnswer::No) {
            QVERIFY(left);
            QCOMPARE(now, before);
        } else {
            QVERIFY(!left);
            QCOMPARE(now, before);
            QVERIFY(ds.isEditing());
            QCOMPARE(ds.value(g->column(column)->fieldName()).toString(), typed);
            if (exit == "page")
                QCOMPARE(t.w->pcEvidencija->currentWidget(), t.fx.find<QWidget>(qPrintable(page)));
        }
        if (t.w->isVisible()) {
            t.fx.prompt.clear();
            t.fx.prompt.answers.enqueue(PromptAnswer::No);
            QVERIFY(t.w->close());
        }
    }

    // A save the database refuses at close: its message, the row stays in edit and the window open.
    void failedSaveKeepsWindowOpen()
    {
        Window t;
        t.fx.addEmployee(2, "Bora", "bora", "b");
        GridView* g = t.fx.enterGrid("tsKorisnici", "cxGrid3");
        DataSet& emp = *g->dataSet();
        QVERIFY(emp.locate("ZAPID", Value::fromInt(1)));
        QVERIFY(g->focusRecord(emp.currentRow()));
        g->focusColumn(g->column("cxGridDBTableView4USERNAME"));
        test::typeIntoFocus("bora");
        t.fx.prompt.answers.enqueue(PromptAnswer::Yes);
        QVERIFY(!t.w->close());
        QCOMPARE(t.fx.prompt.shown.size(), 2);
        QCOMPARE(t.fx.prompt.shown[1].icon, PromptIcon::Error);
        QVERIFY(emp.isEditing());
        QCOMPARE(t.fx.scalar("select username from zaposleni where zapid = 1").toString(), QString("ana"));
        t.fx.prompt.clear();
        t.fx.prompt.answers.enqueue(PromptAnswer::No);
        QVERIFY(t.w->close());
    }

    // Down on the last catalogue row adds a row; Up leaves it untouched: it is dropped, and so is one
    // left pending at close, without a question.
    void untouchedNewRowIsDropped()
    {
        Window t;
        GridView* g = t.fx.enterGrid("tsOperacije", "cxGrid2");
        DataSet& ops = *g->dataSet();
        QVERIFY(g->focusRecord(ops.rowCount() - 1));
        test::pressInFocus(Qt::Key_Down);
        QCOMPARE(ops.state(), DataSet::State::Insert);
        test::pressInFocus(Qt::Key_Up);
        QApplication::processEvents();
        QCOMPARE(ops.state(), DataSet::State::Browse);
        QCOMPARE(ops.rowCount(), 2);
        QCOMPARE(t.fx.scalar("select count(*) from operacije").toInt(), 2);
        QVERIFY(t.fx.prompt.shown.isEmpty());

        QVERIFY(g->focusRecord(ops.rowCount() - 1));
        test::pressInFocus(Qt::Key_Down);
        QCOMPARE(ops.state(), DataSet::State::Insert);
        QVERIFY(t.w->close());
        QVERIFY(t.fx.prompt.shown.isEmpty());
        QCOMPARE(t.fx.scalar("select count(*) from operacije").toInt(), 2);
    }

    // The idle logout drops a pending row without asking: nothing is saved for the next person.
    void idleLogoutDropsPendingRow()
    {
        Window t;
        GridView* g = t.fx.enterGrid("tsOperacije", "cxGrid2");
        QVERIFY(g->dataSet()->locate("OPID", Value::fromInt(1)));
        QVERIFY(g->focusRecord(g->dataSet()->currentRow()));
        g->focusColumn(g->column("cxGridDBOperacjieNAZIV"));
        test::typeIntoFocus("Nova");
        t.w->access->Logout(true);
        QVERIFY(!t.w->access->isLoggedIn());
        QVERIFY(t.fx.prompt.shown.isEmpty());
        QCOMPARE(t.fx.scalar("select naziv from operacije where opid = 1").toString(), QString("Secenje"));
    }

    // Entering the overview grid runs the shared enter handler: the active grid is the overview again.
    void enteringOverviewGrid()
    {
        Window t;
        t.w->ActiveSource = &t.w->dm().qryOperacije;
        t.w->ActiveGrid = nullptr;
        auto* overview = t.fx.find<GridView>("cxGrid");
        overview->tableView()->setFocus();
        QApplication::processEvents();
        QCOMPARE(t.w->ActiveSource, &t.w->dm().TableDataSet);
        QCOMPARE(t.w->ActiveGrid, t.w->cxGrid);
    }
};

KEL_TEST_MAIN(TestCloseGuard)
#include "tst_closeguard.moc"
