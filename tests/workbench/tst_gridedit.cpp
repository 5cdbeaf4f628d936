// Editing through the data grid with real datasets: Enter moving through the cells, new rows, saving and its
// refusals, non-focusable columns, check box, password and lookup columns, deleting selected rows.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "access/core/PasswordHash.h"
#include "workbench/GridView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using namespace kel;

class TestGridEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModule> dm;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    std::unique_ptr<GridView> view;

    // The owners' rules as a test sets them, one function each.
    struct FnRules : DataSetRules {
        std::function<void(DataSet&)> onNewRecord, onBeforePost, onBeforeDelete;
        void newRecord(DataSet& d) override
        {
            if (onNewRecord) onNewRecord(d);
        }
        void beforePost(DataSet& d) override
        {
            if (onBeforePost) onBeforePost(d);
        }
        void beforeDelete(DataSet& d) override
        {
            if (onBeforeDelete) onBeforeDelete(d);
        }
    };
    FnRules catalogueRules, employeeRules;

    // The catalogue grid, as the catalogue page builds it.
    void buildCatalogue()
    {
        DataSet& q = dm->qryOperacije;
        catalogueRules.onNewRecord = [this](DataSet& d) {
            d.setValue("OPID", Value::fromInt(dm->nextKey(kNextOpid)));
        };
        catalogueRules.onBeforePost = nullptr;
        catalogueRules.onBeforeDelete = nullptr;
        q.setRules(&catalogueRules);
        q.open();
        view = std::make_unique<GridView>(QStringLiteral("cxGrid2"), QStringLiteral("cxGridDBOperacjie"));
        view->setPrompt(prompt.get());
        view->setDataSet(&q);
        view->addColumn(QStringLiteral("cxGridDBOperacjieOPID"), QStringLiteral("OPID"))->setEditable(false);
        view->addColumn(QStringLiteral("cxGridDBOperacjieNAZIV"), QStringLiteral("NAZIV"))->setWidth(315);
        view->addColumn(QStringLiteral("cxGridDBOperacjieNORMA"), QStringLiteral("NORMA"))
            ->setEditor(EditorKind::Number);
        view->setAppending(true);
        view->setGroupByBoxVisible(false);
        view->setNavigatorVisible(true);
        view->setRowIndicatorVisible(true);
        view->resize(700, 300);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->tableView()->setFocus();
    }

    QTreeView* tree() const { return view->tableView(); }
    static QWidget* focus() { return QApplication::focusWidget(); }

    // Types a cell's text the way a user does: the first key opens the editor, Enter commits and moves on.
    void typeCell(const QString& text)
    {
        QTest::keyClick(tree(), text.at(0).toLatin1());
        QWidget* ed = focus();
        QVERIFY(ed && ed != tree());
        QTest::keyClicks(ed, text.mid(1));
        QTest::keyClick(ed, Qt::Key_Return);
    }

