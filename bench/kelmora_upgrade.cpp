// Upgrades a database made by an earlier version, as `kelmora-admin upgrade` does without giving rights:
//   kelmora_upgrade host:/path/EVID.FDB   (account from ISC_USER / ISC_PASSWORD)
// It lists every row that points at nothing and adds the foreign keys only when there is none, then runs
// the upgrade scripts of db/; run it while no workstation is working. Exit code: 0 upgraded, 2 orphans
// found (nothing changed), 1 error.
#include "admin/core/DatabaseSetup.h"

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
        const kel::UpgradeResult r =
            kel::upgradeDatabase(db, kel::ScriptFolder(QStringLiteral(KELMORA_SOURCE_DIR "/db")));
        for (const QString& line : r.keys.lines())
            std::printf("%s\n", qPrintable(line));
        if (r.stopped()) {
            std::printf(
                "%zu rows point at nothing; nothing was changed. Correct or delete them and run again.\n",
                r.keys.orphans.size());
            rc = 2;
        }
        for (const QString& s : r.scriptsRun)
            std::printf("Ran %s.\n", qPrintable(s));
        db.disconnect();
    } catch (const kel::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        rc = 1;
    }
    kel::shutdownClient();
    return rc;
}
