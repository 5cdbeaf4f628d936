// Opening a long period in the supervisor's overview, end to end through the window: "Prikazi" on the
// operations overview, the rows grouped by employee and by month, the footer sums shown. Against the bare
// fetch of the same statement through the client's OO API (rows counted, nothing decoded) in the same run,
// and the process's peak memory against the raw row data.
//   bench_period <database> [from dd.mm.yyyy] [to dd.mm.yyyy]
// The database is a path (embedded engine) or host:path (ISC_USER / ISC_PASSWORD), filled with
// kelmora_seed --history 5 --employees 50; a supervisor "sef" (password "sef") is added when missing.
// BENCH_COLUMNS=1 also prints the storage each column of the dataset takes; BENCH_ROUNDS=n repeats the bare
// fetch and the window n times in all (the memory figures are the first round's).
#include "BenchSupport.h"
#include "access/AccessRoom.h"
#include "access/core/PasswordHash.h"
#include "app/TfrmKelmora.h"
#include "data/core/DataModule.h"
#include "kernel/core/Allocator.h"
#include "kernel/core/Clock.h"
#include "kernel/core/Prompt.h"
#include "kernel/core/SettingsStore.h"
#include "reports/core/OverviewStatement.h"
#include "workbench/GridView.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace kel;
using namespace kel::bench;

