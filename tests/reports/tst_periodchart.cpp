// The chart of the period overview: its figures against the overview's rows and sums, and the window
// opened from the toolbar.
#include "WindowFixture.h"
#include "reports/PeriodChart.h"
#include "reports/core/PeriodChartData.h"
#include "workbench/GridView.h"

#include <QAction>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kel;
using test::WindowFixture;

namespace
{

// Two months of two employees. Ana: November 8 h worked for 6 norm hours (two operation entries), December
// 9 h 30 min for 10 norm hours and a fixed-part record of 0 h; Bojan: December 7 h 30 min for 5 norm hours
// and a day of 8 h without operations. A record of January lies outside the period.
void seed(WindowFixture& fx)
{
    fx.addEmployee(1, "Sef Smene", "sef", "sef", 0, 0, 1);
    fx.addEmployee(2, "Ana Ćirić", "ana", "ana");
    fx.addEmployee(3, "Bojan Zec", "bojan", "bojan");
    fx.addOperation(1, "Sečenje", "36");
    fx.addOperation(2, "Bušenje", "72");
    fx.exec("insert into evid_vremena values (1, 2, '10.11.2026 08:00', 8, 0, 6, 0, 0, 0, 0, 0, 6, 0, 0)");
    fx.exec(
        "insert into evid_vremena values (2, 2, '02.12.2026 08:00', 9, 30, 8, 1.5, 0.5, 0, 0, 0, 10, 0, 0)");
    fx.exec("insert into evid_vremena values (3, 3, '03.12.2026 08:00', 7, 30, 5, 0, 0, 0, 0, 0, 5, 0, 0)");
    fx.exec("insert into evid_vremena values (4, 3, '04.12.2026 08:00', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    fx.exec(
        "insert into evid_vremena values (5, 2, '01.12.2026 00:00', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15000)");
    fx.exec("insert into evid_vremena values (6, 2, '04.01.2027 08:00', 8, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0)");
    fx.exec("insert into evid_operacija values (1, 1, 400, 36, 4, 0, 1, null)");
    fx.exec("insert into evid_operacija values (2, 2, 100, 72, 2, 0, 1, null)");
    fx.exec("insert into evid_operacija values (3, 1, 1000, 36, 10, 0, 2, null)");
    fx.exec("insert into evid_operacija values (4, 2, 250, 72, 5, 0, 3, null)");
}

void showOverview(WindowFixture& fx, bool byEmployees)
{
    fx.find<QRadioButton>(byEmployees ? "rbIzvZap" : "rbIzvOp")->setChecked(true);
    fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 11, 1));
    fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 31));
    QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
}

double footer(GridView* view, const char* field)
{
    return view->footerValue(view->column(QStringLiteral("DBTableView") + QLatin1String(field))).toDouble();
}

} // namespace

class TestPeriodChart : public QObject
{
    Q_OBJECT

private slots:
    void figuresMatchTheOverview_data()
    {
        QTest::addColumn<bool>("byEmployees");
        QTest::addColumn<QString>("nameFilter");
        // One text per employee and month shown: "name|MM.yyyy|norm hours|worked hours".
        QTest::addColumn<QStringList>("expected");
        const QStringList both{"Ana Ćirić|11.2026|6.00|8.00", "Ana Ćirić|12.2026|10.00|9.50",
                               "Bojan Zec|11.2026|0.00|0.00", "Bojan Zec|12.2026|5.00|15.50"};
        QTest::newRow("employees overview") << true << QString() << both;
        // A record with two operation entries is two rows; its worked time still counts once.
        QTest::newRow("operations overview") << false << QString() << both;
        QTest::newRow("employees overview, filtered")
            << true << "Bojan%" << QStringList{"Bojan Zec|12.2026|5.00|15.50"};
        QTest::newRow("operations overview, filtered")
            << false << "Ana%" << QStringList{"Ana Ćirić|11.2026|6.00|8.00", "Ana Ćirić|12.2026|10.00|9.50"};
    }

