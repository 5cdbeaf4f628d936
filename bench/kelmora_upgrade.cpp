// Adds the foreign keys to a database made before they existed:
//   kelmora_upgrade host:/path/EVID.FDB   (account from ISC_USER / ISC_PASSWORD)
// It lists every row that points at nothing and adds the keys only when there is none; run it while no
// workstation is working. Exit code: 0 keys in place, 2 orphans found (nothing changed), 1 error.
#include "data/core/Integrity.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kelmora_upgrade host:/path/to/database.fdb\n");
        return 1;
    }
    int rc = 0;
    try {
        kel::Database db;
        kel::ConnectParams p;
        p.connectionString = args[1];
        p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        db.connect(p);
        const kel::IntegrityReport r = kel::upgradeForeignKeys(db);
        for (const QString& line : r.lines())
            std::printf("%s\n", qPrintable(line));
        if (!r.orphans.empty()) {
            std::printf(
                "%zu rows point at nothing; no key was added. Correct or delete them and run again.\n",
                r.orphans.size());
            rc = 2;
        }
        db.disconnect();
    } catch (const kel::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        rc = 1;
    }
    kel::shutdownClient();
    return rc;
}
