// Opens the period overview over one year of history, each record paid at the rates in force on its day,
// through our dataset layer and, in the same run, through Qt's QIBASE driver fetching the same rows and as a
// bare fetch of the same statement; prints rows, seconds and the ratios. The bare fetch of the statement
// that paid every record at today's rates is measured beside them: the cost of the dated lookup.
//   bench_overview <database> [year-end date dd.mm.yyyy] [repeats]
// BENCH_ONLY=bare, ours, qibase or today runs only that one (to profile it); BENCH_KIND=employees measures
// the employees overview instead of the operations overview.
// The database is a path (embedded engine) or host:path; the account comes from ISC_USER / ISC_PASSWORD.
// Fill one with: kelmora_seed --database <db> --create --history 5 --employees 50
#include "data/core/DataModule.h"
#include "reports/core/OverviewStatement.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

using namespace kel;

namespace {

// The operations overview as it was before rates carried the day they hold from: every record paid at the
// employee's rates of today. Fetched bare beside the statement the program runs, it shows what the lookup
// of the rate in force on each record's day costs the engine.
QStringList todaysRatesLines(const QDate& from, const QDate& to)
{
    return {"select ev.*, z.naziv, eo.opid, o.naziv as operacija, eo.kolicina, eo.norma, eo.zaradjeno_sati, ",
            "ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati+ev.sati_bol+ev.sati_god+ev.sati_ods+ev.sati_pr as "
            "ukup_sati, ",
            "z.vrednost_sata, (ev.redovni_sati+ev.prekovremeni_sati+ev.dodatni_sati)*z.vrednost_sata as vred_zarade, ",
            "ev.prekovremeni_sati*z.vrdnost_sata_ot as vred_ot, ",
            "ev.sati_bol*z.vrdnost_sata_bol as vred_bol, ",
            "ev.sati_god*z.vrdnost_sata_god as vred_god, ",
            "ev.sati_pr*z.vrdnost_sata_pr as vred_pr, ",
            "ev.sati_ods*z.vrdnost_sata_ods as vred_ods ",
            "from evid_vremena ev ",
            "  left join zaposleni z on ev.zapid = z.zapid ",
            "  left join evid_operacija eo on ev.evid = eo.evid ",
            "  left join operacije o on eo.opid = o.opid ",
            "where ev.vreme >= '" + from.toString("dd.MM.yyyy") + "' and ev.vreme < '" +
                to.addDays(1).toString("dd.MM.yyyy") + "' ",
            "and (ev.radio_sati <> 0 or ev.radio_minuta <> 0)"};
}

double ours(const QString& db, const QStringList& sql, int* rows)
{
    DataModule dm;
    ConnectParams p;
    p.connectionString = db;
    p.user = qEnvironmentVariable("ISC_USER", "SYSDBA");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    dm.FIBDatabase.connect(p);
    DataSet& t = dm.TableDataSet;
    t.setSelectSql(sql);
    QElapsedTimer timer;
    timer.start();
    t.open();
    const double s = double(timer.nsecsElapsed()) / 1e9;
    *rows = t.rowCount();
    t.close();
    dm.FIBDatabase.disconnect();
    return s;
}

// The engine and the client alone: fetch every row into the message buffer, decode nothing.
double bare(const QString& db, const QStringList& sql, int* rows)
{
    Database d;
    ConnectParams p;
    p.connectionString = db;
    p.user = qEnvironmentVariable("ISC_USER", "SYSDBA");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    d.connect(p);
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    {
        Statement st(d, d.readTransaction(), sql.join('\n'));
        st.open();
        while (st.fetch())
            ++n;
        st.closeCursor();
    }
    const double s = double(timer.nsecsElapsed()) / 1e9;
    *rows = n;
    d.disconnect();
    return s;
}

double qibase(const QString& db, const QStringList& sql, int* rows)
{
    double s = 0;
    {
        QSqlDatabase q = QSqlDatabase::addDatabase("QIBASE", "bench");
        const qsizetype colon = db.indexOf(':');
        if (colon > 1) { // host:path (a drive letter is not a host)
            q.setHostName(db.left(colon));
            q.setDatabaseName(db.mid(colon + 1));
        } else {
            q.setDatabaseName(db);
        }
        q.setUserName(qEnvironmentVariable("ISC_USER", "SYSDBA"));
        q.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
        q.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8;ISC_DPB_SQL_ROLE_NAME=");
        if (!q.open()) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(q.lastError().text()));
            return -1;
        }
        QElapsedTimer timer;
        timer.start();
        QSqlQuery query(q);
        query.setForwardOnly(true);
        if (!query.exec(sql.join('\n'))) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(query.lastError().text()));
            return -1;
        }
        // Keep every value, as a dataset would.
        std::vector<QVariant> kept;
        const int cols = query.record().count();
        int n = 0;
        while (query.next()) {
            for (int c = 0; c < cols; ++c)
                kept.push_back(query.value(c));
            ++n;
        }
        s = double(timer.nsecsElapsed()) / 1e9;
        *rows = n;
        q.close();
    }
    QSqlDatabase::removeDatabase("bench");
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_overview <database> [year-end dd.mm.yyyy] [repeats]\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    const QDate to = argc > 2 ? QDate::fromString(argv[2], "dd.MM.yyyy") : QDate::currentDate().addDays(-1);
    const int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const QDate from = to.addYears(-1).addDays(1);
    const bool byEmployees = qEnvironmentVariable("BENCH_KIND") == "employees";
    const QStringList sql = overviewStatement(byEmployees, from, to);
    // BENCH_ONLY=bare|ours|qibase|today runs one of them alone (for a profiler).
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    const auto runs = [&only](const char* name) { return only.isEmpty() || only == name; };
    double bestOurs = 1e9, bestQt = 1e9, bestBare = 1e9, bestToday = 1e9;
    int rowsOurs = 0, rowsQt = 0, rowsBare = 0, rowsToday = 0;
    try {
        for (int i = 0; i < repeats; ++i) {
            if (runs("bare")) bestBare = std::min(bestBare, bare(db, sql, &rowsBare));
            if (runs("ours")) bestOurs = std::min(bestOurs, ours(db, sql, &rowsOurs));
            if (runs("today") && !byEmployees)
                bestToday = std::min(bestToday, bare(db, todaysRatesLines(from, to), &rowsToday));
            const double q = runs("qibase") ? qibase(db, sql, &rowsQt) : -1;
            if (q >= 0)
                bestQt = std::min(bestQt, q);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("%s overview at the rates of each day, one year to %s (best of %d)\n",
                byEmployees ? "employees" : "operations", qPrintable(to.toString("dd.MM.yyyy")), repeats);
    std::printf("  bare   : %7d rows  %.3f s  %.0f rows/s  (fetch only, nothing decoded)\n", rowsBare, bestBare,
                rowsBare / bestBare);
    std::printf("  ours   : %7d rows  %.3f s  %.0f rows/s\n", rowsOurs, bestOurs, rowsOurs / bestOurs);
    std::printf("  QIBASE : %7d rows  %.3f s  %.0f rows/s\n", rowsQt, bestQt, rowsQt / bestQt);
    if (rowsToday > 0)
        std::printf("  bare, today's rates for every day: %7d rows  %.3f s\n", rowsToday, bestToday);
    std::printf("  ratio ours/QIBASE: %.2f   ours/bare: %.2f", bestOurs / bestQt, bestOurs / bestBare);
    if (rowsToday > 0)
        std::printf("   bare dated/bare today's: %.2f", bestBare / bestToday);
    std::printf("\n");
    shutdownClient();
    return 0;
}
