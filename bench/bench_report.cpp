// The printed employee report for one month of 50 employees (about 1,100 rows), and with --year for a
// whole year of them (about 13,000 rows; --employees=N for another number of employees): layout of the
// pages and rendering them to a PDF file. Prints seconds and pages.
#include "kernel/core/Allocator.h"
#include "reports/core/EmployeeReport.h"
#include "reports/core/ReportLayout.h"
#include "reports/core/ReportRenderer.h"
#include "reports/core/ReportRows.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace kel;

namespace
{

// Fills the table by fixed arithmetic on the employee's index and the date, so the same arguments
// give the same rows and separate runs can be compared. Each month is walked from the day of
// `first` to its end, so `first` has to be the 1st of a month.
ReportTable rowsOf(int employees, const QDate& first, int months)
{
    ReportTable rows(employeeReportFields());
    // A month has at most 23 weekdays, so this is an upper bound: 50 employees over the whole of
    // 2026 reserve 13,800 rows and fill 13,050.
    rows.reserve(employees * 23 * months);
    int evid = 0;
    for (int e = 0; e < employees; ++e)
        for (int m = 0; m < months; ++m) {
            const QDate month = first.addMonths(m);
            const QString name =
                QStringLiteral("Zaposleni %1 Prezimenic").arg(e + 1, 2, 10, QLatin1Char('0'));
            const double rate = 450 + 10 * e;
            for (QDate d = month; d.month() == month.month(); d = d.addDays(1)) {
                if (d.dayOfWeek() > 5) continue;
                // The divisors scatter the exceptions: the employee with index 0 gets 6.5 hours on
                // the 7th and 8 on the 8th, the next one gets the short day on the 6th.
                const double regular = (d.day() + e) % 7 == 0 ? 6.5 : 8.0;
                const double overtime = (d.day() + e) % 5 == 0 ? 1.25 : 0.0;
                // `%` and `*` run from left to right, so the remainder is halved and the result is
                // 0, 0.5 or 1.
                const double additional = (d.day() * (e + 1)) % 3 * 0.5;
                const double sick = (d.day() + e) % 11 == 0 ? 8.0 : 0.0;
                QVariantHash v;
                v["EVID"] = ++evid;
                v["ZAPID"] = e + 1;
                v["VREME"] = QDateTime(d, QTime(15, 30));
                v["DATUM"] = d;
                v["KORISNIK"] = name;
                v["REDOVNI_SATI"] = regular;
                v["PREKOVREMENI_SATI"] = overtime;
                v["DODATNI_SATI"] = additional;
                v["UKUP_SATI"] = regular + overtime + additional;
                v["SATI_BOL"] = sick;
                v["SATI_GOD"] = 0.0;
                v["SATI_ODS"] = 0.0;
                v["SATI_PR"] = 0.0;
                v["FIKSNI_DEO"] = 0.0;
                // Index 0 has the rate 450: on 7 December 6.5 + 0.5 hours give 3150, and on the
                // 10th 1.25 hours of overtime give 843.75.
                v["VRED_ZARADE"] = (regular + additional) * rate;
                v["VRED_OT"] = overtime * rate * 1.5;
                v["VRED_BOL"] = sick * rate * 0.65;
                v["VRED_GOD"] = 0.0;
                v["VRED_ODS"] = 0.0;
                v["VRED_PR"] = 0.0;
                rows.append(v);
            }
        }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so this has to come first; a
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    kel::tuneAllocator(); // as the program does
    QGuiApplication app(argc, argv);

    const bool year = app.arguments().contains(QStringLiteral("--year"));
    // --employees=N: more or fewer employees than the 50 of a workshop (75 over a year make 600 pages).
    int employees = 50;
    // The 12 characters cut off are the option itself. Text that is no number reads as 0 and is
    // raised to 1.
    for (const QString& a : app.arguments())
        if (a.startsWith(QLatin1String("--employees="))) employees = std::max(1, a.mid(12).toInt());
    // Built once and outside the timers, so the three runs lay out the same table.
    const ReportTable rows =
        year ? rowsOf(employees, QDate(2026, 1, 1), 12) : rowsOf(employees, QDate(2026, 12, 1), 1);
    const ReportDefinition def = makeQuickRep1();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));

    // The first run warms up the font database and caches.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const ReportDocument doc = layoutReport(def, rows);
        const double layout = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const bool ok = ReportRenderer::writePdf(doc, pdf);
        const double render = timer.nsecsElapsed() / 1e9;
        std::printf("run %d: rows %d, pages %lld, layout %.3f s, pdf %.3f s, total %.3f s, %lld KiB%s\n",
                    run + 1, rows.count(), static_cast<long long>(doc.pages.size()), layout, render,
                    layout + render, static_cast<long long>(QFileInfo(pdf).size() / 1024),
                    ok ? "" : " (PDF FAILED)");
    }
    std::printf(year ? "target: layout and PDF under 2 s\n" : "target: layout and PDF under 1 s\n");
    return 0;
}