    void figuresMatchTheOverview()
    {
        QFETCH(bool, byEmployees);
        QFETCH(QString, nameFilter);
        QFETCH(QStringList, expected);

        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        showOverview(fx, byEmployees);
        DataSet& t = w.dm().TableDataSet;
        QVERIFY(t.isOpen());
        auto* view = fx.find<GridView>("cxGrid");
        if (!nameFilter.isEmpty()) view->setFilterRowText(view->column("DBTableViewNAZIV"), nameFilter);

        const PeriodChartData data =
            PeriodChartData::fromOverview(t, view->recordsInViewOrder(), !byEmployees);
        QStringList actual;
        for (int e = 0; e < data.employees().size(); ++e)
            for (int m = 0; m < data.months().size(); ++m) {
                const ChartHours h = data.cell(e, m);
                actual << QStringLiteral("%1|%2|%3|%4")
                              .arg(data.employees()[e].name, data.months()[m].toString("MM.yyyy"),
                                   QString::number(h.normHours, 'f', 2),
                                   QString::number(h.workedHours, 'f', 2));
            }
        QCOMPARE(actual, expected);

        // The chart's norm hours are the overview's own sums of the rows shown.
        const double normSum = byEmployees
                                   ? footer(view, "REDOVNI_SATI") + footer(view, "PREKOVREMENI_SATI") +
                                         footer(view, "DODATNI_SATI")
                                   : footer(view, "ZARADJENO_SATI");
        QCOMPARE(data.total().normHours, normSum);
        double perEmployee = 0;
        for (int e = 0; e < data.employees().size(); ++e)
            perEmployee += data.employeeTotal(e).normHours;
        QCOMPARE(perEmployee, normSum);
    }