namespace
{

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Resident memory now (the peak is the high-water mark of it).
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kel::tuneAllocator(); // as the program does
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 2) {
        std::fprintf(stderr, "usage: bench_period <database> [from dd.mm.yyyy] [to dd.mm.yyyy]\n");
        return 2;
    }
    const QString cs = a[1];
    const QDate to =
        a.size() > 3 ? QDate::fromString(a[3], QStringLiteral("dd.MM.yyyy")) : QDate(2026, 12, 14);
    const QDate from = a.size() > 2 ? QDate::fromString(a[2], QStringLiteral("dd.MM.yyyy")) : to.addYears(-5);
    int rc = 0;
    try {
        // The bare fetch first: the same statement, rows counted, no value decoded.
        double bare = 0, rawMiB = 0;
        qint64 bareRows = 0;
        // The bare run's attachment stays until the window's run is over: with no attachment left the engine
        // closes the database and drops its page cache, and the window would start cold where the bare
        // run was warm.
        Database db;
        {
            db.connect(ownerParams(cs));
            // A supervisor to log in with (the benchmark fill has none).
            if (db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM ZAPOSLENI WHERE USERNAME = 'sef'"))
                    .toInt() == 0) {
                Transaction w(db, Transaction::Mode::ReadWrite);
                w.start();
                Statement add(
                    db, w,
                    QStringLiteral(
                        "INSERT INTO ZAPOSLENI (ZAPID, NAZIV, USERNAME, USERPASS, P1, P2, P3) "
                        "SELECT MAX(ZAPID) + 1, 'Sef Smene', 'sef', :PASS, 0, 0, 1 FROM ZAPOSLENI"));
                add.setParam(QStringLiteral("PASS"), Value::fromText(hashPassword(QStringLiteral("sef"))));
                add.execute();
                w.commit();
            }
        }
        // The same statement, rows counted, nothing decoded; on the attachment kept for the whole run.
        auto bareFetch = [&] {
            Transaction tra(db, Transaction::Mode::ReadOnly);
            tra.start();
            QElapsedTimer t;
            t.start();
            Statement st(db, tra, overviewStatement(false, from, to).join(QLatin1Char('\n')));
            st.open();
            bareRows = 0;
            while (st.fetch())
                ++bareRows;
            const double took = seconds(t);
            const auto rowBytes = st.rowLength();
            rawMiB = double(rowBytes) * double(bareRows) / (1024.0 * 1024.0);
            st.closeCursor();
            tra.commit();
            return took;
        };
        // Twice: the first run reads the database file into the engine's cache (the window's run finds it
        // there too); the second is the one compared.
        bareFetch();
        bare = bareFetch();
        const double before = peakMiB();

        QTemporaryDir tmp;
        ReportingPrompt prompt("bench_period");
        SystemClock clock;
        SettingsStore settings(tmp.filePath(QStringLiteral("settings.ini")));
        TfrmKelmora w(prompt, clock, settings, [&cs](const TfrmKelmora&) { return ownerParams(cs); });
        w.show();
        QApplication::processEvents();
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("edtKorisnik"));
        auto* pass = w.findChild<QLineEdit*>(QStringLiteral("edtLozinka"));
        name->setText(QStringLiteral("sef"));
        pass->setFocus();
        QTest::keyClicks(pass, QStringLiteral("sef"));
        QTest::keyClick(pass, Qt::Key_Return);
        QApplication::processEvents();
        if (!w.access->isLoggedIn()) throw DbError(QStringLiteral("the user sef could not log in"));

        w.findChild<QRadioButton*>(QStringLiteral("rbIzvOp"))->setChecked(true);
        w.findChild<QDateEdit*>(QStringLiteral("edtDatumOd"))->setDate(from);
        w.findChild<QDateEdit*>(QStringLiteral("edtDatumDo"))->setDate(to);
        auto* view = w.findChild<GridView*>(QStringLiteral("cxGrid"));
        const double loggedIn = residentMiB();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnFiltriraj")), Qt::LeftButton);
        QApplication::processEvents();
        const double shown = seconds(t);
        const double residentShown = residentMiB();
        const int rows = view->dataSet()->rowCount();
        GridColumn* vreme = view->column(QStringLiteral("DBTableViewVREME"));
        vreme->setDateGrouping(DateGroupMode::Month);
        view->groupBy(view->column(QStringLiteral("DBTableViewNAZIV")));
        view->groupBy(vreme);
        view->setFooterVisible(true);
        QApplication::processEvents();
        const double grouped = seconds(t);

        std::printf("period %s .. %s, operations overview, database %s\n",
                    qPrintable(from.toString("dd.MM.yyyy")), qPrintable(to.toString("dd.MM.yyyy")),
                    qPrintable(cs));
        std::printf("  bare fetch: %lld rows in %.3f s\n", static_cast<long long>(bareRows), bare);
        std::printf(
            "  window: %d rows shown in %.3f s; grouped by employee and month with footer sums at %.3f s\n",
            rows, shown, grouped);
        std::printf("  window / bare: %.2f (shown), %.2f (grouped)\n", shown / bare, grouped / bare);
        std::printf("  dataset storage: %.1f MiB; resident: %.0f MiB logged in, %.0f MiB rows shown, %.0f MiB "
                    "grouped\n",
                    double(view->dataSet()->bytesUsed()) / (1024.0 * 1024.0), loggedIn, residentShown,
                    residentMiB());
        if (qEnvironmentVariableIsSet("BENCH_COLUMNS")) {
            const DataSet* ds = view->dataSet();
            for (int i = 0; i < ds->fieldCount(); ++i)
                std::printf("    %-20s kind %d  %.2f MiB\n", qPrintable(ds->field(i).name),
                            int(ds->field(i).kind), double(ds->column(i).bytesUsed()) / (1024.0 * 1024.0));
        }
        std::printf(
            "  peak memory: %.0f MiB (%.0f MiB before the window), raw row data %.0f MiB, peak / raw %.2f\n",
            peakMiB(), before, rawMiB, peakMiB() / rawMiB);

        // BENCH_ROUNDS=n: n - 1 more rounds, each a bare fetch and then the window again (grouping and footer
        // off, "Prikazi", grouped, footer on), so that a machine whose speed drifts still gives ratios of
        // runs taken side by side.
        const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS"));
        std::vector<double> ratios{grouped / bare};
        double bestGrouped = grouped;
        for (int round = 2; round <= rounds; ++round) {
            const double b = bareFetch();
            view->clearGrouping();
            view->setFooterVisible(false);
            QApplication::processEvents();
            QElapsedTimer rt;
            rt.start();
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnFiltriraj")), Qt::LeftButton);
            QApplication::processEvents();
            const double s = seconds(rt);
            view->groupBy(view->column(QStringLiteral("DBTableViewNAZIV")));
            view->groupBy(vreme);
            view->setFooterVisible(true);
            QApplication::processEvents();
            const double g = seconds(rt);
            std::printf("  round %d: bare %.3f s, shown %.3f s (%.2f), grouped %.3f s (%.2f)\n", round, b, s,
                        s / b, g, g / b);
            ratios.push_back(g / b);
            bestGrouped = std::min(bestGrouped, g);
        }
        if (rounds > 1) {
            std::sort(ratios.begin(), ratios.end());
            std::printf("  %d rounds: grouped best %.3f s; grouped / bare median %.2f (%.2f .. %.2f)\n",
                        rounds, bestGrouped, ratios[ratios.size() / 2], ratios.front(), ratios.back());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_period: %s\n", e.what());
        rc = 1;
    }
    shutdownClient();
    return rc;
}
