// The period overview in the main grid, filled from the report page.
#include "WindowFixture.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/GridView.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QTreeView>
#include <QScopeGuard>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

class TestOverview : public QObject {
    Q_OBJECT

    static void seed(WindowFixture& fx)
    {
        fx.addEmployee(1, "Šef Smene", "sef", "sef", 0, 0, 1);
        fx.addEmployee(2, "Ana Ćirić", "ana", "ana");
        fx.exec("update zaposleni set vrednost_sata = 500, vrdnost_sata_ot = 700, vrdnost_sata_bol = 300 where zapid = 2");
        fx.addOperation(1, "Sečenje", "36");
        // Three records of Ana: one inside the day, one at 00:00 of the next day, one fixed-part record.
        fx.exec("insert into evid_vremena values (1, 2, '13.12.2026 08:00', 9, 30, 8, 1, 0.5, 0, 2, 0, 9.5, 0, 0)");
        fx.exec("insert into evid_vremena values (2, 2, '14.12.2026 00:00', 8, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0)");
        fx.exec("insert into evid_vremena values (3, 2, '13.12.2026 00:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15000)");
        fx.exec("insert into evid_vremena values (4, 99, '13.12.2026 10:00', 8, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0)");
        fx.exec("insert into evid_operacija values (1, 1, 100, 36, 1, null, 1, null)");
        fx.exec("insert into evid_operacija values (2, 1, 50, 36, 0.5, null, 1, null)");
    }

    static void show(WindowFixture& fx, bool byEmployees, QDate from, QDate to)
    {
        fx.find<QRadioButton>(byEmployees ? "rbIzvZap" : "rbIzvOp")->setChecked(true);
        fx.find<QDateEdit>("edtDatumOd")->setDate(from);
        fx.find<QDateEdit>("edtDatumDo")->setDate(to);
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
    }

private slots:
    void statementBounds()
    {
        // The period runs from 00:00 of its first day up to, not including, 00:00 of the day after its last.
        const QString l = overviewStatement(true, QDate(2026, 12, 1), QDate(2026, 12, 31)).join('\n');
        QVERIFY(l.contains("t.vreme >= '01.12.2026' and t.vreme < '01.01.2027'"));
        const QString o = overviewStatement(false, QDate(2026, 12, 1), QDate(2026, 12, 1)).join('\n');
        QVERIFY(o.contains("t.vreme >= '01.12.2026' and t.vreme < '02.12.2026'"));
        QVERIFY(o.endsWith("where (ev.radio_sati <> 0 or ev.radio_minuta <> 0)"));
    }

