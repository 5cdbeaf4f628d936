#pragma once
// A TCP proxy between a Firebird client and the server on this machine, to count what an action costs on
// the wire: round trips (turns in which the client speaks after the server has answered), bytes each way,
// and, to play a distant server, a fixed delay added to every answer. The client reaches it through the
// connection string "127.0.0.1/<port>:<path>". Loopback only.
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace kel::test
{

class WireProxy
{
public:
    struct Counts {
        std::int64_t roundTrips = 0; // client turns: the client sent after the server had answered
        std::int64_t toServer = 0;   // bytes client -> server
        std::int64_t toClient = 0;   // bytes server -> client
        Counts operator-(const Counts& o) const
        {
            return {roundTrips - o.roundTrips, toServer - o.toServer, toClient - o.toClient};
        }
    };

    // Listens on 127.0.0.1 at a free port and forwards every connection to `serverPort` on 127.0.0.1.
    explicit WireProxy(int serverPort = 3050);
    ~WireProxy();
    WireProxy(const WireProxy&) = delete;
    WireProxy& operator=(const WireProxy&) = delete;

    bool listening() const { return m_listen >= 0; }
    int port() const { return m_port; }
    // "127.0.0.1/<port>:<path>": the connection string of database `path` through the proxy.
    QString connectionString(const QString& path) const;

    // Every byte the server sends is held this long before the client gets it (one added delay per round
    // trip, as a distant server would cost).
    void setDelayMs(int ms) { m_delayMs.store(ms); }
    int delayMs() const { return m_delayMs.load(); }

    // Totals over every connection since the proxy started.
    Counts counts() const;

private:
    struct Link;
    void acceptLoop();
    void pump(Link* link);

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1}; // written to at destruction: the threads stop
    std::atomic<int> m_delayMs{0};
    std::atomic<std::int64_t> m_roundTrips{0}, m_toServer{0}, m_toClient{0};
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::unique_ptr<Link>> m_links; // owned by the acceptor thread until the destructor
};

} // namespace kel::test
