/*
 * Relays TCP connections on loopback, counting bytes and turns and holding back the server's
 * answers for a set delay. The acceptor thread pairs each client with a new connection to the
 * server and gives the pair a Link and a thread running pump(). Each pump() moves data through two
 * queues of timed chunks, one per direction, and adds to the shared atomic counters. The
 * destructor stops all threads through a flag and a pipe they poll.
 */
#include "WireProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>

namespace kel::test
{

namespace
{

using SteadyClock = std::chrono::steady_clock;

// A piece of data as it was received: `sent` bytes of it have gone out, and none may go before
// `due`.
struct Chunk {
    std::vector<char> data;
    std::size_t sent = 0;
    SteadyClock::time_point due;
};

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    // Without TCP_NODELAY small packets could be held back by the kernel, which would add waiting
    // of its own to the delay being played.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Writes what is due of the queue's front chunks; false when the socket is gone.
bool flush(std::deque<Chunk>& queue, int fd, SteadyClock::time_point now)
{
    // The front chunk holds back those behind it, so bytes keep their order even if the delay is
    // lowered between two chunks.
    while (!queue.empty() && queue.front().due <= now) {
        Chunk& c = queue.front();
        // MSG_NOSIGNAL turns a write to a closed socket into an error; the default SIGPIPE would
        // end the test process.
        const ssize_t n = ::send(fd, c.data.data() + c.sent, c.data.size() - c.sent, MSG_NOSIGNAL);
        // A full buffer or an interrupted call is no failure: the chunk stays at the front and is
        // tried again later.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += std::size_t(n);
        if (c.sent < c.data.size()) return true; // the socket's buffer is full: wait for POLLOUT
        queue.pop_front();
    }
    return true;
}

std::size_t queued(const std::deque<Chunk>& queue)
{
    std::size_t n = 0;
    for (const Chunk& c : queue)
        n += c.data.size() - c.sent;
    return n;
}

// The limit is tested before a read, so a queue can pass 4 MiB by at most one 64 KiB buffer.
constexpr std::size_t kQueueLimit = 4 << 20; // stop reading a side while this much waits for the other

} // namespace

// pump() closes both sockets when it ends; the destructor joins the thread.
struct WireProxy::Link {
    int client = -1;
    int server = -1;
    std::thread thread;
};

// If a step fails, m_listen stays -1, listening() reports false and no thread is started.
WireProxy::WireProxy(int serverPort) : m_serverPort(serverPort)
{
    if (::pipe(m_wake) != 0) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() then reads back.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

WireProxy::~WireProxy()
{
    // One byte is enough for all threads: nobody reads it, so the pipe stays readable for each
    // poll().
    m_stop.store(true);
    if (m_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &b, 1);
    }
    // The acceptor is joined before the links are walked, as it is the thread that adds to
    // m_links.
    if (m_acceptor.joinable()) m_acceptor.join();
    for (auto& l : m_links)
        if (l->thread.joinable()) l->thread.join();
    // The threads poll these descriptors, so they are closed after the last join.
    if (m_listen >= 0) ::close(m_listen);
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

QString WireProxy::connectionString(const QString& path) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
}

WireProxy::Counts WireProxy::counts() const
{
    // The three counters are loaded one after another, so while data flows they need not belong to
    // the same moment.
    return {m_roundTrips.load(), m_toServer.load(), m_toClient.load()};
}

void WireProxy::acceptLoop()
{
    while (!m_stop.load()) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(m_serverPort));
        // When the server cannot be reached, the client's connection is closed and the loop goes
        // on with the next one.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (server >= 0) ::close(server);
            ::close(client);
            continue;
        }
        // Set after connect(), which is thus finished, or has failed, when it returns.
        setNonBlocking(client);
        setNonBlocking(server);
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = server;
        // The Link is allocated on its own, so this pointer stays valid when m_links grows and
        // moves its elements.
        Link* l = link.get();
        m_links.push_back(std::move(link));
        l->thread = std::thread([this, l] { pump(l); });
    }
}

void WireProxy::pump(Link* link)
{
    std::deque<Chunk> up, down; // to the server, to the client
    // A turn is counted at the client's first bytes after the server spoke: three client reads,
    // two server reads and another client read make two round trips.
    bool serverSpoke = true;    // the client's first words open a turn
    bool clientOpen = true, serverOpen = true;
    std::vector<char> buf(64 * 1024);
    while (!m_stop.load()) {
        auto now = SteadyClock::now();
        if (!flush(up, link->server, now) || !flush(down, link->client, now)) break;
        if (!clientOpen && up.empty()) break;   // the client left: nothing more goes to the server
        if (!serverOpen && down.empty()) break; // the server left and everything it said was passed on
        pollfd p[3] = {{link->client, 0, 0}, {link->server, 0, 0}, {m_wake[0], POLLIN, 0}};
        // A full queue stops reading from its source, so TCP itself slows the sender down.
        if (clientOpen && queued(up) < kQueueLimit) p[0].events |= POLLIN;
        if (serverOpen && queued(down) < kQueueLimit) p[1].events |= POLLIN;
        // POLLOUT is asked for only with data waiting; an idle socket is nearly always writable
        // and poll() would return at once.
        if (!up.empty()) p[1].events |= POLLOUT;
        // A side that has left is not asked again (it would report its hang-up at every turn).
        if (!clientOpen && !(p[0].events & POLLOUT)) p[0].fd = -1;
        if (!serverOpen && !(p[1].events & POLLOUT)) p[1].fd = -1;
        int timeout = -1;
        if (!down.empty()) {
            if (down.front().due <= now) {
                p[0].events |= POLLOUT;
                // Restores the descriptor that may have been masked above, since a client that
                // stopped sending can still receive.
                p[0].fd = link->client;
            } else {
                // Rounded up: 2.3 ms becomes 3. Rounding down would end in zero timeouts and a
                // busy loop just before the chunk is due.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(down.front().due - now);
                timeout = int(wait.count());
            }
        }
        if (::poll(p, 3, timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[2].revents) break;
        // Read again after the wait, so the delay runs from the arrival of the data.
        now = SteadyClock::now();
        if (clientOpen && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(link->client, buf.data(), buf.size(), 0);
            if (n > 0) {
                if (serverSpoke) {
                    m_roundTrips.fetch_add(1);
                    serverSpoke = false;
                }
                m_toServer.fetch_add(n);
                // Due at once: only the way back to the client is delayed.
                up.push_back({std::vector<char>(buf.begin(), buf.begin() + n), 0, now});
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                clientOpen = false;
            }
        }
        if (serverOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(link->server, buf.data(), buf.size(), 0);
            if (n > 0) {
                serverSpoke = true;
                m_toClient.fetch_add(n);
                // The delay is read for each chunk, so setDelayMs() affects what arrives later,
                // not what is already queued.
                down.push_back({std::vector<char>(buf.begin(), buf.begin() + n), 0,
                                now + std::chrono::milliseconds(m_delayMs.load())});
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                serverOpen = false;
            }
        }
    }
    ::close(link->client);
    ::close(link->server);
}

} // namespace kel::test
