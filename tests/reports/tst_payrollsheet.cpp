// The payroll sheet: hand-computed figures of a small workshop to the cent, a line per employee and set of
// rates, the printed sheet's pages, the right to open it, and a seeded month whose every employee's figures
// and totals are those of the period overview and of the printed employee report.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "WindowFixture.h"
#include "YearOfWork.h"

#include "data/core/Patterns.h"
#include "reports/PayrollWindow.h"
#include "reports/PrintedReport.h"
#include "reports/ReportsRoom.h"
#include "reports/core/PayrollReport.h"
#include "reports/core/PayrollSheet.h"
#include "workbench/GridView.h"

#include <QDateEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

using namespace kel;

namespace
{

const QString kMoneyMask = QStringLiteral("###,##0.00");

QString money(const Value& v, const QString& mask = kMoneyMask)
{
    const Decimal d = v.toDecimal(4);
    return formatDecimal(d.units, d.scale, mask, QLocale());
}

QString hours(const Value& v)
{
    return formatNumber(v.toDouble(), QStringLiteral("0.00"), QLocale());
}

Value decimalSum(const Value& a, const Value& b)
{
    return Value::fromDecimal(a.toDecimal(4).units + b.toDecimal(4).units, 4);
}

// The text items of an element on every page, in print order.
QStringList textsOf(const ReportDocument& doc, const QString& element)
{
    QStringList out;
    for (const ReportPage& p : doc.pages)
        for (const ReportTextItem& t : p.textsOf(element))
            out << t.text;
    return out;
}

} // namespace

class TestPayrollSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModule> dm;

    void employee(int id, const QString& name, const QString& rates)
    {
        test::addPaidEmployee(dm->FIBDatabase, id, name, rates);
    }

    // Hours: regular, overtime, additional, sick, annual, absence, holiday; then the fixed part.
    void record(int evid, int zapid, const QString& stamp, const QString& hours, const QString& fixed = "0")
    {
        test::addTimeRecord(dm->FIBDatabase, evid, zapid, stamp, 8, hours, fixed);
    }

    int lineOf(const PayrollSheet& s, const QString& name)
    {
        for (int i = 0; i < s.lineCount(); ++i)
            if (s.value(i, "NAZIV").toString() == name) return i;
        return -1;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        dm = std::make_unique<DataModule>();
        // A record of an employee deleted meanwhile can stand only in a database made before the foreign
        // keys.
        test::createFreshDatabase(dm->FIBDatabase, QString(), test::Schema::BeforeForeignKeys);
    }
    void cleanup() { dm.reset(); }

    // Two employees, a few days with every hour kind and a fixed part, figured by hand.
    void handComputedFigures()
    {
        //              rates: regular, overtime, sick, annual, absence, holiday, fixed part
        employee(1, "Ana Kovac", "512.50, 768.75, 400.10, 450, 0, 600.33, 20000");
        employee(2, "Bojan Savic", "300, 450, 210, 300, 100, 300, 0");
        record(1, 1, "03.03.2025 15:00:00", "8, 1.5, 0.25, 0, 0, 0, 0");
        record(2, 1, "04.03.2025 15:00:00", "7.75, 0, 0, 0, 0, 0, 0");
        record(3, 1, "05.03.2025 00:00:00", "0, 0, 0, 8, 0, 0, 0");
        record(4, 1, "06.03.2025 00:00:00", "0, 0, 0, 0, 8, 0, 0");
        record(5, 1, "07.03.2025 00:00:00", "0, 0, 0, 0, 0, 0, 8");
        record(6, 1, "31.03.2025 23:59:59", "0, 0, 0, 0, 0, 0, 0", "20000");
        record(7, 2, "03.03.2025 15:00:00", "8, 2, 1.1, 0, 0, 0, 0");
        record(8, 2, "04.03.2025 00:00:00", "0, 0, 0, 0, 0, 4, 0");
        record(9, 2, "10.03.2025 00:00:00", "0, 0, 0, 8, 0, 0, 0");
        // Outside the period: the day after its last day at midnight, and the day before its first.
        record(10, 2, "01.04.2025 00:00:00", "8, 0, 0, 0, 0, 0, 0");
        record(11, 2, "28.02.2025 15:00:00", "8, 0, 0, 0, 0, 0, 0");
        // An employee row that is gone: the fixed part counts, the hours have no rate and no amount.
        record(12, 77, "12.03.2025 15:00:00", "6, 0, 0, 0, 0, 0, 0", "1500");

        const PayrollSheet s = PayrollSheet::read(dm->FIBDatabase, QDate(2025, 3, 1), QDate(2025, 3, 31));
        QCOMPARE(s.lineCount(), 3);
        QCOMPARE(s.employeeCount(), 3);
        QCOMPARE(s.value(0, "NAZIV").toString(), QString()); // the name that is gone sorts first
        const int ana = lineOf(s, "Ana Kovac");
        const int bojan = lineOf(s, "Bojan Savic");
        QVERIFY(ana >= 0 && bojan >= 0);

        struct Expect {
            const char* field;
            const char* ana;
            const char* bojan;
        };
        // Ana: regular 15.75 h x 512.50 = 8,071.875; additional 0.25 h x 512.50 = 128.125; overtime 1.5 x
        // 768.75 = 1,153.125; sick 8 x 400.10 = 3,200.80; annual 8 x 450 = 3,600; holiday 8 x 600.33 =
        // 4,802.64; fixed 20,000; to pay 40,956.565, rounded once (the rounded parts would add up to
        // 40,956.58). Bojan: regular 8 x 300; additional 1.1 x 300 = 330; overtime 2 x 450; absence 4 x 100;
        // sick 8 x 210.
        const Expect money[] = {
            {"VRED_RED", "8,071.88", "2,400.00"},    {"VRED_DOD", "128.13", "330.00"},
            {"VRED_OT", "1,153.13", "900.00"},       {"VRED_BOL", "3,200.80", "1,680.00"},
            {"VRED_GOD", "3,600.00", "0.00"},        {"VRED_ODS", "0.00", "400.00"},
            {"VRED_PR", "4,802.64", "0.00"},         {"FIKSNI_DEO", "20,000.00", "0.00"},
            {"ZA_ISPLATU", "40,956.57", "5,710.00"},
        };
        for (const Expect& e : money) {
            QCOMPARE(::money(s.value(ana, e.field)), QString(e.ana));
            QCOMPARE(::money(s.value(bojan, e.field)), QString(e.bojan));
        }
        const Expect hourFigures[] = {
            {"REDOVNI_SATI", "15.75", "8.00"}, {"PREKOVREMENI_SATI", "1.50", "2.00"},
            {"DODATNI_SATI", "0.25", "1.10"},  {"SATI_BOL", "8.00", "8.00"},
            {"SATI_GOD", "8.00", "0.00"},      {"SATI_ODS", "0.00", "4.00"},
            {"SATI_PR", "8.00", "0.00"},       {"UKUP_SATI", "41.50", "23.10"},
        };
        for (const Expect& e : hourFigures) {
            QCOMPARE(hours(s.value(ana, e.field)), QString(e.ana));
            QCOMPARE(hours(s.value(bojan, e.field)), QString(e.bojan));
        }
        // The rate each amount was made with; additional hours at the regular rate.
        QCOMPARE(::money(s.value(ana, "SATNICA_RED")), QString("512.50"));
        QCOMPARE(::money(s.value(ana, "SATNICA_DOD")), QString("512.50"));
        QCOMPARE(::money(s.value(ana, "SATNICA_OT")), QString("768.75"));
        QCOMPARE(::money(s.value(ana, "SATNICA_PR")), QString("600.33"));
        QCOMPARE(::money(s.value(bojan, "SATNICA_ODS")), QString("100.00"));

        // The gone employee: hours without rate or amount, the fixed part paid.
        QVERIFY(s.value(0, "SATNICA_RED").isNull());
        QVERIFY(s.value(0, "VRED_RED").isNull());
        QCOMPARE(hours(s.value(0, "REDOVNI_SATI")), QString("6.00"));
        QCOMPARE(::money(s.value(0, "ZA_ISPLATU")), QString("1,500.00"));

        // The workshop's totals: each figure over the three lines, summed exactly and rounded once.
        QCOMPARE(::money(s.total("VRED_RED")), QString("10,471.88"));
        QCOMPARE(::money(s.total("VRED_DOD")), QString("458.13"));
        QCOMPARE(::money(s.total("ZA_ISPLATU")), QString("48,166.57"));
        QCOMPARE(::money(s.total("FIKSNI_DEO")), QString("21,500.00"));
        QCOMPARE(hours(s.total("REDOVNI_SATI")), QString("29.75"));
        QCOMPARE(hours(s.total("UKUP_SATI")), QString("70.60"));
        QVERIFY(s.total("SATNICA_RED").isNull());

        // The printed sheet: the totals at the end, a row per line, headings on every page.
        const auto rows = payrollReportRows(s);
        const ReportDocument doc = layoutReport(
            makePayrollReport(s, QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 4, 2)), *rows);
        QCOMPARE(doc.pages.size(), 1);
        QCOMPARE(textsOf(doc, "sumZA_ISPLATU"), QStringList{"48,166.57"});
        QCOMPARE(textsOf(doc, "sumVRED_RED"), QStringList{"10,471.88"});
        QCOMPARE(textsOf(doc, "dbZA_ISPLATU"), (QStringList{"1,500.00", "40,956.57", "5,710.00"}));
        QCOMPARE(textsOf(doc, "lblBrojZaposlenih"), QStringList{"Zaposlenih: 3"});
        QCOMPARE(textsOf(doc, "lblPeriod"), QStringList{"Period: 01.03.2025 - 31.03.2025"});
    }

    // Rates that changed inside the period give a line for each set of rates, so the rate shown is the one
    // the amounts were made with, and the days each line covers; grouped by employee, the grid puts the
    // lines together with their sums. The sheet's window has no empty filter row under its header.
    void aLinePerEmployeeAndRate()
    {
        DataSet rows("rows", nullptr);
        rows.setFields(PayrollSheet::sourceFields());
        auto row = [&](int zapid, const char* name, double regular, int rate, double overtime,
                       int overtimeRate, int day) {
            std::vector<Value> v(size_t(rows.fieldCount()));
            auto set = [&](const char* f, const Value& x) { v[size_t(rows.fieldIndex(f))] = x; };
            set("ZAPID", Value::fromInt(zapid));
            set("VREME", Value::fromDateTime(QDateTime(QDate(2025, 3, day), QTime(7, 0))));
            set("NAZIV", Value::fromText(name));
            for (const PayKind& k : PayrollSheet::kinds())
                set(qPrintable(k.hours), Value::fromDouble(0));
            set("REDOVNI_SATI", Value::fromDouble(regular));
            set("PREKOVREMENI_SATI", Value::fromDouble(overtime));
            for (const char* r :
                 {"VRDNOST_SATA_BOL", "VRDNOST_SATA_GOD", "VRDNOST_SATA_ODS", "VRDNOST_SATA_PR"})
                set(r, Value::fromDecimal(0, 2));
            set("VREDNOST_SATA", Value::fromDecimal(rate * 100, 2));
            set("VRDNOST_SATA_OT", Value::fromDecimal(overtimeRate * 100, 2));
            set("VRED_ZARADE", Value::fromDouble(regular * rate));
            set("VRED_OT", Value::fromDouble(overtime * overtimeRate));
            for (const char* p : {"VRED_BOL", "VRED_GOD", "VRED_ODS", "VRED_PR"})
                set(p, Value::fromDecimal(0, 4));
            rows.appendFetched(v);
        };
        row(5, "Vera Ras", 8, 500, 1, 700, 3);
        row(5, "Vera Ras", 8, 550, 0, 700, 17); // the regular rate raised on the 15th
        row(5, "Vera Ras", 4, 500, 0, 700, 10);
        row(6, "Ivo Zec", 8, 300, 2, 450, 5);
        const PayrollSheet s = PayrollSheet::fromOverviewRows(rows);
        QCOMPARE(s.lineCount(), 3);
        QCOMPARE(s.employeeCount(), 2);
        QCOMPARE(s.value(0, "NAZIV").toString(), QString("Ivo Zec"));
        QCOMPARE(::money(s.value(1, "SATNICA_RED")), QString("500.00"));
        QCOMPARE(hours(s.value(1, "REDOVNI_SATI")), QString("12.00"));
        QCOMPARE(::money(s.value(1, "VRED_RED")), QString("6,000.00"));
        QCOMPARE(::money(s.value(2, "SATNICA_RED")), QString("550.00"));
        QCOMPARE(::money(s.value(2, "VRED_RED")), QString("4,400.00"));
        QCOMPARE(::money(s.total("ZA_ISPLATU")), QString("14,400.00"));
        QCOMPARE(s.value(1, "OD").toDate(), QDate(2025, 3, 3));
        QCOMPARE(s.value(1, "DO").toDate(), QDate(2025, 3, 10));
        QCOMPARE(s.value(2, "OD").toDate(), QDate(2025, 3, 17));
        QCOMPARE(s.value(2, "DO").toDate(), QDate(2025, 3, 17));

        // In the window's grid, grouped by employee: one group per employee with the sums of its lines.
        test::ScriptedPrompt prompt;
        ManualClock clock{QDateTime(QDate(2025, 4, 1), QTime(8, 0))};
        PayrollWindow w(prompt, clock);
        w.setSheet(s, QDate(2025, 3, 1), QDate(2025, 3, 31));
        GridView* grid = w.grid();
        QVERIFY(!grid->filterRowVisible());
        QCOMPARE(grid->column("cxGridDBPlatniSpisakOD")->displayText(2), QString("17.03.2025"));
        QVERIFY(grid->column("cxGridDBPlatniSpisakOD")->isVisible());
        GridColumn* name = grid->column("cxGridDBPlatniSpisakNAZIV");
        grid->groupBy(name);
        GridModel* model = grid->model();
        QCOMPARE(int(model->rootGroup()->groups.size()), 2);
        const GroupNode* vera = model->rootGroup()->groups[1].get();
        QCOMPARE(model->groupFooterText(vera, grid->column("cxGridDBPlatniSpisakVRED_RED")),
                 QString("10,400.00"));
        QCOMPARE(model->groupFooterText(vera, grid->column("cxGridDBPlatniSpisakZA_ISPLATU")),
                 QString("11,100.00"));
        QCOMPARE(grid->footerText(grid->column("cxGridDBPlatniSpisakZA_ISPLATU")), QString("14,400.00"));
        QCOMPARE(grid->footerText(grid->column("cxGridDBPlatniSpisakSATNICA_RED")), QString());
    }
};

