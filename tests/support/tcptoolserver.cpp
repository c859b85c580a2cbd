#include "support/tcptoolserver.h"

#include <QDir>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/tcp.h> // tcp_info with the byte counts
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace {

// NELO_TCPTOOL_TRACE=1 writes both sides' bytes, pauses and times to stderr,
// for a run that goes wrong.
void trace(const char *format, ...)
{
    static const bool on = qEnvironmentVariableIsSet("NELO_TCPTOOL_TRACE");
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace

// The link's clock: virtual, but a pause passes only once the server has
// caught up with what the link wrote.
class TcpToolServer::SyncedClock : public VirtualClock
{
public:
    explicit SyncedClock(TcpToolServer &server) : m_server(server) {}
    void sleep(int ms) override
    {
        trace("link pause %d ms at %lld\n", ms, VirtualClock::now());
        m_server.settle();
        VirtualClock::sleep(ms);
    }
    // Reading the time is seeing what has arrived by then, too.
    qint64 now() const override
    {
        m_server.settle();
        return VirtualClock::now();
    }
    qint64 serverNow() const { return VirtualClock::now(); }

private:
    TcpToolServer &m_server;
};

// The link's transport, counting what it writes to the server.
class TcpToolServer::CountingTransport : public Transport
{
public:
    CountingTransport(TcpToolServer &server, std::shared_ptr<Transport> inner)
        : m_server(server), m_inner(std::move(inner))
    {
    }
    bool open(const QString &name, int readTimeoutMs) override
    {
        m_toServer = name.compare(m_server.name(), Qt::CaseInsensitive) == 0;
        if (m_toServer)
            m_server.noteOpening();
        return m_inner->open(name, readTimeoutMs);
    }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    bool hasError() const override { return m_inner->hasError(); }
    OpenFailure openFailure() const override { return m_inner->openFailure(); }
    QString openFailureText() const override { return m_inner->openFailureText(); }
    bool waitWritten() override { return m_inner->waitWritten(); }
    bool discardInput() override { return m_inner->discardInput(); }
    bool write(const QByteArray &bytes) override
    {
        const bool ok = m_inner->write(bytes);
        trace("link writes %s%s\n", bytes.toHex(' ').constData(), ok ? "" : " (failed)");
        if (ok && m_toServer)
            m_server.noteWritten(bytes.size());
        return ok;
    }
    QByteArray readAvailable() override
    {
        const QByteArray bytes = m_inner->readAvailable();
        trace("link finds [%s]\n", bytes.toHex(' ').constData());
        return bytes;
    }
    QByteArray readReply(int maxCount, char stopByte) override
    {
        return m_inner->readReply(maxCount, stopByte);
    }
    void setReadTimeout(int ms) override { m_inner->setReadTimeout(ms); }
    int readTimeout() const override { return m_inner->readTimeout(); }

private:
    TcpToolServer &m_server;
    std::shared_ptr<Transport> m_inner;
    bool m_toServer = false;
};

TcpToolServer::TcpToolServer(std::shared_ptr<sim::SimPeer> peer)
    : m_peer(std::move(peer)), m_clock(std::make_shared<SyncedClock>(*this))
{
}

TcpToolServer::~TcpToolServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    if (m_wake[1] >= 0) {
        const char c = 0;
        (void)!::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listenFd, m_clientFd, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool TcpToolServer::start()
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listenFd, 4) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return false;
    m_name = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(addr.sin_port));
    m_thread = std::thread([this] { run(); });
    return true;
}

std::shared_ptr<VirtualClock> TcpToolServer::clock()
{
    auto clock = std::make_shared<SyncedClock>(*this);
    std::lock_guard<std::mutex> lock(m_mutex);
    clock->advanceTo(m_clock->serverNow());
    m_clock = clock;
    return clock;
}

std::shared_ptr<Transport> TcpToolServer::transport(std::shared_ptr<Transport> inner)
{
    return std::make_shared<CountingTransport>(*this, std::move(inner));
}

void TcpToolServer::pullAfterBytes(qint64 count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pullAfter = count;
}

qint64 TcpToolServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void TcpToolServer::cutOnlyTheConnection()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cutOnly = true;
}

void TcpToolServer::noteOpening()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written = 0;
    m_dropped = false;
    m_connecting = true;
}

void TcpToolServer::noteWritten(qint64 count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written += count;
}

void TcpToolServer::settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Bounded, so that a server that went away cannot hang the link; bytes
    // on loopback take microseconds.
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] {
        return (!m_connecting && m_received >= m_written) || m_dropped || m_pulled || m_stop;
    });
}

