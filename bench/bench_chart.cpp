// Opens the chart window of the period overview over five years and prints how long it takes: the
// overview is filled first (not timed), then the figures are gathered from its rows and the window is
// built, shown and painted once.
//   bench_chart <database> [last day dd.mm.yyyy] [years] [repeats]
// The database is a path (embedded engine) or host:path; the account comes from ISC_USER / ISC_PASSWORD.
// Fill one with: kelmora_seed --database <db> --create --history 5 --employees 50
#include "data/core/DataModule.h"
#include "kernel/DialogPrompt.h"
#include "reports/PeriodChart.h"
#include "reports/core/OverviewStatement.h"
#include "reports/core/PeriodChartData.h"

#include <QApplication>
#include <QChartView>
#include <QDate>
#include <QElapsedTimer>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace kel;

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_chart <database> [last day dd.mm.yyyy] [years] [repeats]\n");
        return 2;
    }
    const QDate to = args.size() > 2 ? QDate::fromString(args[2], "dd.MM.yyyy") : QDate::currentDate();
    const int years = args.size() > 3 ? args[3].toInt() : 5;
    const int repeats = args.size() > 4 ? args[4].toInt() : 3;
    const QDate from = to.addYears(-years).addDays(1);

    int rc = 0;
    try {
        DataModule dm;
        ConnectParams p;
        p.connectionString = args[1];
        p.user = qEnvironmentVariable("ISC_USER", "SYSDBA");
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        dm.FIBDatabase.connect(p);
        DialogPrompt prompt;
        for (bool byEmployees : {true, false}) {
            DataSet& t = dm.TableDataSet;
            t.close();
            t.setSelectSql(overviewStatement(byEmployees, from, to));
            QElapsedTimer fetch;
            fetch.start();
            t.open();
            const double fetchS = double(fetch.nsecsElapsed()) / 1e9;
            std::vector<int> rows(size_t(t.rowCount()));
            std::iota(rows.begin(), rows.end(), 0);

            double best = 1e9, worst = 0, gatherBest = 1e9;
            int employees = 0, months = 0;
            for (int i = 0; i < repeats; ++i) {
                QElapsedTimer timer;
                timer.start();
                PeriodChartData data = PeriodChartData::fromOverview(t, rows, !byEmployees);
                const double gather = double(timer.nsecsElapsed()) / 1e9;
                employees = int(data.employees().size());
                months = int(data.months().size());
                PeriodChart chart(prompt);
                chart.setData(std::move(data), from, to);
                chart.show();
                QApplication::processEvents();
                const QPixmap painted = chart.chartView->grab(); // one full paint of the chart
                const double s = double(timer.nsecsElapsed()) / 1e9;
                best = std::min(best, s);
                worst = std::max(worst, s);
                gatherBest = std::min(gatherBest, gather);
                if (painted.isNull()) rc = 1;
            }
            std::printf("%s overview %s..%s: %d rows (fetched in %.3f s), %d employees x %d months\n"
                        "  figures %.4f s; window open and painted: best %.3f s, worst %.3f s (%d runs)\n",
                        byEmployees ? "employees" : "operations", qPrintable(from.toString("dd.MM.yyyy")),
                        qPrintable(to.toString("dd.MM.yyyy")), t.rowCount(), fetchS, employees, months,
                        gatherBest, best, worst, repeats);
        }
        dm.TableDataSet.close();
        dm.FIBDatabase.disconnect();
    } catch (const DbError& e) {
        std::fprintf(stderr, "bench_chart: %s\n", qPrintable(e.text()));
        rc = 1;
    }
    shutdownClient();
    return rc;
}
