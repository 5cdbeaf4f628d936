// The supervisor's commands on the overview grid, through the real window on a real database: the row
// counter, the selection counter with its menu, deleting rows (what is deleted is checked in the
// database), the date grouping menu and the quick search.
#include "WindowFixture.h"
#include "app/TfrmKelmora.h"
#include "workbench/GridView.h"
#include "workbench/WorkbenchRoom.h"
#include "workbench/core/GridColumn.h"
#include "workbench/core/GridModel.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using namespace kel;
using test::ShownBox;
using test::WindowFixture;

namespace
{

// Five time records of two employees in December; the first holds two operations.
struct Session {
    WindowFixture fx;
    TfrmKelmora* w = nullptr;
    GridView* view = nullptr;

    Session()
    {
        fx.addEmployee(1, "Sef Smene", "sef", "sef", 0, 0, 1);
        fx.addEmployee(2, "Ana", "ana", "ana");
        fx.addEmployee(3, "Boris", "boris", "boris");
        fx.addOperation(1, "Secenje", "36");
        fx.exec(
            "insert into evid_vremena values (1, 2, '01.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 2, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (2, 2, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (3, 2, '03.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (4, 3, '01.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec(
            "insert into evid_vremena values (5, 3, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        fx.exec("insert into evid_operacija values (1, 1, 100, 36, 1, null, 1, null)");
        fx.exec("insert into evid_operacija values (2, 1, 100, 36, 1, null, 1, null)");
        w = &fx.open();
        fx.login("sef", "sef");
        view = fx.find<GridView>("cxGrid");
        show();
        fx.prompt.clear();
    }
    void show()
    {
        fx.find<QRadioButton>("rbIzvZap")->setChecked(true);
        fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 12, 1));
        fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 31));
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
    }
    QAction* item(const char* name) const { return w->toolbars().item(QLatin1String(name)); }
    int stored(int evid)
    {
        return int(
            fx.scalar(QStringLiteral("select count(*) from evid_vremena where evid = %1").arg(evid)).toInt());
    }
    int records() { return int(fx.scalar("select count(*) from evid_vremena").toInt()); }
    int operations() { return int(fx.scalar("select count(*) from evid_operacija").toInt()); }
    int recordOf(int evid) const
    {
        DataSet& t = w->dm().TableDataSet;
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.cell(r, t.fieldIndex("EVID")).toInt() == evid) return r;
        return -1;
    }
    void ctrlDelete() { QTest::keyClick(view->tableView(), Qt::Key_Delete, Qt::ControlModifier); }
    void groupByEmployee()
    {
        view->groupBy(view->column("DBTableViewNAZIV"));
        view->collapseAll();
    }
};

} // namespace

class TestGridCommands : public QObject
{
    Q_OBJECT

    static void openMenu(QMenu* menu) { emit menu->aboutToShow(); }

private slots:
    // The counter shows the rows the view shows, follows filter, grouping and closing, and stays
    // " Slogova: ??? " while counting is off.
    void recordCounter()
    {
        Session s;
        QAction* count = s.item("btnBrojSlogova");
        QCOMPARE(count->text(), QStringLiteral(" Slogova: ??? "));
        count->trigger();
        QVERIFY(count->isChecked());
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 5 "));

        s.view->setFilterRowText(s.view->column("DBTableViewNAZIV"), QStringLiteral("Bor"));
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 2 "));
        s.view->setFilterRowText(s.view->column("DBTableViewNAZIV"), QString());
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 5 "));

        s.groupByEmployee(); // every group collapsed: the groups are the rows shown
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 2 "));
        s.view->expandAll();
        QCOMPARE(s.view->rowCount(), 7);
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 7 "));

        // The overview is filled again: counted again.
        s.fx.exec("delete from evid_vremena where evid = 5");
        s.show();
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 6 "));

        QTest::mouseClick(s.w->btnLogOut, Qt::LeftButton);
        QVERIFY(!s.w->dm().TableDataSet.isOpen());
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 0"));

        s.fx.login("sef", "sef");
        s.show();
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 6 "));
        count->trigger();
        QVERIFY(!count->isChecked());
        QCOMPARE(count->text(), QStringLiteral(" Slogova: ??? "));
    }