// A seeded year's month against the overview and the printed report, and the right to open the sheet.
class TestPayrollWorkshop : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::WindowFixture> fx;
    test::YearOfWork year;
    const QDate from{2025, 3, 1};
    const QDate to{2025, 3, 31};

    GridView* overview() const { return fx->find<GridView>("cxGrid"); }

    void showOverview()
    {
        fx->find<QRadioButton>("rbIzvZap")->setChecked(true);
        fx->find<QDateEdit>("edtDatumOd")->setDate(from);
        fx->find<QDateEdit>("edtDatumDo")->setDate(to);
        QTest::mouseClick(fx->find<QPushButton>("btnFiltriraj"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<test::WindowFixture>();
        year = test::seedYearOfWork(fx->seed, 2025);
        fx->addEmployee(99, "Sef Smene", "sef", "sef", 0, 0, 1);
        fx->addEmployee(98, "Katarina Katalog", "kat", "kat", 1, 1, 0);
        fx->open();
    }
    void cleanupTestCase() { fx.reset(); }

    void refusedWithoutTheRight()
    {
        fx->login("kat", "kat");
        const auto out =
            qScopeGuard([&] { QTest::mouseClick(fx->find<QPushButton>("sbPrijavaOdjava"), Qt::LeftButton); });
        const QStringList before = fx->prompt.texts();
        fx->find<QPushButton>("btnPlatniSpisak")->click();
        fx->window->reports->btnPlatniSpisakClick();
        QVERIFY(!fx->window->reports->payroll());
        QVERIFY(!fx->window->findChild<PayrollWindow*>());
        QCOMPARE(fx->prompt.texts(), before);
    }

    void monthAgreesWithOverviewAndReport()
    {
        fx->login("sef", "sef");
        showOverview();
        GridView* ov = overview();
        GridModel* om = ov->model();
        auto ovCol = [&](const QString& f) { return ov->column("DBTableView" + f); };
        om->groupBy(ovCol("NAZIV"));
        const auto ungroup = qScopeGuard([&] { om->clearGrouping(); });

        QTest::mouseClick(fx->find<QPushButton>("btnPlatniSpisak"), Qt::LeftButton);
        PayrollWindow* w = fx->window->reports->payroll();
        QVERIFY(w && w->isVisible());
        const PayrollSheet& s = w->sheet();
        QCOMPARE(s.lineCount(), year.employees);
        GridView* sg = w->grid();
        auto sCol = [&](const QString& f) { return sg->column("cxGridDBPlatniSpisak" + f); };
        const QStringList same{"REDOVNI_SATI", "PREKOVREMENI_SATI", "DODATNI_SATI", "SATI_BOL", "SATI_GOD",
                               "SATI_ODS",     "SATI_PR",           "VRED_OT",      "VRED_BOL", "VRED_GOD",
                               "VRED_ODS",     "VRED_PR",           "FIKSNI_DEO"};
        // Per employee: the sheet grid's row against the overview's group footer.
        sg->groupBy(sCol("NAZIV"));
        const GroupNode* sRoot = sg->model()->rootGroup();
        QCOMPARE(int(om->rootGroup()->groups.size()), year.employees);
        QCOMPARE(int(sRoot->groups.size()), year.employees);
        const int fName = om->dataSet()->fieldIndex("NAZIV");
        for (size_t g = 0; g < sRoot->groups.size(); ++g) {
            const GroupNode* on = om->rootGroup()->groups[g].get();
            const GroupNode* sn = sRoot->groups[g].get();
            const QString name = om->dataSet()->cell(om->engine().groupRecord(on), fName).toString();
            const int line = [&] {
                for (int i = 0; i < s.lineCount(); ++i)
                    if (s.value(i, "NAZIV").toString() == name) return i;
                return -1;
            }();
            QVERIFY2(line >= 0, qPrintable(name));
            for (const QString& f : same)
                QVERIFY2(sg->model()->groupFooterText(sn, sCol(f)) == om->groupFooterText(on, ovCol(f)),
                         qPrintable(QString("%1 %2: sheet %3, overview %4")
                                        .arg(name, f, sg->model()->groupFooterText(sn, sCol(f)),
                                             om->groupFooterText(on, ovCol(f)))));
            QCOMPARE(sg->model()->groupFooterText(sn, sCol("ZA_ISPLATU")),
                     om->groupFooterText(on, ovCol("UkupnaZarada")));
            // Regular and additional hours' amounts add up to the overview's VRED_ZARADE.
            QCOMPARE(money(decimalSum(s.value(line, "VRED_RED"), s.value(line, "VRED_DOD")),
                           ovCol("VRED_ZARADE")->effectiveFormat()),
                     om->groupFooterText(on, ovCol("VRED_ZARADE")));
        }
        // The footers: the workshop's totals.
        for (const QString& f : same)
            QCOMPARE(sg->footerText(sCol(f)), ov->footerText(ovCol(f)));
        QCOMPARE(sg->footerText(sCol("ZA_ISPLATU")), ov->footerText(ovCol("UkupnaZarada")));
        QCOMPARE(sg->footerText(sCol("UKUP_SATI")), ov->footerText(ovCol("UKUP_SATI")));
        QCOMPARE(money(decimalSum(s.total("VRED_RED"), s.total("VRED_DOD")),
                       ovCol("VRED_ZARADE")->effectiveFormat()),
                 ov->footerText(ovCol("VRED_ZARADE")));

        // The printed employee report of the same period: each employee's TOTAL is the sheet's amount to pay.
        PrintedReport* printed = fx->window->reports->printed;
        printed->onPreviewShown = [](QPrintPreviewDialog* preview) { preview->close(); };
        printed->cxButton1Click();
        QMap<QString, QString> reportTotal;
        QMap<int, QString> groupName;
        for (const ReportPage& p : printed->document().pages)
            for (const ReportTextItem& t : p.texts) {
                const ReportBandItem& band = p.bands[t.band];
                if (t.element == "dbKorisnik")
                    groupName[band.group] += (groupName[band.group].isEmpty() ? "" : " ") + t.text;
                if (t.element == "sumTotal") reportTotal[groupName[band.group]] = t.text;
            }
        QCOMPARE(reportTotal.size(), year.employees);
        for (int i = 0; i < s.lineCount(); ++i)
            QCOMPARE(reportTotal.value(s.value(i, "NAZIV").toString()), money(s.value(i, "ZA_ISPLATU")));

        // The printed sheet: a row per employee over several pages with their headings, every amount whole,
        // the totals once at the end as the grid's footer shows them.
        w->onPreviewShown = [](QPrintPreviewDialog* preview) {
            QCOMPARE(preview->windowTitle(), QString("Platni spisak"));
            preview->close();
        };
        QTest::mouseClick(w->btnStampaj, Qt::LeftButton);
        const ReportDocument& doc = w->document();
        QVERIFY(doc.pages.size() > 1);
        for (const ReportPage& p : doc.pages)
            QCOMPARE(p.textsOf("lblZaposleni").size(), 1);
        const QStringList pay = textsOf(doc, "dbZA_ISPLATU");
        QCOMPARE(pay.size(), year.employees);
        for (int i = 0; i < s.lineCount(); ++i)
            QCOMPARE(pay[i],
                     sg->model()->summaryText(SummaryItem{sCol("ZA_ISPLATU"), SummaryKind::Sum, {}, false},
                                              s.value(i, "ZA_ISPLATU")));
        for (const ReportPage& p : doc.pages)
            for (const ReportTextItem& t : p.texts)
                QVERIFY2(!t.text.startsWith("##"), qPrintable(t.element + " does not fit: " + t.text));
        QCOMPARE(textsOf(doc, "sumZA_ISPLATU"), QStringList{sg->footerText(sCol("ZA_ISPLATU"))});
        QCOMPARE(textsOf(doc, "sumVRED_OT"), QStringList{sg->footerText(sCol("VRED_OT"))});
        QCOMPARE(textsOf(doc, "sumREDOVNI_SATI"), QStringList{sg->footerText(sCol("REDOVNI_SATI"))});
        QVERIFY(doc.pages.last().textsOf("sumZA_ISPLATU").size() == 1);

        // The sheet leaves the screen with the supervisor.
        QPointer<PayrollWindow> open = w;
        QTest::mouseClick(fx->find<QPushButton>("sbPrijavaOdjava"), Qt::LeftButton);
        QTRY_VERIFY(!open || !open->isVisible());
    }
};

int main(int argc, char** argv)
{
    kel::test::prepareEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int rc = 0;
    {
        TestPayrollSheet a;
        QTEST_SET_MAIN_SOURCE_PATH
        rc |= QTest::qExec(&a, argc, argv);
        TestPayrollWorkshop b;
        rc |= QTest::qExec(&b, argc, argv);
    }
    kel::test::finishEnvironment();
    return rc;
}

#include "tst_payrollsheet.moc"