    void emptyOverviewGivesNoFigures()
    {
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        DataSet& t = w.dm().TableDataSet;
        QVERIFY(PeriodChartData::fromOverview(t, {}, false).isEmpty()); // closed
        fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 12, 31));
        fx.find<QDateEdit>("edtDatumDo")->setDate(QDate(2026, 12, 1));
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
        QVERIFY(t.isOpen());
        const PeriodChartData data =
            PeriodChartData::fromOverview(t, fx.find<GridView>("cxGrid")->recordsInViewOrder(), false);
        QVERIFY(data.isEmpty());
        QCOMPARE(data.total().normHours, 0.0);
        QVERIFY(!data.total().hasEfficiency());
    }

    void chartWindowFromTheToolbar()
    {
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        showOverview(fx, true);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
        auto* chart = w.findChild<PeriodChart*>("frmGrafikon");
        QVERIFY(chart);
        QVERIFY(chart->isVisible());

        // All employees: month sums; efficiency only where time was worked.
        QCOMPARE(chart->normSet->count(), 2);
        QCOMPARE(chart->normSet->at(0), 6.0);
        QCOMPARE(chart->normSet->at(1), 15.0);
        QCOMPARE(chart->workedSet->at(0), 8.0);
        QCOMPARE(chart->workedSet->at(1), 25.0);
        QCOMPARE(chart->efficiencyLine->count(), 2);
        QCOMPARE(chart->efficiencyLine->at(1), QPointF(1, 60.0));

        // One employee; a month without worked time has no efficiency point.
        chart->cobZaposleni->setCurrentIndex(chart->cobZaposleni->findText("Bojan Zec"));
        QCOMPARE(chart->normSet->at(0), 0.0);
        QCOMPARE(chart->normSet->at(1), 5.0);
        QCOMPARE(chart->efficiencyLine->count(), 1);
        QCOMPARE(chart->efficiencyLine->at(0).x(), 1.0);

        // Hovering a bar shows that month's values.
        emit chart->workedSet->hovered(true, 1);
        QCOMPARE(chart->lblVrednosti->text(),
                 QString("12.2026: Norma sati 5.00, Radio sati 15.50, Efikasnost 32.3 %"));

        // Saving: the file name is asked for, then the file is written; a cancelled box writes nothing.
        QTemporaryDir dir;
        const QString png = dir.filePath("chart.png");
        const QString pdf = dir.filePath("chart.pdf");
        fx.prompt.inputs.enqueue(png);
        QTest::mouseClick(chart->btnSacuvajPng, Qt::LeftButton);
        QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart->chartView->size() * chart->chartView->devicePixelRatioF());
        fx.prompt.inputs.enqueue(pdf);
        QTest::mouseClick(chart->btnSacuvajPdf, Qt::LeftButton);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 2000);
        QTest::mouseClick(chart->btnSacuvajPdf, Qt::LeftButton); // cancelled
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(fx.prompt.shown.size(), 3);
        QVERIFY(fx.prompt.shown[0].text.endsWith(".png"));

        // Saving where nothing can be written says so.
        fx.prompt.inputs.enqueue(dir.filePath("no/such/dir/chart.png"));
        QTest::mouseClick(chart->btnSacuvajPng, Qt::LeftButton);
        QVERIFY(fx.prompt.lastText().startsWith("Datoteka "));

        // Printing goes through the report's print preview.
        QString previewTitle;
        chart->onPreviewShown = [&](QPrintPreviewDialog* preview) {
            previewTitle = preview->windowTitle();
            preview->reject();
        };
        QTest::mouseClick(chart->btnStampaj, Qt::LeftButton);
        QCOMPARE(previewTitle, QString("Norma i radni sati: Bojan Zec, 01.11.2026 - 31.12.2026"));

        // The command again after a new overview refreshes the same window and keeps the employee.
        fx.find<QDateEdit>("edtDatumOd")->setDate(QDate(2026, 12, 1));
        QTest::mouseClick(fx.find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
        w.findChild<QAction*>("btnGrafikon")->trigger();
        QCOMPARE(w.findChildren<PeriodChart*>().size(), 1);
        QCOMPARE(chart->cobZaposleni->currentText(), QString("Bojan Zec"));
        QCOMPARE(chart->normSet->count(), 1);
        QCOMPARE(chart->normSet->at(0), 5.0);

        // Everyone's hours leave the screen with the supervisor.
        QPointer<PeriodChart> shown(chart);
        QTest::mouseClick(fx.find<QPushButton>("btnLogOut"), Qt::LeftButton);
        QTRY_VERIFY(!shown);
    }

    // "Zatvori" and Escape close the chart's window (and the window goes).
    void chartClosesWithZatvoriOrEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Zatvori") << false;
        QTest::newRow("Escape") << true;
    }
    void chartClosesWithZatvoriOrEscape()
    {
        QFETCH(bool, escape);
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("sef", "sef");
        showOverview(fx, true);
        w.findChild<QAction*>("btnGrafikon")->trigger();
        QPointer<PeriodChart> chart(w.findChild<PeriodChart*>("frmGrafikon"));
        QVERIFY(chart && chart->isVisible());
        QCOMPARE(chart->btnZatvori->text(), QString("Zatvori"));
        if (escape) {
            // Where the keyboard is in the window: the employee list.
            chart->cobZaposleni->setFocus();
            QTest::keyClick(chart->cobZaposleni, Qt::Key_Escape);
        } else {
            QTest::mouseClick(chart->btnZatvori, Qt::LeftButton);
        }
        QTRY_VERIFY(!chart);
        QVERIFY(w.isVisible());
    }

    void onlyForSupervisors()
    {
        WindowFixture fx;
        seed(fx);
        TfrmKelmora& w = fx.open();
        fx.login("ana", "ana");
        w.findChild<QAction*>("btnGrafikon")->trigger();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!w.findChild<PeriodChart*>("frmGrafikon"));
    }
};

KEL_TEST_MAIN(TestPeriodChart)
#include "tst_periodchart.moc"