    // Every change of the rows shown counts again: date grouping, quick search, sorting leaves the count.
    void recordCounterFollowsTheRowsShown()
    {
        Session s;
        QAction* count = s.item("btnBrojSlogova");
        count->trigger();
        GridColumn* vreme = s.view->column("DBTableViewVREME");
        s.view->groupBy(vreme);
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 3 ")); // three time stamps
        QMenu* menu = s.w->toolbars().menu(QStringLiteral("dxBarSubGrupisanjeDatuma"));
        openMenu(menu);
        menu->actions().first()->menu()->actions()[1]->trigger(); // "mesecu": one month
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 1 "));
        s.view->expandAll();
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 6 "));
        s.view->clearGrouping();
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 5 "));

        s.item("btnTrazi")->trigger(); // filter mode
        s.w->toolbars().edtMRU->setEditText(QStringLiteral("bor"));
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 2 "));
        s.w->toolbars().edtMRU->setEditText(QString());
        QCOMPARE(count->text(), QStringLiteral(" Slogova: 5 "));
    }

    // The selected-rows menu shows exactly while several rows can be selected, with the last count.
    void selectionCounterAndMenu()
    {
        Session s;
        QAction* multi = s.item("btnMultiSelect");
        QAction* sub = s.item("btnSubMultiSelect");
        QVERIFY(!sub->isVisible());
        const QString before = sub->text(); // the toggle leaves the last count
        multi->trigger();
        QVERIFY(sub->isVisible());
        QCOMPARE(sub->text(), before);
        s.view->focusRecord(s.recordOf(1));
        s.view->selectRecord(s.recordOf(4));
        QCOMPARE(sub->text(), QStringLiteral("2 selektovanih redova"));
        multi->trigger();
        QVERIFY(!sub->isVisible());
        multi->trigger(); // on again: the last count
        QVERIFY(sub->isVisible());
        QVERIFY(sub->text().endsWith(QStringLiteral(" selektovanih redova")));
    }

