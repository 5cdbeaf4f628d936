#include "ServerDatabase.h"

#include <QFile>
#include <QUuid>

namespace kel::test
{

ServerDatabase::ServerDatabase()
{
    const QString host = qEnvironmentVariable("KELMORA_TEST_SERVER");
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
        QFile schema(QStringLiteral(KELMORA_SCHEMA_FILE));
        if (!schema.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("cannot read the schema script"));
        db.executeScript(QString::fromUtf8(schema.readAll()));
        db.disconnect();
        m_cs = cs;
    } catch (const DbError& e) {
        m_error = e.text();
    }
}

ServerDatabase::~ServerDatabase()
{
    if (m_cs.isEmpty()) return;
    try {
        Database db;
        db.connect(params());
        db.drop();
    } catch (const DbError& e) {
        qWarning("could not remove %s: %s", qPrintable(m_cs), qPrintable(e.text()));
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

} // namespace kel::test