    // The columns' widths follow the font in use: the time column shows its whole text, the columns laid out
    // side by side keep their proportions, and a width the user dragged stays as dragged.
    void columnWidthsFollowTheFont_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("8 points") << 8;
        QTest::newRow("11 points") << 11;
        QTest::newRow("16 points") << 16;
    }
    void columnWidthsFollowTheFont()
    {
        QFETCH(int, points);
        const QFont before = QApplication::font();
        QFont f = before;
        f.setPointSize(points);
        QApplication::setFont(f);
        auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        WindowFixture fx(test::Schema::BeforeForeignKeys); // the seed holds a day of a deleted employee
        seed(fx);
        fx.open();
        fx.login("sef", "sef");
        show(fx, true, QDate(2026, 12, 13), QDate(2026, 12, 13));
        auto* view = fx.find<GridView>("cxGrid");
        QHeaderView* h = view->tableView()->header();
        const QFontMetrics fm(view->tableView()->font());
        auto shown = [&](const char* name) { return h->sectionSize(view->column(name)->index()); };

        GridColumn* vreme = view->column("DBTableViewVREME");
        const DataSet& t = *view->dataSet();
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString text = vreme->displayText(r);
            QVERIFY2(shown("DBTableViewVREME") > fm.horizontalAdvance(text), qPrintable(text));
        }
        // Name 287 and earnings 84 in the layout: the same proportion on any font.
        const double ratio = double(shown("DBTableViewNAZIV")) / shown("DBTableViewVRED_ZARADE");
        QVERIFY2(qAbs(ratio - 287.0 / 84.0) < 0.1, qPrintable(QString::number(ratio)));
        QVERIFY(shown("DBTableViewNAZIV") >= 287 * fm.height() / 14);

        // Dragged by the user: kept on a change of font and in the stored layout.
        const int dragged = shown("DBTableViewVRED_ZARADE") + 17;
        h->resizeSection(view->column("DBTableViewVRED_ZARADE")->index(), dragged);
        f.setPointSize(points + 2);
        view->setFont(f);
        QCOMPARE(shown("DBTableViewVRED_ZARADE"), dragged);
        QVERIFY(shown("DBTableViewVREME") > QFontMetrics(view->tableView()->font()).horizontalAdvance(vreme->displayText(0)));
        const QByteArray layout = view->saveLayout(false);
        view->column("DBTableViewVRED_ZARADE")->setWidth(0);
        QVERIFY(shown("DBTableViewVRED_ZARADE") != dragged);
        QVERIFY(view->restoreLayout(layout));
        QCOMPARE(shown("DBTableViewVRED_ZARADE"), dragged);
    }

    // A long period: after half a second the rows fetched so far are shown and queued events run while the
    // rows come (the window paints); the dialog is gone with the rows, and a short period shows none.
    void longPeriodShowsRowsFetched()
    {
        WindowFixture fx;
        fx.addEmployee(1, "Šef Smene", "sef", "sef", 0, 0, 1);
        fx.addEmployee(2, "Ana Ćirić", "ana", "ana");
        fx.exec("insert into evid_vremena values (1, 2, '13.12.2026 08:00', 9, 30, 8, 1, 0.5, 0, 2, 0, 9.5, 0, 0)");
        fx.exec("execute block as declare i integer = 0; begin while (i < 12000) do begin "
                "insert into evid_vremena values (:i + 2, 2, dateadd(-mod(:i, 300) day to timestamp '13.12.2026 "
                "08:00'), 8, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0); i = i + 1; end end");
        fx.open();
        fx.login("sef", "sef");
        DataSet& t = fx.window->dm().TableDataSet;

        QStringList seen; // what queued calls found while the rows came
        auto watch = [&] {
            QMetaObject::invokeMethod(
                &t,
                [&] {
                    auto* d = fx.window->findChild<QProgressDialog*>("dlgUcitavanje");
                    seen << QString("%1 %2").arg(t.isOpen() ? "open" : "fetching",
                                                  d && d->isVisible() ? d->labelText() : "-");
                },
                Qt::QueuedConnection);
        };
        watch();
        fx.clock.setStepMs(0);
        show(fx, true, QDate(2026, 12, 13), QDate(2026, 12, 13));
        QApplication::processEvents();
        QCOMPARE(seen, QStringList{"open -"}); // a short period: no dialog, nothing run meanwhile

        seen.clear();
        watch();
        fx.clock.setStepMs(300);
        show(fx, true, QDate(2025, 12, 1), QDate(2026, 12, 13));
        fx.clock.setStepMs(0);
        QCOMPARE(t.rowCount(), 12001);
        // The first report comes at 300 ms, the second at 600 ms: shown.
        QCOMPARE(seen, QStringList{"fetching Ucitano redova: 8192"});
        QVERIFY(!fx.window->findChild<QProgressDialog*>("dlgUcitavanje"));
        // The progress of that open is no longer followed: another long open shows no dialog.
        fx.clock.setStepMs(300);
        t.close();
        t.open();
        fx.clock.setStepMs(0);
        QVERIFY(!fx.window->findChild<QProgressDialog*>("dlgUcitavanje"));
    }

    void employeesAndOperationsOverview()
    {
        // A day of an employee deleted meanwhile: only a database made before its foreign keys holds one.
        WindowFixture fx(test::Schema::BeforeForeignKeys);
        seed(fx);
        TfrmKelmora& w = fx.open();
        DataSet& t = w.dm().TableDataSet;
        // Before a supervisor logs in the overview stays closed.
        QVERIFY(!t.isOpen());
        fx.login("sef", "sef");
        QVERIFY2(!fx.prompt.texts().contains("Pogresno korisnicko ime i/ili lozinka!"), qPrintable(fx.prompt.texts().join("|")));
        QVERIFY(!t.isOpen()); // logging in does not fill it

        show(fx, true, QDate(2026, 12, 13), QDate(2026, 12, 13));
        QVERIFY2(fx.prompt.shown.isEmpty() || !fx.prompt.lastText().contains("rror"), qPrintable(fx.prompt.lastText()));
        QVERIFY(t.isOpen());
        QCOMPARE(t.rowCount(), 3); // the 00:00 record of the next day is not in the period
        auto* view = fx.find<GridView>("cxGrid");
        QVERIFY(view->column("DBTableViewUkupnaZarada")->isVisible());
        QVERIFY(!view->column("DBTableViewOPERACIJA")->isVisible());
        double total = 0;
        bool sawFixedPart = false, sawOrphan = false;
        for (int r = 0; r < t.rowCount(); ++r) {
            const int evid = int(t.cell(r, t.fieldIndex("EVID")).toInt());
            const double pay = t.cell(r, t.fieldIndex("UkupnaZarada")).toDouble();
            total += pay;
            if (evid == 1) // (8 + 0.5) * 500 + 1 * 700 + 2 * 300
                QCOMPARE(pay, 5550.0);
            if (evid == 3) {
                sawFixedPart = true;
                QCOMPARE(pay, 15000.0);
            }
            if (evid == 4) { // the employee no longer exists: no name, no pay
                sawOrphan = true;
                QVERIFY(t.cell(r, t.fieldIndex("NAZIV")).isNull());
                QVERIFY(t.cell(r, t.fieldIndex("VRED_ZARADE")).isNull());
                QCOMPARE(pay, 0.0);
            }
        }
        QVERIFY(sawFixedPart && sawOrphan);
        QCOMPARE(view->footerValue(view->column("DBTableViewUkupnaZarada")).toDouble(), total);

        // By operations: one row per operation entry; the fixed-part record (0 h 0 min) is left out.
        show(fx, false, QDate(2026, 12, 13), QDate(2026, 12, 13));
        QCOMPARE(t.rowCount(), 3);
        QVERIFY(view->column("DBTableViewOPERACIJA")->isVisible());
        QVERIFY(!view->column("DBTableViewUkupnaZarada")->isVisible());

        // A period whose first day lies after its last day is empty.
        show(fx, true, QDate(2026, 12, 14), QDate(2026, 12, 13));
        QCOMPARE(t.rowCount(), 0);
    }
};

KEL_TEST_MAIN(TestOverview)
#include "tst_overview.moc"
