#pragma once
// A fresh database on the Firebird server named in KELMORA_TEST_SERVER, reached over TCP, for tests
// about several workstations on one database. Account from ISC_USER / ISC_PASSWORD.
#include "ScriptedPrompt.h"
#include "app/TfrmKelmora.h"
#include "data/core/Firebird.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <QString>
#include <memory>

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

// Drops the database `params` names; a failure is only warned about, so a test's cleanup goes on.
void dropDatabase(const ConnectParams& params);

// One workstation running the whole window on the server's database: its own connection, prompt, clock
// (Monday 14.12.2026 09:00) and settings file.
class ServerWorkstation
{
public:
    explicit ServerWorkstation(const ServerDatabase& server);
    ~ServerWorkstation();

    ScriptedPrompt prompt;
    ManualClock clock;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TfrmKelmora> window;

    // Types the name and password into the login page and presses Enter; true when logged in.
    bool login(const QString& user, const QString& password);
    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
};

} // namespace kel::test
