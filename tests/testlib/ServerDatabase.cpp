/*
 * Creates a uniquely named database on a server chosen by environment variables and runs whole
 * program windows against it. ServerDatabase hands out the connection parameters a
 * ServerWorkstation builds its window with, and drops the database in its destructor. Workstations
 * therefore have to be gone first, as Firebird refuses to drop a database that others are still
 * attached to.
 */
#include "ServerDatabase.h"

#include "TestDatabase.h"
#include "WindowFixture.h"
#include "access/AccessRoom.h"
#include "app/TfrmKelmora.h"
#include "kernel/core/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QUuid>

namespace kel::test
{

ServerDatabase::ServerDatabase()
{
    const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER");
    // With no server named both strings stay empty, so a test can tell this case from a failed
    // creation, which fills error().
    if (host.isEmpty()) return;
    const QString dir =
        qEnvironmentVariable("KELMORA_FB_DATA_DIR", QStringLiteral("/var/lib/firebird/3.0/data"));
    const QString cs = host + QLatin1Char(':') + dir + QStringLiteral("/kelmora-test-") +
                       QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb");
    try {
        Database db;
        ConnectParams p;
        p.connectionString = cs;
        p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
        p.password = qEnvironmentVariable("ISC_PASSWORD");
        db.create(p);
        db.executeScript(schemaScript(Schema::Baseline));
        db.disconnect();
        // Set only once the schema has run, so available() stays false after a failure in any step
        // above.
        m_cs = cs;
    } catch (const DbError& e) {
        m_error = e.text();
    }
}

ServerDatabase::~ServerDatabase()
{
    if (!m_cs.isEmpty()) dropDatabase(params());
}

void dropDatabase(const ConnectParams& params)
{
    try {
        Database db;
        db.connect(params);
        db.drop();
    } catch (const DbError& e) {
        qWarning("could not remove %s: %s", qPrintable(params.connectionString), qPrintable(e.text()));
    }
}

ConnectParams ServerDatabase::params() const
{
    ConnectParams p;
    p.connectionString = m_cs;
    p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

void ServerDatabase::attach(Database& db) const
{
    db.connect(params());
}

ServerWorkstation::ServerWorkstation(const ServerDatabase& server)
{
    static int n = 0;
    // The counter gives each workstation of this process its own file: station-1.ini, then
    // station-2.ini.
    settings = std::make_unique<SettingsStore>(runDir() + QStringLiteral("/station-%1.ini").arg(++n));
    const ConnectParams p = server.params();
    window = std::make_unique<TfrmKelmora>(prompt, clock, *settings, [p](const TfrmKelmora&) { return p; });
    window->show();
    QApplication::processEvents();
}

ServerWorkstation::~ServerWorkstation()
{
    // The window goes first, while the prompt, clock and settings passed to it still exist.
    window.reset();
}

bool ServerWorkstation::login(const QString& user, const QString& password)
{
    loginThrough(*window, user, password);
    return window->access->isLoggedIn();
}

} // namespace kel::test
