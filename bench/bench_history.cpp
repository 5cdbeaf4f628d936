// Reads the change history of one row out of 1,000,000 history rows, the way the history list does:
// a time record with its operation records, a catalogue entry changed a thousand times, an employee.
//   bench_history [database] [repeats]
// Without a database a new one is made in the temporary folder (embedded engine) and filled with
// 1,000,000 history rows first; a path or host:path is used as it is (ISC_USER / ISC_PASSWORD).
#include "admin/core/DatabaseSetup.h"
#include "history/core/ChangeHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kel;

namespace
{

// 100,000 changes of ten columns each: time records 1..40,000 (each with operation records under it),
// operation records, 200 catalogue entries and 50 employees.
void fill(Database& db)
{
    db.executeScript(QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS\n"
        "  DECLARE C INTEGER = 0; DECLARE J INTEGER; DECLARE T VARCHAR(31); DECLARE K INTEGER; DECLARE N "
        "INTEGER;\n"
        "BEGIN\n"
        "  WHILE (C < 100000) DO BEGIN\n"
        "    N = NULL;\n"
        "    IF (MOD(C, 4) = 0) THEN BEGIN T = 'EVID_VREMENA'; K = MOD(C * 7, 40000) + 1; END\n"
        "    ELSE IF (MOD(C, 4) = 1) THEN BEGIN T = 'EVID_OPERACIJA'; K = C; N = MOD(C * 3, 40000) + 1; END\n"
        "    ELSE IF (MOD(C, 4) = 2) THEN BEGIN T = 'OPERACIJE'; K = MOD(C, 200) + 1; END\n"
        "    ELSE BEGIN T = 'ZAPOSLENI'; K = MOD(C, 50) + 1; END\n"
        "    J = 0;\n"
        "    WHILE (J < 10) DO BEGIN\n"
        "      INSERT INTO ISTORIJA_PROMENA (IPID, PROMENA, VREME_PROMENE, TRANSAKCIJA, ZAPID, KORISNIK, "
        "DB_KORISNIK,\n"
        "        RADNA_STANICA, TABELA, KLJUC, NADREDJENI, AKCIJA, KOLONA, STARA, NOVA)\n"
        "      VALUES (NEXT VALUE FOR GEN_ISTORIJA_STAVKA, :C, DATEADD(:C SECOND TO TIMESTAMP '2026-01-01 "
        "07:00'),\n"
        "        :C, MOD(:C, 50) + 1, 'Radnik ' || MOD(:C, 50), 'SYSDBA', '192.168.1.' || MOD(:C, 20), :T, "
        ":K, :N,\n"
        "        'U', 'KOLONA_' || :J, '8.000000000000000', '7.500000000000000');\n"
        "      J = J + 1;\n"
        "    END\n"
        "    C = C + 1;\n"
        "  END\n"
        "END^\n"));
}

struct Case {
    const char* what;
    const char* table;
    qint64 key;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const bool fresh = path.isEmpty();
    Database db;
    ConnectParams p;
    p.user = qEnvironmentVariable("ISC_USER", "SYSDBA");
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    if (fresh) {
        path = QDir::tempPath() + QStringLiteral("/kelmora-bench-history.fdb");
        QFile::remove(path);
        p.connectionString = path;
        // The database at version 5: the history as the program wrote it before the server's sign-in.
        createDatabase(db, p, ScriptFolder(QStringLiteral(KELMORA_SOURCE_DIR "/db")), kBaselineVersion);
        QElapsedTimer t;
        t.start();
        fill(db);
        std::printf("filled 1,000,000 history rows in %.1f s\n", double(t.elapsed()) / 1000);
    } else {
        p.connectionString = path;
        db.connect(p);
    }
    std::printf("history rows: %lld\n",
                db.queryScalar(QStringLiteral("SELECT COUNT(*) FROM ISTORIJA_PROMENA")).toInt());

    const Case cases[] = {{"time record with its operations", "EVID_VREMENA", 12345},
                          // Keys the fill changes: catalogue entries 3, 7, 11, ... and even employees.
                          {"catalogue entry", "OPERACIJE", 19},
                          {"employee", "ZAPOSLENI", 10},
                          {"row without history", "EVID_VREMENA", 999999}};
    for (const Case& c : cases) {
        std::vector<double> ms;
        int rows = 0;
        for (int i = 0; i < repeats; ++i) {
            DataSet ds(QStringLiteral("qryIstorija"), &db);
            QElapsedTimer t;
            t.start();
            ChangeHistory::prepare(ds, QLatin1String(c.table), c.key);
            ds.open();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            rows = ds.rowCount();
            ds.close();
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-34s %5d rows: median %6.2f ms, max %6.2f ms (%d reads)\n", c.what, rows,
                    ms[ms.size() / 2], ms.back(), repeats);
    }
    if (fresh)
        db.drop();
    else
        db.disconnect();
    shutdownClient();
    return 0;
}
