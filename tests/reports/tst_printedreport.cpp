// The button "Za zaposlene" against a real database: the rows of the period, grouped by employee, shown in
// the preview; empty date boxes and database errors end in a message without a preview.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include "kernel/core/Prompt.h"
#include "reports/PrintedReport.h"
#include "reports/core/EmployeeReport.h"

#include <QApplication>
#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

using namespace kel;

class TestPrintedReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataModule> dm;
    std::unique_ptr<test::ScriptedPrompt> prompt;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PrintedReport> report;
    int previews = 0;
    int previewPages = -1;

    void employee(int id, const QString& name, const QString& rates)
    {
        test::addPaidEmployee(dm->FIBDatabase, id, name, rates);
    }

    // Hours: regular, overtime, additional, sick, annual, absence, holiday; then the fixed part.
    void record(int evid, int zapid, const QString& stamp, const QString& hours, const QString& fixed = "0")
    {
        test::addTimeRecord(dm->FIBDatabase, evid, zapid, stamp, 0, hours, fixed);
    }

    void setPeriod(QDate from, QDate to)
    {
        report->dateFrom = [from] { return from; };
        report->dateTo = [to] { return to; };
    }

    QString footer(int group, const QString& element) const
    {
        for (const ReportPage& p : report->document().pages)
            for (const ReportTextItem& t : p.texts)
                if (t.element == element && p.bands[t.band].kind == ReportBandKind::GroupFooter &&
                    p.bands[t.band].group == group)
                    return t.text;
        return "<missing>";
    }

    QString heading(int group) const
    {
        for (const ReportPage& p : report->document().pages)
            for (const ReportTextItem& t : p.texts)
                if (t.element == "dbKorisnik" && p.bands[t.band].group == group) return t.text;
        return "<missing>";
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        dm = std::make_unique<DataModule>();
        // Records of employees deleted meanwhile are reported too: a database made before its foreign keys
        // may hold them.
        test::createFreshDatabase(dm->FIBDatabase, QString(), test::Schema::BeforeForeignKeys);
        prompt = std::make_unique<test::ScriptedPrompt>();
        window = std::make_unique<QWidget>();
        window->show();
        report = std::make_unique<PrintedReport>(dm->qryIzvZap, *prompt, window.get());
        previews = 0;
        previewPages = -1;
        report->onPreviewShown = [this](QPrintPreviewDialog* preview) {
            const auto closer = qScopeGuard([preview] { preview->close(); });
            ++previews;
            QCOMPARE(preview->windowTitle(), QString("Izvestaj za zaposlene"));
            previewPages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        };

        //                rates: regular, overtime, sick, annual, absence, holiday, fixed part
        employee(1, "Marko Peric", "500, 750, 400, 450, 0, 600, 0");
        employee(2, "Marko Peric", "100, 200, 0, 0, 0, 0, 0");
        employee(3, "Vesna Ilic", "900, 900, 900, 900, 900, 900, 25000");
    }

    void cleanup()
    {
        report.reset();
        window.reset();
        dm.reset();
    }

    void monthOfRecords()
    {
        record(1, 1, "02.11.2026 15:00:00", "8, 1, 0, 0, 0, 0, 0");
        record(2, 2, "03.11.2026 15:00:00", "4, 0, 0.5, 0, 0, 0, 0");
        record(3, 3, "30.11.2026 00:00:00", "0, 0, 0, 0, 0, 0, 0", "25000"); // the fixed part of the month
        record(4, 99, "05.11.2026 10:00:00", "7, 0, 0, 0, 0, 0, 0", "1000"); // employee no longer exists
        record(5, 1, "01.12.2026 00:00:00", "8, 0, 0, 0, 0, 0, 0");          // next month's first midnight
        record(6, 1, "01.11.2026 00:00:00", "2, 0, 0, 0, 0, 0, 0");          // this month's first midnight
        record(7, 1, "31.10.2026 23:59:59", "8, 0, 0, 0, 0, 0, 0");
        setPeriod(QDate(2026, 11, 1), QDate(2026, 11, 30));

        report->cxButton1Click();

        QCOMPARE(prompt->texts(), QStringList());
        QCOMPARE(dm->qryIzvZap.selectSql(), izvZapStatement(QDate(2026, 11, 1), QDate(2026, 11, 30)));
        QCOMPARE(dm->qryIzvZap.rowCount(), 5);
        QCOMPARE(previews, 1);
        QCOMPARE(previewPages, 3);
        QCOMPARE(report->document().pages.size(), 3);
        // The missing employee's records come first, under an empty heading, with empty pay values.
        QCOMPARE(heading(0), QString());
        QCOMPARE(footer(0, "sumREDOVNI_SATI"), QString("7.00"));
        QCOMPARE(footer(0, "sumVRED_ZARADE"), QString("0.00"));
        QCOMPARE(footer(0, "sumTotal"), QString("1,000.00"));
        // Both employees named Marko Peric in one group; the record at 00:00 of 1 December is not there.
        QCOMPARE(heading(1), QString("Marko Peric"));
        QCOMPARE(footer(1, "sumREDOVNI_SATI"), QString("14.00"));
        QCOMPARE(footer(1, "sumUKUP_SATI"), QString("15.50"));
        QCOMPARE(footer(1, "sumVRED_ZARADE"), QString("5,450.00"));
        QCOMPARE(footer(1, "sumVRED_OT"), QString("750.00"));
        QCOMPARE(footer(1, "sumTotal"), QString("6,200.00"));
        // A fixed part alone: zero hours, the total is the fixed part.
        QCOMPARE(heading(2), QString("Vesna Ilic"));
        QCOMPARE(footer(2, "sumUKUP_SATI"), QString());
        QCOMPARE(footer(2, "sumFIKSNI_DEO"), QString("25,000.00"));
        QCOMPARE(footer(2, "sumTotal"), QString("25,000.00"));
    }

    void emptyPeriodShowsTitleOnly()
    {
        record(1, 1, "02.11.2026 15:00:00", "8, 0, 0, 0, 0, 0, 0");
        setPeriod(QDate(2027, 1, 1), QDate(2027, 1, 31));
        report->cxButton1Click();
        QCOMPARE(prompt->texts(), QStringList());
        QCOMPARE(previews, 1);
        QCOMPARE(previewPages, 1);
        QCOMPARE(report->document().pages.size(), 1);
        QCOMPARE(report->document().pages[0].bands.size(), 1);
        QCOMPARE(report->document().pages[0].bands[0].name, QString("Title"));
    }

    void badInputShowsMessageOnly_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("first date empty") << 0 << PrintedReport::emptyDateMessage();
        QTest::newRow("last date empty") << 1 << PrintedReport::emptyDateMessage();
        QTest::newRow("date box throws") << 2 << "'x' is not a valid date";
        QTest::newRow("database error") << 3 << "ZAPOSLENI";
    }

    void badInputShowsMessageOnly()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        record(1, 1, "02.11.2026 15:00:00", "8, 0, 0, 0, 0, 0, 0");
        setPeriod(QDate(2026, 11, 1), QDate(2026, 11, 30));
        if (fault == 0) report->dateFrom = [] { return QDate(); };
        if (fault == 1) report->dateTo = [] { return QDate(); };
        if (fault == 2) report->dateTo = []() -> QDate { throw DbError("'x' is not a valid date"); };
        if (fault == 3) {
            // The dated rates' check reads the employees; it goes first so the table can go.
            test::exec(dm->FIBDatabase, "drop trigger zaposleni_satnice_zakljuceno");
            test::exec(dm->FIBDatabase, "drop procedure satnica_proveri");
            test::exec(dm->FIBDatabase, "drop table zaposleni");
        }

        report->cxButton1Click();

        QCOMPARE(prompt->texts().size(), 1);
        QCOMPARE(prompt->shown[0].icon, PromptIcon::Error);
        QVERIFY2(prompt->texts()[0].contains(message), qPrintable(prompt->texts()[0]));
        QCOMPARE(previews, 0);
        QVERIFY(!dm->qryIzvZap.isOpen());
        // The next press with good input works again.
        if (fault != 3) {
            setPeriod(QDate(2026, 11, 1), QDate(2026, 11, 30));
            report->cxButton1Click();
            QCOMPARE(previews, 1);
            QCOMPARE(previewPages, 1);
        }
    }

    // The button on a page of the window, the period read from the window's date boxes.
    void buttonReadsTheDateBoxes()
    {
        record(1, 1, "02.11.2026 15:00:00", "8, 0, 0, 0, 0, 0, 0");
        record(2, 3, "03.11.2026 15:00:00", "8, 0, 0, 0, 0, 0, 0");
        auto* layout = new QVBoxLayout(window.get());
        auto* from = new QDateEdit(QDate(2026, 11, 3), window.get());
        from->setObjectName("edtDatumOd");
        auto* to = new QDateEdit(QDate(2026, 11, 3), window.get());
        to->setObjectName("edtDatumDo");
        QPushButton* button = report->createButton(window.get());
        layout->addWidget(from);
        layout->addWidget(to);
        layout->addWidget(button);
        QCOMPARE(button->objectName(), QString("cxButton1"));
        QCOMPARE(button->text(), QString("Za zaposlene"));
        QCOMPARE(button->toolTip(), QString("Stampaj izvestaj za zaposlene za prikazani period"));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(prompt->texts(), QStringList());
        QCOMPARE(previews, 1);
        QCOMPARE(previewPages, 1);
        QCOMPARE(heading(0), QString("Vesna Ilic"));

        from->setDate(QDate(2026, 11, 2));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(previews, 2);
        QCOMPARE(previewPages, 2);
    }
};

KEL_TEST_MAIN(TestPrintedReport)
#include "tst_printedreport.moc"