private slots:
    void init()
    {
        dm = std::make_unique<DataModule>();
        test::createFreshDatabase(dm->FIBDatabase);
        prompt = std::make_unique<test::ScriptedPrompt>();
    }
    void cleanup()
    {
        view.reset();
        dm.reset();
    }

    void enterMovesAndNewRowStartsInFirstCell()
    {
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        QCOMPARE(view->rowCount(), 0);
        view->navInsert();
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieOPID"));
        QTest::keyClick(tree(), Qt::Key_Return); // the key column is read-only: Enter moves on
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieNAZIV"));
        typeCell(QStringLiteral("Rezanje"));
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieNORMA"));
        QCOMPARE(q.value("NAZIV").toString(), QStringLiteral("Rezanje"));
        typeCell(QStringLiteral("12.5"));
        // The last cell of the last row: the row is saved through the dataset.
        QCOMPARE(q.state(), DataSet::State::Browse);
        QCOMPARE(dm->QueryScalar("select norma from operacije where opid = 1").decimal().units, 1250);
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 1").toString(),
                 QStringLiteral("Rezanje"));
        QVERIFY(prompt->shown.isEmpty());

        // Down on the last row appends a new row, focused in its first cell.
        QTest::keyClick(tree(), Qt::Key_Down);
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(q.rowCount(), 2);
        QCOMPARE(view->focusedRecord(), 1);
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieOPID"));
        QCOMPARE(q.value("OPID").toInt(), 2);
        QCOMPARE(view->rowCount(), 2);
        QTest::keyClick(tree(), Qt::Key_Escape);
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(view->rowCount(), 1);
    }

    void refusedSaveKeepsTheRowInEdit_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("database error shown") << false;
        QTest::newRow("silent abort shows nothing") << true;
    }
    void refusedSaveKeepsTheRowInEdit()
    {
        QFETCH(bool, silent);
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        catalogueRules.onBeforePost = [silent](DataSet&) {
            if (silent) abortSilently();
            throw DbError(QStringLiteral("Naziv je obavezan."));
        };
        view->navInsert();
        QTest::keyClick(tree(), Qt::Key_Return);
        typeCell(QStringLiteral("X"));
        typeCell(QStringLiteral("3"));
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(prompt->texts(), silent ? QStringList() : QStringList{QStringLiteral("Naziv je obavezan.")});
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 0);
        // The navigator's post runs the same way.
        prompt->clear();
        view->navPost();
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(prompt->shown.size(), silent ? 0 : 1);
        catalogueRules.onBeforePost = nullptr;
        view->navPost();
        QCOMPARE(q.state(), DataSet::State::Browse);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 1);
    }

    // Leaving a row whose save is refused keeps the focus on it.
    void focusStaysOnRefusedRow()
    {
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        for (const char* n : {"A", "B"}) {
            q.append();
            q.setValue("NAZIV", Value::fromText(QString::fromLatin1(n)));
            q.setValue("NORMA", Value::fromInt(1));
            q.post();
        }
        view->focusRecord(0, view->column(QStringLiteral("cxGridDBOperacjieNAZIV")));
        typeCell(QStringLiteral("Novo"));
        QCOMPARE(q.state(), DataSet::State::Edit);
        catalogueRules.onBeforePost = [](DataSet&) { abortSilently(); };
        QTest::keyClick(tree(), Qt::Key_Down);
        QCOMPARE(view->focusedRecord(), 0);
        QCOMPARE(q.currentRow(), 0);
        QCOMPARE(q.state(), DataSet::State::Edit);
        catalogueRules.onBeforePost = nullptr;
        QTest::keyClick(tree(), Qt::Key_Down);
        QCOMPARE(view->focusedRecord(), 1);
        QCOMPARE(dm->QueryScalar("select naziv from operacije where opid = 1").toString(),
                 QStringLiteral("Novo"));
    }

    // A value typed into a cell that is no number, or a number the column cannot hold, is refused with the
    // reason; the cell keeps its value and nothing reaches the database.
    void refusedCellValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // the start of the one message shown
        QTest::newRow("not a number")
            << QStringLiteral("abc") << QStringLiteral("'abc' nije ispravna vrednost.");
        QTest::newRow("letters after digits")
            << QStringLiteral("12x") << QStringLiteral("'12x' nije ispravna vrednost.");
        QTest::newRow("out of range") << QStringLiteral("99999999999999999999")
                                      << QStringLiteral("Vrednost 1e+20 je van opsega kolone");
    }
    void refusedCellValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        q.append();
        q.setValue("NAZIV", Value::fromText("A"));
        q.setValue("NORMA", Value::fromInt(3));
        q.post();
        view->focusRecord(0, view->column(QStringLiteral("cxGridDBOperacjieNORMA")));
        typeCell(typed);
        QCOMPARE(prompt->shown.size(), 1);
        QVERIFY2(prompt->texts().first().startsWith(message), qPrintable(prompt->texts().first()));
        QCOMPARE(q.cell(0, q.fieldIndex("NORMA")).toDouble(), 3.0);
        view->navPost();
        QCOMPARE(dm->QueryScalar("select norma from operacije where opid = 1").decimal().units, 300);
        // A good value afterwards goes in as usual.
        prompt->clear();
        view->focusRecord(0, view->column(QStringLiteral("cxGridDBOperacjieNORMA")));
        typeCell(QStringLiteral("4"));
        view->navPost();
        QVERIFY(prompt->shown.isEmpty());
        QCOMPARE(dm->QueryScalar("select norma from operacije where opid = 1").decimal().units, 400);
    }

    // Deleting and adding rows of a grouped catalogue changes only those rows: a group keeps its other
    // rows, a group emptied goes, a new row makes its own group; other groups stay open, sums follow.
    void groupedDeleteAndInsert()
    {
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        const struct {
            const char* name;
            int norma;
        } rows[] = {{"A", 1}, {"B", 2}, {"C", 1}, {"D", 2}, {"E", 3}};
        for (const auto& row : rows) {
            q.append();
            q.setValue("NAZIV", Value::fromText(QString::fromLatin1(row.name)));
            q.setValue("NORMA", Value::fromInt(row.norma));
            q.post();
        }
        QAbstractItemModelTester tester(tree()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        GridColumn* norma = view->column(QStringLiteral("cxGridDBOperacjieNORMA"));
        view->addFooterSummary(norma);
        view->addGroupSummary(norma);
        view->groupBy(norma);
        view->expandAll();
        QAbstractItemModel* model = tree()->model();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        auto groupTexts = [&] {
            QStringList out;
            for (int i = 0; i < model->rowCount(); ++i)
                out << model->index(i, 0).data().toString() +
                           (tree()->isExpanded(model->index(i, 0)) ? "+" : "");
            return out;
        };
        QCOMPARE(groupTexts().size(), 3);
        tree()->collapse(model->index(2, 0)); // NORMA 3 closed by the user

        auto deleteRecord = [&](const char* name) {
            for (int r = 0; r < q.rowCount(); ++r)
                if (q.cell(r, q.fieldIndex("NAZIV")).toString() == QLatin1String(name)) {
                    QVERIFY(view->focusRecord(r));
                    view->navDelete();
                    return;
                }
            QFAIL(name);
        };
        deleteRecord("C"); // its group keeps A
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->rowCount(model->index(0, 0)), 1 + 1); // A and the group footer
        deleteRecord("A");                                    // its group goes
        QCOMPARE(model->rowCount(), 2);
        const QStringList left = groupTexts();
        QVERIFY2(left.at(0).endsWith(QStringLiteral("(2)+")), qPrintable(left.join('/')));
        QVERIFY2(left.at(1).endsWith(QStringLiteral("(1)")), qPrintable(left.join('/')));
        QCOMPARE(view->footerValue(norma).toDouble(), 7.0);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 3);

        // A new row: empty, so a group of its own first; Escape takes it back.
        view->navInsert();
        QCOMPARE(q.state(), DataSet::State::Insert);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(view->focusedRecord(), q.rowCount() - 1);
        QCOMPARE(groupTexts().mid(1), left);
        QTest::keyClick(tree(), Qt::Key_Escape);
        // The focus goes back to the dataset's current row (E), whose group opens to show it.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(groupTexts().at(0), left.at(0));
        QCOMPARE(view->focusedRecord(), q.rowCount() - 1);
        QCOMPARE(resets.size(), 0);
        QVERIFY(prompt->shown.isEmpty());
    }

    // Columns that cannot take the focus are passed over by Enter and by clicks.
    void nonFocusableColumnsSkipped()
    {
        buildCatalogue();
        view->column(QStringLiteral("cxGridDBOperacjieNAZIV"))->setFocusable(false);
        view->navInsert();
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieOPID"));
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(view->focusedColumn()->objectName(), QStringLiteral("cxGridDBOperacjieNORMA"));
        const QRect r = tree()->visualRect(tree()->currentIndex().siblingAtColumn(1));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(view->focusedColumn()->objectName() != QStringLiteral("cxGridDBOperacjieNAZIV"));
    }

    // The employees grid: passwords never shown, typed text stored through the hook; check boxes store 1/0.
    void passwordAndCheckBox()
    {
        DataSet& k = dm->qryKorisnici;
        k.setRules(&employeeRules);
        employeeRules.onNewRecord = [this](DataSet& d) {
            d.setValue("ZAPID", Value::fromInt(dm->nextKey(kNextZapid)));
            for (const char* f : {"P1", "P2", "P3"})
                d.setValue(f, Value::fromInt(0));
        };
        k.open();
        k.append();
        k.setValue("NAZIV", Value::fromText("Ana"));
        k.setValue("USERPASS", Value::fromText("tajna"));
        k.post();
        view = std::make_unique<GridView>(QStringLiteral("cxGrid3"), QStringLiteral("cxGridDBTableView4"));
        view->setPrompt(prompt.get());
        view->setDataSet(&k);
        view->addColumn("cxGridDBTableView4NAZIV", "NAZIV");
        GridColumn* pass = view->addColumn("cxGridDBTableView4USERPASS", "USERPASS");
        pass->setPasswordStore(
            [](const QString& typed) { return Value::fromText(QStringLiteral("h:") + typed); });
        GridColumn* p1 = view->addColumn("cxGridDBTableView4P1", "P1");
        p1->setEditor(EditorKind::CheckBox);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The row holds only the server's mark that a password is set: masked whatever its length.
        const QString mask = pass->displayText(0);
        QVERIFY(!mask.isEmpty() && mask == QString(mask.size(), QLatin1Char('*')));
        QCOMPARE(tree()->model()->index(0, 1).data().toString(), mask);

        view->focusRecord(0, pass);
        tree()->setFocus();
        QTest::keyClick(tree(), Qt::Key_F2);
        auto* ed = qobject_cast<QLineEdit*>(focus());
        QVERIFY(ed);
        QCOMPARE(ed->text(), QString()); // the stored text never reaches the editor
        QCOMPARE(ed->echoMode(), QLineEdit::Password);
        QTest::keyClicks(ed, QStringLiteral("nova"));
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(k.value("USERPASS").toString(), QStringLiteral("h:nova"));

        QCOMPARE(tree()->model()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        view->focusRecord(0, p1);
        QTest::keyClick(tree(), Qt::Key_Space);
        QCOMPARE(k.value("P1").toInt(), 1);
        QCOMPARE(tree()->model()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        view->navPost();
        // What the store gave is not a hash: the server hashed it, out of the row's reach.
        QVERIFY(verifyPassword(
            QStringLiteral("h:nova"),
            dm->QueryScalar("select lozinka from zaposleni_lozinke where zapid = 1").toString()));
        QVERIFY(
            !dm->QueryScalar("select userpass from zaposleni where zapid = 1").toString().contains("nova"));
        QCOMPARE(dm->QueryScalar("select p1 from zaposleni where zapid = 1").toInt(), 1);
        QTest::keyClick(tree(), Qt::Key_Space);
        view->navPost();
        QCOMPARE(dm->QueryScalar("select p1 from zaposleni where zapid = 1").toInt(), 0);
    }

    void lookupShowsNames()
    {
        DataSet& ops = dm->qryOperacije;
        ops.open();
        for (const char* n : {"Rezanje", "Brusenje"}) {
            ops.append();
            ops.setValue("OPID", Value::fromInt(dm->nextKey(kNextOpid)));
            ops.setValue("NAZIV", Value::fromText(QString::fromLatin1(n)));
            ops.setValue("NORMA", Value::fromInt(5));
            ops.post();
        }
        DataSet entries(QStringLiteral("e"), nullptr);
        FieldDef f;
        f.name = QStringLiteral("OPID");
        f.kind = FieldKind::Int32;
        entries.setFields({f});
        entries.appendFetched({Value::fromInt(2)});
        entries.appendFetched({Value::fromInt(9)});
        view = std::make_unique<GridView>(QStringLiteral("cxGrid1"), QStringLiteral("cxGridDBEvidOperacija"));
        view->setDataSet(&entries);
        GridColumn* c = view->addColumn("cxGridDBEvidOperacijaOPID", "OPID");
        c->setLookup(&ops, QStringLiteral("OPID"), QStringLiteral("NAZIV"));
        QCOMPARE(c->displayText(0), QStringLiteral("Brusenje"));
        QCOMPARE(c->displayText(1), QString()); // unknown key: no name
        // A closed source shows no names; reopened, the names are back.
        ops.close();
        QCOMPARE(c->displayText(0), QString());
        ops.open();
        QCOMPARE(c->displayText(0), QStringLiteral("Brusenje"));
    }

    // The last row deleted from the navigator; the grid reports the focus entering it once.
    void deleteLastRowAndEnterNotification()
    {
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        for (int i = 0; i < 3; ++i) {
            q.append();
            q.setValue("NAZIV", Value::fromText(QStringLiteral("Op %1").arg(i)));
            q.setValue("NORMA", Value::fromInt(1));
            q.post();
        }
        view->focusRecord(2);
        view->navDelete();
        QCOMPARE(view->rowCount(), 2);
        QCOMPARE(view->tableView()->model()->rowCount(), 2);
        QCOMPARE(view->focusedRecord(), 1);

        QLineEdit outside;
        outside.show();
        outside.setFocus();
        QTRY_VERIFY(outside.hasFocus());
        QSignalSpy entered(view.get(), &GridView::enterGrid);
        view->activateWindow();
        tree()->setFocus();
        QTRY_COMPARE(entered.count(), 1);
        QTest::keyClick(tree(), Qt::Key_F2); // an editor inside the grid is no new entry
        QCOMPARE(entered.count(), 1);
    }

    // Deleting the selected rows: each through the dataset and committed; the navigator's delete asks
    // nothing.
    void deleteSelectedRows()
    {
        buildCatalogue();
        DataSet& q = dm->qryOperacije;
        for (int i = 0; i < 5; ++i) {
            q.append();
            q.setValue("NAZIV", Value::fromText(QStringLiteral("Op %1").arg(i)));
            q.setValue("NORMA", Value::fromInt(1));
            q.post();
        }
        view->setMultiSelect(true);
        view->focusRecord(1);
        view->selectRecord(3);
        QCOMPARE(view->selectedCount(), 2);
        QCOMPARE(view->deleteSelection(), 2);
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 3);
        QCOMPARE(view->rowCount(), 3);
        QCOMPARE(view->selectedCount(), 1); // the row that takes the focus
        // A delete refused silently stops the run and keeps the rows after it.
        catalogueRules.onBeforeDelete = [](DataSet& d) {
            if (d.value("NAZIV").toString() == QLatin1String("Op 2")) abortSilently();
        };
        view->selectAllRows();
        QCOMPARE(view->deleteSelection(), 1); // Op 4 goes, Op 2 refuses
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 2);
        catalogueRules.onBeforeDelete = nullptr;
        view->setMultiSelect(false);
        view->focusFirstRow();
        view->navDelete();
        QVERIFY(prompt->shown.isEmpty());
        QCOMPARE(dm->QueryScalar("select count(*) from operacije").toInt(), 1);
        QCOMPARE(view->rowCount(), 1);
    }
};

KEL_TEST_MAIN(TestGridEdit)
#include "tst_gridedit.moc"