    // Deleting the selected rows: two questions with the count; either No keeps everything; the records go
    // from the database and from the view.
    void deleteSelected_data()
    {
        QTest::addColumn<QList<int>>("answers"); // 1 Yes, 0 No
        QTest::addColumn<QList<int>>("gone");
        QTest::newRow("No to the first") << QList<int>{0} << QList<int>{};
        QTest::newRow("No to the second") << QList<int>{1, 0} << QList<int>{};
        QTest::newRow("Yes to both") << QList<int>{1, 1} << QList<int>{2, 4};
    }
    void deleteSelected()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, gone);
        Session s;
        s.item("btnMultiSelect")->trigger();
        s.view->focusRecord(s.recordOf(2));
        s.view->selectRecord(s.recordOf(4));
        for (int a : answers)
            s.fx.prompt.answers.enqueue(a ? PromptAnswer::Yes : PromptAnswer::No);
        s.item("btnDelSelected")->trigger();
        QStringList asked{QStringLiteral("Sigurno zelite brisanje 2 selektovanih redova?")};
        if (answers.size() > 1)
            asked << QStringLiteral("Ako odgovorite potvrdno bice izbrisano 2 selektovanih redova?");
        QCOMPARE(s.fx.prompt.texts(), asked);
        QCOMPARE(s.records(), 5 - int(gone.size()));
        for (int evid : gone)
            QCOMPARE(s.stored(evid), 0);
        QCOMPARE(s.view->rowCount(), 5 - int(gone.size()));
    }

    // Only rows the user sees and chose are deleted: a group row, an empty view or rows inside a
    // collapsed group delete nothing, whatever the dataset's current record is.
    void deleteOnlyWhatIsShownAndChosen()
    {
        Session s;
        // A group row focused: the navigator, Ctrl+Delete and the menu command delete nothing.
        s.groupByEmployee();
        s.view->focusFirstRow();
        QCOMPARE(s.view->focusedRecord(), -1);
        s.view->navDelete();
        s.ctrlDelete();
        QCOMPARE(s.records(), 5);
        QVERIFY2(s.fx.prompt.shown.isEmpty(), qPrintable(s.fx.prompt.texts().join(u'|')));

        // Several rows selected, then their group collapsed: those rows are out of sight and stay.
        s.item("btnMultiSelect")->trigger();
        s.view->expandAll();
        s.view->focusRecord(s.recordOf(4));
        s.view->selectRecord(s.recordOf(5));
        s.view->selectRecord(s.recordOf(2));
        s.view->collapseAll();
        s.fx.prompt.answers << PromptAnswer::Yes << PromptAnswer::Yes;
        s.item("btnDelSelected")->trigger();
        QCOMPARE(s.fx.prompt.shown.first().text,
                 QStringLiteral("Sigurno zelite brisanje 0 selektovanih redova?"));
        QCOMPARE(s.records(), 5);
        s.item("btnMultiSelect")->trigger();
        s.fx.prompt.clear();

        // Filtered to nothing: nothing to delete.
        s.view->clearGrouping();
        s.view->setFilterRowText(s.view->column("DBTableViewNAZIV"), QStringLiteral("Nema takvog"));
        QCOMPARE(s.view->rowCount(), 0);
        s.view->navDelete();
        s.ctrlDelete();
        QCOMPARE(s.records(), 5);
        QVERIFY(s.fx.prompt.shown.isEmpty());

        // Several rows selected: Ctrl+Delete and the navigator ask the two questions too.
        s.view->setFilterRowText(s.view->column("DBTableViewNAZIV"), QString());
        s.item("btnMultiSelect")->trigger();
        s.view->tableView()->clearSelection();
        s.view->focusRecord(s.recordOf(3));
        s.view->selectRecord(s.recordOf(5));
        s.ctrlDelete();      // No
        s.view->navDelete(); // No
        QCOMPARE(s.fx.prompt.texts(),
                 (QStringList{QStringLiteral("Sigurno zelite brisanje 2 selektovanih redova?"),
                              QStringLiteral("Sigurno zelite brisanje 2 selektovanih redova?")}));
        QCOMPARE(s.records(), 5);

        // One focused data row: the navigator deletes just that one, asking nothing.
        s.item("btnMultiSelect")->trigger();
        s.fx.prompt.clear();
        s.view->focusRecord(s.recordOf(5));
        s.view->navDelete();
        QVERIFY(s.fx.prompt.shown.isEmpty());
        QCOMPARE(s.stored(5), 0);
        QCOMPARE(s.records(), 4);
    }

    // A time record goes with its operations in one transaction, after a question naming how many; a
    // record deleted meanwhile on another workstation is reported, not counted as deleted.
    void recordWithOperationsAndRecordGone()
    {
        Session s;
        s.view->focusRecord(s.recordOf(1));
        s.view->navDelete(); // No
        QCOMPARE(
            s.fx.prompt.texts(),
            QStringList{QStringLiteral(
                "Slog ima 2 unetih operacija koje ce biti obrisane zajedno sa njim. Nastaviti brisanje?")});
        QCOMPARE(s.stored(1), 1);
        QCOMPARE(s.operations(), 2);
        s.fx.prompt.clear();
        s.fx.prompt.answers << PromptAnswer::Yes;
        s.view->navDelete();
        QCOMPARE(s.fx.prompt.shown.size(), 1);
        QCOMPARE(s.stored(1), 0);
        QCOMPARE(s.operations(), 0);

        // Gone elsewhere.
        s.fx.prompt.clear();
        s.fx.exec("delete from evid_vremena where evid = 3");
        s.view->focusRecord(s.recordOf(3));
        s.view->navDelete();
        QCOMPARE(s.fx.prompt.texts(),
                 QStringList{QStringLiteral("Red je vec obrisan na drugoj radnoj stanici.")});
        QCOMPARE(s.recordOf(3), -1);
        QCOMPARE(s.records(), 3);
    }

    // Several records with operations: the two questions, then one more naming all their operations.
    void selectedRecordsWithOperations()
    {
        Session s;
        s.item("btnMultiSelect")->trigger();
        s.view->focusRecord(s.recordOf(1));
        s.view->selectRecord(s.recordOf(4));
        s.fx.prompt.answers << PromptAnswer::Yes << PromptAnswer::Yes << PromptAnswer::No;
        s.item("btnDelSelected")->trigger();
        QCOMPARE(s.fx.prompt.lastText(),
                 QStringLiteral("Selektovani redovi imaju 2 unetih operacija koje ce biti "
                                "obrisane zajedno sa njima. Nastaviti brisanje?"));
        QCOMPARE(s.records(), 5);
        QCOMPARE(s.operations(), 2);
        s.fx.prompt.clear();
        s.fx.prompt.answers << PromptAnswer::Yes << PromptAnswer::Yes << PromptAnswer::Yes;
        s.item("btnDelSelected")->trigger();
        QCOMPARE(s.fx.prompt.shown.size(), 3); // asked once for all, not per record
        QCOMPARE(s.records(), 3);
        QCOMPARE(s.operations(), 0);

        // Logged out, the command deletes nothing even when called.
        QTest::mouseClick(s.w->btnLogOut, Qt::LeftButton);
        s.fx.prompt.clear();
        s.w->workbench->btnDelSelectedClick();
        QVERIFY(s.fx.prompt.shown.isEmpty());
        QCOMPARE(s.records(), 3);
    }
    // The date grouping menu: built once on opening, per date-time column a sub-menu with four exclusive
    // entries, named and tagged by the column's index.
    void dateMenuStructure()
    {
        Session s;
        QMenu* menu = s.w->toolbars().menu(QStringLiteral("dxBarSubGrupisanjeDatuma"));
        GridColumn* vreme = s.view->column("DBTableViewVREME");
        const int n = vreme->index();
        openMenu(menu);
        openMenu(menu); // a second opening adds nothing
        QCOMPARE(menu->actions().size(), 1);
        QMenu* sub = menu->actions().first()->menu();
        QVERIFY(sub);
        QCOMPARE(sub->objectName(), QStringLiteral("subDBTableViewVREME"));
        QCOMPARE(sub->title(), vreme->caption());
        QCOMPARE(sub->menuAction()->property("tag").toInt(), n);
        const QStringList captions{"datumu", "mesecu", "godini", "u odnosu na danas"};
        QCOMPARE(sub->actions().size(), 4);
        for (int k = 0; k < 4; ++k) {
            QAction* b = sub->actions()[k];
            QCOMPARE(b->objectName(), QStringLiteral("DBTableViewVREME%1_%2").arg(n).arg(k));
            QCOMPARE(b->text(), captions[k]);
            QCOMPARE(b->property("tag").toInt(), n + (k + 1) * 1000);
            QVERIFY(b->isCheckable());
            QCOMPARE(b->isChecked(), k == 0); // the default mode shows "datumu"
            QVERIFY(b->actionGroup() && b->actionGroup()->isExclusive());
        }
    }

    // Choosing a mode groups at once, the caption carries one suffix at a time, and the entry acts on its
    // column wherever the column is moved.
    void dateMenuModes_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("groups");
        QTest::newRow("datumu") << 0 << "Vreme" << 3;
        QTest::newRow("mesecu") << 1 << "Vreme: Mesec" << 1;
        QTest::newRow("godini") << 2 << "Vreme: Godina" << 1;
        QTest::newRow("u odnosu na danas") << 3 << "Vreme-U odnosu na danas" << 1; // all "This month"
    }
    void dateMenuModes()
    {
        QFETCH(int, entry);
        QFETCH(QString, caption);
        QFETCH(int, groups);
        Session s;
        s.fx.exec(
            "insert into evid_vremena values (6, 3, '01.12.2026 14:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.show();
        GridColumn* vreme = s.view->column("DBTableViewVREME");
        s.view->groupBy(vreme);
        s.view->collapseAll();
        QCOMPARE(s.view->rowCount(), 4); // by default: each date and time
        QMenu* menu = s.w->toolbars().menu(QStringLiteral("dxBarSubGrupisanjeDatuma"));
        openMenu(menu);
        // Another mode first, so that suffixes would pile up if they could; then the columns move.
        menu->actions().first()->menu()->actions()[(entry + 1) % 4]->trigger();
        s.view->moveColumn(vreme, 0);
        menu->actions().first()->menu()->actions()[entry]->trigger();
        QCOMPARE(vreme->caption(), caption);
        s.view->collapseAll();
        QCOMPARE(s.view->rowCount(), groups);
        // Ungrouped, the column has its own caption again; grouped again, the mode's.
        s.view->ungroup(vreme);
        QCOMPARE(vreme->caption(), QStringLiteral("Vreme"));
        s.view->groupBy(vreme);
        QCOMPARE(vreme->caption(), caption);
    }

    // Relative ranges use the day the grouping is made; a layout stored with a mode shows it again.
    void dateMenuTodayAndStoredMode()
    {
        Session s;
        s.fx.exec(
            "insert into evid_vremena values (6, 3, '14.12.2026 07:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.show();
        GridColumn* vreme = s.view->column("DBTableViewVREME");
        s.view->groupBy(vreme);
        QMenu* menu = s.w->toolbars().menu(QStringLiteral("dxBarSubGrupisanjeDatuma"));
        openMenu(menu);
        menu->actions().first()->menu()->actions()[3]->trigger();
        auto captions = [&] {
            QStringList out;
            for (const auto& g : s.view->model()->rootGroup()->groups)
                out << s.view->model()->groupCaption(g.get());
            return out;
        };
        QVERIFY2(captions().join(u'|').contains(" : Today"), qPrintable(captions().join(u'|')));
        s.fx.clock.advanceSecs(24 * 3600);
        s.show(); // filled again the next day
        QVERIFY2(captions().join(u'|').contains(" : Yesterday") &&
                     !captions().join(u'|').contains(" : Today"),
                 qPrintable(captions().join(u'|')));

        menu->actions().first()->menu()->actions()[1]->trigger();
        QVERIFY(s.w->close());
        s.fx.prompt.clear();
        s.w = &s.fx.open();
        s.view = s.fx.find<GridView>("cxGrid");
        QCOMPARE(s.view->column("DBTableViewVREME")->dateGrouping(), DateGroupMode::Month);
        QCOMPARE(s.view->column("DBTableViewVREME")->caption(), QStringLiteral("Vreme: Mesec"));
    }

    // Filter mode: letters of any case and with diacritics, "%" and "_" as plain characters, blanks, and
    // the user's own filter-row conditions kept under the search.
    void searchAsFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filterRow"); // on the employee column
        QTest::addColumn<QList<int>>("shown");  // EVIDs
        QTest::newRow("lower case") << "ana"
                                    << "" << QList<int>{1, 2, 3};
        QTest::newRow("diacritics, other case") << "šĆ"
                                                << "" << QList<int>{4};
        QTest::newRow("Đ and đ") << "đorđ"
                                 << "" << QList<int>{5};
        QTest::newRow("percent is a character") << "%"
                                                << "" << QList<int>{6};
        QTest::newRow("underscore is a character") << "_"
                                                   << "" << QList<int>{7};
        QTest::newRow("leading blank counts") << " šć"
                                              << "" << QList<int>{};
        QTest::newRow("blanks only: no search") << "   "
                                                << "" << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("filter row kept") << "o"
                                         << "Bo" << QList<int>{4, 6, 7};
        QTest::newRow("search cleared, filter row stays") << ""
                                                          << "Bo" << QList<int>{4, 6, 7};
    }
    void searchAsFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, filterRow);
        QFETCH(QList<int>, shown);
        Session s;
        s.fx.exec("update zaposleni set naziv = 'Ana Perić' where zapid = 2");
        s.fx.exec("update zaposleni set naziv = 'Bošćan' where zapid = 3");
        s.fx.addEmployee(4, "ĐORĐE", "djordje", "djordje");
        s.fx.addEmployee(5, "Bo 50%", "bo5", "bo5");
        s.fx.addEmployee(6, "Bo_x", "box", "box");
        s.fx.exec("delete from evid_vremena where evid = 5");
        s.fx.exec(
            "insert into evid_vremena values (5, 4, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.fx.exec(
            "insert into evid_vremena values (6, 5, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.fx.exec(
            "insert into evid_vremena values (7, 6, '02.12.2026 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0)");
        s.show();
        s.item("btnTrazi")->trigger(); // filter mode
        if (!filterRow.isEmpty()) s.view->setFilterRowText(s.view->column("DBTableViewNAZIV"), filterRow);
        QComboBox* box = s.w->toolbars().edtMRU;
        box->setEditText(QStringLiteral("x"));
        box->setEditText(text);
        QList<int> evids;
        DataSet& t = s.w->dm().TableDataSet;
        for (int r : s.view->recordsInViewOrder())
            evids << int(t.cell(r, t.fieldIndex("EVID")).toInt());
        std::sort(evids.begin(), evids.end());
        QCOMPARE(evids, shown);
        QCOMPARE(s.view->filterRowText(s.view->column("DBTableViewNAZIV")), filterRow);
        QVERIFY(s.fx.prompt.shown.isEmpty());
    }

    // Find mode: begins-with on visible columns from the focused row on; a miss is told once while the
    // user types on; turning filter mode off keeps the rows filtered.
    void searchAsFind()
    {
        Session s;
        QComboBox* box = s.w->toolbars().edtMRU;
        GridColumn* naziv = s.view->column("DBTableViewNAZIV");
        s.view->focusFirstRow();
        box->setEditText(QStringLiteral("bor"));
        QCOMPARE(s.w->dm()
                     .TableDataSet.cell(s.view->focusedRecord(), s.w->dm().TableDataSet.fieldIndex("ZAPID"))
                     .toInt(),
                 3);
        QCOMPARE(s.view->searchHighlightColumn(), naziv);
        QCOMPARE(s.view->searchHighlightText(), QStringLiteral("bor"));
        QVERIFY(s.fx.prompt.shown.isEmpty());

        // Only in the middle of values: told once, however much is typed on.
        box->setEditText(QStringLiteral("r"));
        box->setEditText(QStringLiteral("ri"));
        box->setEditText(QStringLiteral("ris"));
        QCOMPARE(s.fx.prompt.texts(), QStringList{QString::fromUtf8("Traženi tekst ne postoji!")});
        box->setEditText(QString());
        box->setEditText(QStringLiteral("ri"));
        QCOMPARE(s.fx.prompt.shown.size(), 2); // a new search tells again

        // Keys typed on while the box is up go into the search text, and the box is not shown again.
        box->setEditText(QString());
        s.fx.prompt.clear();
        s.fx.prompt.onShow = [](const ShownBox& shown) {
            // The box as the program shows it: modal, with the user typing on before closing it.
            QMessageBox real(QMessageBox::Information, QString(), shown.text, QMessageBox::Ok);
            QTimer::singleShot(0, &real, [&real] {
                QTest::keyClicks(QApplication::activeModalWidget(), QStringLiteral("%y"));
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Backspace);
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
            });
            real.exec();
        };
        box->setFocus();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("x"));
        QCOMPARE(box->currentText(), QStringLiteral("x%"));
        QCOMPARE(s.fx.prompt.texts(), QStringList{QString::fromUtf8("Traženi tekst ne postoji!")});
        QWidget* focused = box->window()->focusWidget(); // the window's focus went back to the box
        QVERIFY(focused == box || focused == box->lineEdit());
        QTest::keyClick(box->lineEdit(), Qt::Key_Z);
        QCOMPARE(box->currentText(), QStringLiteral("x%z"));
        s.fx.prompt.onShow = nullptr;
        box->setEditText(QString());

        // Filter, then back to find mode: the rows stay filtered and the caret goes to the box.
        s.item("btnTrazi")->trigger();
        box->setEditText(QStringLiteral("ana"));
        QCOMPARE(s.view->rowCount(), 3);
        s.item("btnTrazi")->trigger();
        QCOMPARE(s.view->rowCount(), 3);

        // Logged out, typing searches nothing and the search goes.
        QTest::mouseClick(s.w->btnLogOut, Qt::LeftButton);
        s.fx.login("sef", "sef");
        s.show();
        QCOMPARE(s.view->rowCount(), 5);
    }
};

KEL_TEST_MAIN(TestGridCommands)
#include "tst_gridcommands.moc"
