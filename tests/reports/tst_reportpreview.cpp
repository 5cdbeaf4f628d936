// The print preview of the employee report: a normal window zoomed to the page that leaves the program
// usable, and printing that puts the pages where the layout placed them.
#include "reports/ReportPreview.h"
#include "reports/core/EmployeeReport.h"
#include "reports/core/ReportLayout.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace kel;

namespace
{

// Checks the employee report's preview and its printing against one small document, laid out from
// two rows built in memory. One test opens the preview over a live window and inspects it from a
// callback while it is on screen. The other prints to a PDF and reads the word positions back with
// pdftotext. Both expect the two employees to fill two pages.
ReportDocument twoEmployees()
{
    ReportTable rows(employeeReportFields());
    rows.append(QVariantHash{{"KORISNIK", "Ana Jovic"},
                             {"DATUM", QDate(2026, 11, 2)},
                             {"REDOVNI_SATI", 8.0},
                             {"UKUP_SATI", 8.0},
                             {"VRED_ZARADE", 4000.0},
                             {"FIKSNI_DEO", 0.0}});
    rows.append(QVariantHash{{"KORISNIK", "Bojan Kostic"},
                             {"DATUM", QDate(2026, 11, 2)},
                             {"REDOVNI_SATI", 6.0},
                             {"UKUP_SATI", 6.0},
                             {"VRED_ZARADE", 3000.0},
                             {"FIKSNI_DEO", 0.0}});
    return layoutReport(makeQuickRep1(), rows);
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    // Default-constructed locales then no longer follow the regional settings of the machine that
    // runs the test.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void previewLeavesTheWindowUsable()
    {
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        auto* button = new QPushButton("other work", &main);
        layout->addWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        const ReportDocument doc = twoEmployees();
        bool inspected = false;
        runReportPreview(doc, &main, [&](QPrintPreviewDialog* preview) {
            inspected = true;
            // A failed check returns from the callback early; the guard closes the preview on that
            // path too.
            const auto closer = qScopeGuard([preview] { preview->close(); });
            QCOMPARE(preview->windowTitle(), QString("Izvestaj za zaposlene"));
            QVERIFY(preview->isVisible());
            // The state is a set of flags, so one mask rules out all three at once and ignores the
            // active flag.
            QVERIFY(!(preview->windowState() &
                      (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)));
            QVERIFY(!preview->isModal());
            // Looks beyond this dialog: no other modal widget may hold the application either.
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            auto* view = preview->findChild<QPrintPreviewWidget*>();
            QVERIFY(view);
            QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
            QCOMPARE(view->pageCount(), 2);
            // The main window still takes clicks while the preview is open.
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(clicks, 1);
#ifdef KELMORA_TEST_OUTPUT_DIR
            QVERIFY(QDir().mkpath(KELMORA_TEST_OUTPUT_DIR));
            preview->grab().save(QDir(KELMORA_TEST_OUTPUT_DIR).filePath("employee_report_preview.png"));
#endif
        });
        // Without the flag, a callback that was never called would let the test pass with nothing
        // checked.
        QVERIFY(inspected);
        // Closing is not enough: the dialog must no longer exist as a descendant of the window.
        QVERIFY(main.findChildren<QPrintPreviewDialog*>().isEmpty());
    }

    void printingPlacesPagesOnThePaper()
    {
        const ReportDocument doc = twoEmployees();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        setUpReportPrinter(printer, doc);
        QCOMPARE(printer.docName(), QString("Izvestaj za zaposlene"));
        QCOMPARE(printer.copyCount(), 1);
        QVERIFY(printReport(printer, doc));

        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        // The printer settings and the print result are already checked here; only the position
        // checks are skipped.
        if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
        QProcess proc;
        // With -bbox each word comes with its box in points, and the last "-" sends the result to
        // standard output.
        proc.start(pdftotext, {"-bbox", pdf, "-"});
        QVERIFY(proc.waitForFinished(30000));
        const QString html = QString::fromUtf8(proc.readAllStandardOutput());
        QCOMPARE(html.count("<page "), 2);
        QVERIFY(html.contains("width=\"595.")); // A4: 210 mm = 595.3 pt
        // "TOTAL:" stands 10 mm (margin) + 3.7 mm from the paper's left edge: 38.8 pt.
        const QRegularExpression total("<word xMin=\"([0-9.]+)\"[^>]*>TOTAL:</word>");
        auto it = total.globalMatch(html);
        int found = 0;
        while (it.hasNext()) {
            const double x = it.next().captured(1).toDouble();
            // (10 + 3.7) mm * 72 / 25.4 = 38.8 pt. A margin applied twice would give 67.2 and a
            // missing one 10.5, both far outside the 1 pt tolerance.
            QVERIFY2(qAbs(x - 38.8) < 1.0, qPrintable(QString::number(x)));
            ++found;
        }
        // The loop passes when nothing matches, so the count proves that both totals were printed.
        QCOMPARE(found, 2);
        // Each word has its own element, so the full name would not be found as one text.
        QVERIFY(html.contains(">Bojan</word>"));
    }
};

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