void TcpToolServer::run()
{
    for (;;) {
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {m_wake[0], POLLIN, 0};
        int listenFd, clientFd;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            listenFd = m_listenFd;
            clientFd = m_clientFd;
        }
        // The connection before the listener: a link that closes and
        // connects again has its old connection's end served first.
        if (clientFd >= 0)
            fds[count++] = {clientFd, POLLIN, 0};
        if (listenFd >= 0)
            fds[count++] = {listenFd, POLLIN, 0};
        if (::poll(fds, count, -1) < 0)
            continue;
        if (fds[0].revents)
            continue; // woken to stop: checked above
        for (nfds_t i = 1; i < count; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == listenFd) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only the link connects here, and it closed the connection
                // before (it opens its port afresh): the new one replaces it.
                closeClient();
                int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_clientFd = fd;
                m_dropped = false;
                m_connecting = false;
                m_sent = 0;
                m_received = 0; // the link counts its bytes afresh, too
                m_linkFd = findLinkSocket();
                m_changed.notify_all();
            } else {
                char buf[4096];
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                if (fds[i].fd != m_clientFd)
                    continue; // replaced or closed meanwhile
                if (n <= 0)
                    closeClient();
                else if (m_pullAfter >= 0)
                    // The tool goes at the byte asked for, however the bytes came.
                    serveBytes(QByteArray(buf, int(qMin<qint64>(n, m_pullAfter - m_received))));
                else
                    serveBytes(QByteArray(buf, int(n)));
                m_changed.notify_all();
            }
        }
    }
}

void TcpToolServer::serveBytes(const QByteArray &bytes)
{
    trace("tool takes %s at %lld\n", bytes.toHex(' ').constData(), m_clock->serverNow());
    m_peer->hostWrite(bytes, m_clock->serverNow());
    // Every reply at once, the clock moved to its arrival.
    for (qint64 at; (at = m_peer->nextArrival()) >= 0;) {
        m_clock->advanceTo(at);
        const QByteArray reply = m_peer->takeArrived(m_clock->serverNow());
        trace("tool sends %s at %lld\n", reply.toHex(' ').constData(), m_clock->serverNow());
        for (int sent = 0; sent < reply.size();) {
            const ssize_t n = ::send(m_clientFd, reply.constData() + sent,
                                     size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                closeClient();
                return;
            }
            sent += int(n);
            m_sent += n;
        }
    }
    // The replies are in the link's socket before the link's next pause may
    // pass: on a busy machine loopback delivery can lag behind the send.
    for (int tries = 0; tries < 20000; ++tries) {
        const qint64 arrived = linkSocketReceived();
        if (arrived < 0 || arrived >= m_sent)
            break;
        ::usleep(50);
    }
    m_received += bytes.size();
    if (m_cutOnly && m_peer->portVanished())
        closeClient();
    else if (m_peer->portVanished() || (m_pullAfter >= 0 && m_received >= m_pullAfter))
        pull();
}

namespace {

bool sameAddress(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port
           && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The two ends of a socket: false when fd is no TCP/IPv4 socket.
bool ends(int fd, sockaddr_in *local, sockaddr_in *remote)
{
    socklen_t a = sizeof *local, b = sizeof *remote;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(local), &a) == 0
           && ::getpeername(fd, reinterpret_cast<sockaddr *>(remote), &b) == 0
           && local->sin_family == AF_INET;
}

} // namespace

// The link's end of the connection lives in this process too: the socket
// whose ends are the server's the other way round.
int TcpToolServer::findLinkSocket() const
{
    sockaddr_in local{}, remote{};
    if (!ends(m_clientFd, &local, &remote))
        return -1;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &entry : fds) {
        const int fd = entry.toInt();
        sockaddr_in l{}, r{};
        if (fd != m_clientFd && ends(fd, &l, &r) && sameAddress(l, remote) && sameAddress(r, local))
            return fd;
    }
    return -1;
}

qint64 TcpToolServer::linkSocketReceived() const
{
    sockaddr_in local{}, remote{}, l{}, r{};
    // The link may have closed its end (and the number gone to another file).
    if (m_linkFd < 0 || !ends(m_clientFd, &local, &remote) || !ends(m_linkFd, &l, &r)
        || !sameAddress(l, remote) || !sameAddress(r, local))
        return -1;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(m_linkFd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0
        || len < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return -1;
    return qint64(info.tcpi_bytes_received);
}

void TcpToolServer::closeClient()
{
    if (m_clientFd >= 0)
        ::close(m_clientFd);
    m_clientFd = -1;
    m_linkFd = -1;
    // What the link writes from now on goes nowhere: its pauses need not wait.
    m_dropped = true;
}

void TcpToolServer::pull()
{
    m_pulled = true;
    closeClient();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}
