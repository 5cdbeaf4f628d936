#pragma once
// A fresh database on the Firebird server named in KELMORA_TEST_SERVER, reached over TCP, for tests
// about several workstations on one database. Account from ISC_USER / ISC_PASSWORD.
#include "data/core/Firebird.h"

#include <QString>

namespace kel::test
{

class ServerDatabase
{
public:
    // Creates the database from the schema script; empty connection string when no server is named.
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool available() const { return !m_cs.isEmpty(); }
    QString error() const { return m_error; }
    ConnectParams params() const;
    // Connects `db` (one more workstation).
    void attach(Database& db) const;

private:
    QString m_cs;
    QString m_error;
};

} // namespace kel::test
