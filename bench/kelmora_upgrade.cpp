// Brings a database made by an older program up to date:
//   kelmora_upgrade host:/path/EVID.FDB [folder of the upgrade scripts]   (account from ISC_USER /
//   ISC_PASSWORD)
// First the generators of new keys (upgrade-keys.sql, from the folder given or the sources' db/), each set
// past its table's highest key; this is safe while workstations work. Then the foreign keys and the NOT
// NULL of the required references: it lists every row that points at nothing or has an empty required
// reference, and changes them only when there is none; run that while no workstation is working.
// Running it again changes nothing. Exit code: 0 up to date, 2 orphans found (keys not added), 1 error.
#include "data/core/Integrity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    QFile keys(QDir(scripts).filePath(QStringLiteral("upgrade-keys.sql")));
    if (!keys.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(keys.fileName()));
        return 1;
    }
    const QString keysScript = QString::fromUtf8(keys.readAll());
    int rc = 0;
    try {
        kel::Database db;
        kel::ConnectParams p;
        p.connectionString = args[1];
        p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        db.connect(p);
        db.executeScript(keysScript);
        for (const QString& line : kel::keyGeneratorLines(db))
            std::printf("%s\n", qPrintable(line));
        const kel::IntegrityReport r = kel::upgradeForeignKeys(db);
        for (const QString& line : r.lines())
            std::printf("%s\n", qPrintable(line));
        if (!r.orphans.empty()) {
            std::printf(
                "%zu rows point at nothing or lack a required reference; no key was added. Correct or "
                "delete them and run again.\n",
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
