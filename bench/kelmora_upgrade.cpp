// Upgrades a database made by an earlier version, as `kelmora-admin upgrade` does without giving rights:
//   kelmora_upgrade host:/path/EVID.FDB [scripts folder]   (account from ISC_USER / ISC_PASSWORD)
// First the generators of new keys (migrations/004-key-generators.sql, when the database lacks it), each set
// past its table's highest key; this is safe while workstations work. Then the foreign keys and the NOT NULL
// of the required references: it lists every row that points at nothing or has an empty required
// reference, and changes them only when there is none; then every numbered script the database lacks (from
// the folder given or the sources' db/). Run that while no workstation is working. Running it again changes
// nothing. Exit code: 0 upgraded, 2 orphans found (no key added, no further script run), 1 error.
#include "admin/core/DatabaseSetup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: kelmora_upgrade host:/path/to/database.fdb [scripts folder]\n");
        return 1;
    }
    const QString scripts = args.size() == 3 ? args[2] : QStringLiteral(KELMORA_SOURCE_DIR "/db");
    int rc = 0;
    try {
        kel::Database db;
        kel::ConnectParams p;
        p.connectionString = args[1];
        p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        db.connect(p);
        const kel::UpgradeResult r = kel::upgradeDatabase(db, kel::ScriptFolder(scripts));
        for (const QString& line : r.generators)
            std::printf("%s\n", qPrintable(line));
        for (const QString& line : r.keys.lines())
            std::printf("%s\n", qPrintable(line));
        if (r.stopped()) {
            std::printf("%zu rows point at nothing or lack a required reference; no key was added. Correct "
                        "or delete them and run again.\n",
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
