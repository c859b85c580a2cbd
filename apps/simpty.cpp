// nelo-simpty: the simulated interface tool and driver, served on a pseudo-terminal
// so that the program's real serial transport can talk to it, or on a loopback
// TCP port as a serial device server would serve it.

#include "core/common/programversion.h"
#include "sim/lineport.h"
#include "sim/simdevice.h"
#include "sim/simptyoptions.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_toggle = 0;

void onStopSignal(int)
{
    g_stop = 1;
}

void onToggleSignal(int)
{
    g_toggle = 1;
}

qint64 monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void printUsage(FILE *to)
{
    std::fputs(simptyProgram().helpText().toLocal8Bit().constData(), to);
}

bool parseNumber(const char *text, int *value)
{
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || v < 0)
        return false;
    *value = v;
    return true;
}

// Writes everything; the master side may take the bytes in pieces.
bool writeAll(int fd, const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// One pseudo-terminal (or TCP port) with its tool and the driver now on its
// bus, plugged in and taken off as on a production line.
struct ServedPort
{
    int master = -1; // the tool's side: the terminal's master, or the TCP client
    // With the timer: the time of the port's next plug or unplug; -1 until
    // a client first talks to the tool, so the first driver gets its whole
    // time on the bus.
    qint64 nextSwap = -1;
    int slave = -1;
    int listener = -1; // TCP only
    QByteArray path;
    std::unique_ptr<sim::LinePort> line;
};

// What a production run left in a driver, as one line: the bytes that differ
// from a new driver's of its family, and the content of every bank.
void writeChanges(FILE *to, int portIndex, const sim::SimDevice &driver)
{
    const sim::SimDevice fresh(driver.family());
    QByteArrayList changed, banks;
    for (int bank = 0; bank < 256; ++bank) {
        QByteArray content;
        bool any = false;
        for (int location = 0; location < 256; ++location) {
            const int now = driver.memory(bank, location);
            if (now != fresh.memory(bank, location))
                changed.append(QByteArray::number(bank) + ':' + QByteArray::number(location) + '='
                               + QByteArray::number(now));
            content += now < 0 ? QByteArray("--") : QByteArray::number(now, 16).rightJustified(2, '0');
            any = any || now >= 0;
        }
        if (any) {
            while (content.endsWith("--"))
                content.chop(2);
            banks.append(QByteArray::number(bank) + ':' + content);
        }
    }
    std::fprintf(to, "%d level=%d changed=%s banks=%s\n", portIndex, driver.actualLevel(),
                 changed.join(',').constData(), banks.join(';').constData());
    std::fflush(to);
}

// Opens a pseudo-terminal in raw mode at 19200 baud; false with the reason on stderr.
bool openTerminal(ServedPort &port)
{
    port.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (port.master < 0 || grantpt(port.master) != 0 || unlockpt(port.master) != 0) {
        std::perror("nelo-simpty: pseudo-terminal");
        return false;
    }
    const char *slavePath = ptsname(port.master);
    if (!slavePath) {
        std::perror("nelo-simpty: ptsname");
        return false;
    }
    port.path = QByteArray(slavePath);
    // Keep one descriptor of the terminal side open for the whole run: the
    // raw settings stay in force between the clients' opens, and the master
    // never sees a hang-up when a client closes.
    port.slave = ::open(port.path.constData(), O_RDWR | O_NOCTTY);
    if (port.slave < 0) {
        std::perror("nelo-simpty: open terminal side");
        return false;
    }
    termios tio;
    if (tcgetattr(port.slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        tcsetattr(port.slave, TCSANOW, &tio);
    }
    fcntl(port.master, F_SETFL, fcntl(port.master, F_GETFL) | O_NONBLOCK);
    return true;
}

// Listens on 127.0.0.1:port (0: a free port); false with the reason on stderr.
bool openListener(ServedPort &port, int number)
{
    port.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (port.listener < 0) {
        std::perror("nelo-simpty: socket");
        return false;
    }
    const int one = 1;
    setsockopt(port.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(number));
    if (::bind(port.listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(port.listener, 4) != 0) {
        std::perror("nelo-simpty: listen");
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(port.listener, reinterpret_cast<sockaddr *>(&addr), &len);
    port.path = "tcp://127.0.0.1:" + QByteArray::number(ntohs(addr.sin_port));
    fcntl(port.listener, F_SETFL, fcntl(port.listener, F_GETFL) | O_NONBLOCK);
    return true;
}

// Takes a waiting connection. A device server in raw mode serves one client:
// a second one is closed at once while the first stays.
void acceptClient(ServedPort &port)
{
    const int fd = ::accept4(port.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (port.master >= 0) {
        ::close(fd);
        return;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    port.master = fd;
}

// What the command line chose.
struct Options
{
    sim::Family family = sim::Family::ThreeChannel;
    bool updateMode = false;
    bool log = false;
    sim::Faults faults;
    QVector<sim::Family> families;
    int portCount = 1;
    int plugMs = -1;
    int unplugMs = -1;
    int tcpPort = -1;
    FILE *changesOut = nullptr;
};

// The end of option parsing: go on serving, or end with this status.
constexpr int GoOn = -1;

// Reads the option at argv[i] and its value (moving i past it), one word at a time.
class OptionReader
{
public:
    OptionReader(int argc, char **argv, Options &options)
        : m_argc(argc), m_argv(argv), m_o(options)
    {
    }

    int read()
    {
        for (m_i = 1; m_i < m_argc; ++m_i) {
            const QByteArray arg(m_argv[m_i]);
            int status = GoOn;
            if (!takeGeneral(arg, &status) && !takeFault(arg, &status) &&
                !takeLine(arg, &status)) {
                std::fprintf(stderr, "nelo-simpty: unknown option '%s'\n", m_argv[m_i]);
                printUsage(stderr);
                return 2;
            }
            if (status != GoOn)
                return status;
        }
        return checkTogether();
    }

private:
    const char *value(const char *name)
    {
        if (m_i + 1 >= m_argc) {
            std::fprintf(stderr, "nelo-simpty: %s needs a value\n", name);
            std::exit(2);
        }
        return m_argv[++m_i];
    }

    // A number option's value, or the refusal printed and status 2.
    bool number(const char *name, int *to, const char *refusal, int low = 0,
                int high = INT_MAX)
    {
        if (parseNumber(value(name), to) && *to >= low && *to <= high)
            return true;
        std::fprintf(stderr, "nelo-simpty: %s\n", refusal);
        return false;
    }

    static sim::Family family(const QString &name, bool *ok)
    {
        return sim::SimDevice::familyFromName(name, ok);
    }

    bool takeGeneral(const QByteArray &arg, int *status)
    {
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            *status = 0;
        } else if (arg == "--version") {
            std::printf("nelo-simpty %s\n", qPrintable(ProgramVersion::full()));
            *status = 0;
        } else if (arg == "--family") {
            bool ok = false;
            m_o.family = family(QString::fromLocal8Bit(value("--family")), &ok);
            if (!ok) {
                std::fprintf(stderr, "nelo-simpty: unknown family '%s'\n", m_argv[m_i]);
                *status = 2;
            }
        } else if (arg == "--update-mode") {
            m_o.updateMode = true;
        } else if (arg == "--log") {
            m_o.log = true;
        } else if (arg == "--changes-out") {
            const char *path = value("--changes-out");
            m_o.changesOut = std::fopen(path, "a");
            if (!m_o.changesOut) {
                std::perror(path);
                *status = 2;
            }
        } else {
            return false;
        }
        return true;
    }

    bool takeFault(const QByteArray &arg, int *status)
    {
        sim::Faults &f = m_o.faults;
        int n = 0;
        bool ok = true;
        if (arg == "--fault-silent") {
            f.toolSilent = true;
        } else if (arg == "--fault-status") {
            ok = number("--fault-status", &n, "--fault-status takes 0 to 255", 0, 255);
            f.statusByte = n;
        } else if (arg == "--fault-refuse-block") {
            ok = number("--fault-refuse-block", &n, "--fault-refuse-block takes a block number");
            f.bootRefuseBlockAt = n;
        } else if (arg == "--fault-lose-announce-reply" || arg == "--fault-hang-at-announce" ||
                   arg == "--fault-garble-announce-reply") {
            ok = number(arg.constData(), &n, qPrintable(arg + " takes a block number"));
            (arg == "--fault-hang-at-announce"        ? f.bootHangAtAnnounce
             : arg == "--fault-garble-announce-reply" ? f.bootGarbleAnnounceReplyAt
                                                      : f.bootLoseAnnounceReplyAt) = n;
        } else if (arg == "--fault-lost-write") {
            ok = lostWrite(value("--fault-lost-write"));
        } else if (arg == "--fault-delay") {
            ok = number("--fault-delay", &n, "--fault-delay takes milliseconds");
            f.extraDelayMs = n;
        } else if (arg == "--reply-at-once") {
            f.replyAtOnce = true;
        } else {
            return false;
        }
        if (!ok)
            *status = 2;
        return true;
    }

    bool lostWrite(const char *text)
    {
        const QList<QByteArray> place = QByteArray(text).split(':');
        int bank = 0, location = 0;
        if (place.size() != 2 || !parseNumber(place.at(0).constData(), &bank) ||
            !parseNumber(place.at(1).constData(), &location) || bank > 255 || location > 255) {
            std::fprintf(stderr, "nelo-simpty: --fault-lost-write takes BANK:LOCATION\n");
            return false;
        }
        m_o.faults.wrongWriteBank = bank;
        m_o.faults.wrongWriteLocation = location;
        m_o.faults.wrongWriteEchoes = true;
        return true;
    }

    bool takeLine(const QByteArray &arg, int *status)
    {
        bool ok = true;
        if (arg == "--ports") {
            ok = number("--ports", &m_o.portCount, "--ports takes 1 to 16", 1, 16);
        } else if (arg == "--families") {
            m_o.families.clear();
            const QStringList names = QString::fromLocal8Bit(value("--families")).split(',');
            for (const QString &name : names) {
                m_o.families.append(family(name, &ok));
                if (!ok) {
                    std::fprintf(stderr, "nelo-simpty: unknown family '%s'\n",
                                 name.toLocal8Bit().constData());
                    break;
                }
            }
        } else if (arg == "--plug-ms" || arg == "--unplug-ms") {
            ok = number(arg.constData(), arg == "--plug-ms" ? &m_o.plugMs : &m_o.unplugMs,
                        qPrintable(arg + " takes milliseconds"), 1);
        } else if (arg == "--tcp") {
            ok = number("--tcp", &m_o.tcpPort, "--tcp takes a port number (0 for any)", 0,
                        65535);
        } else {
            return false;
        }
        if (!ok)
            *status = 2;
        return true;
    }

    int checkTogether() const
    {
        if ((m_o.plugMs < 0) != (m_o.unplugMs < 0)) {
            std::fprintf(stderr, "nelo-simpty: --plug-ms and --unplug-ms go together\n");
            return 2;
        }
        if (m_o.tcpPort > 0 && m_o.tcpPort + m_o.portCount - 1 > 65535) {
            std::fprintf(stderr, "nelo-simpty: --tcp PORT with --ports N goes past port 65535\n");
            return 2;
        }
        return GoOn;
    }

    int m_argc;
    char **m_argv;
    Options &m_o;
    int m_i = 0;
};

// Opens every port with its line of drivers; false when one cannot be opened.
bool openPorts(std::vector<ServedPort> &ports, const Options &o)
{
    for (size_t i = 0; i < ports.size(); ++i) {
        ServedPort &port = ports[i];
        const bool opened = o.tcpPort >= 0
                                ? openListener(port, o.tcpPort == 0 ? 0 : o.tcpPort + int(i))
                                : openTerminal(port);
        if (!opened)
            return false;
        port.line = std::make_unique<sim::LinePort>(
            o.families.isEmpty() ? QVector<sim::Family>{o.family} : o.families);
        port.line->setFaults(o.faults);
        port.line->setUpdateMode(o.updateMode);
        // Every driver its own identification number, in this run and the
        // next ones (a demo's records database outlives the simulator): the
        // start time, the port and a count.
        port.line->numberDrivers(
            (quint64(::time(nullptr)) % 10000000ULL * 16 + quint64(i)) * 1000000ULL);
        if (o.changesOut) {
            FILE *changesOut = o.changesOut;
            const int index = int(i);
            port.line->beforeUnplug = [changesOut, index](const sim::SimDevice &driver) {
                writeChanges(changesOut, index, driver);
            };
        }
        port.line->plug(true);
    }
    return true;
}

// The stop signals are blocked except inside ppoll, so a signal can never
// slip in between the check of g_stop and the wait. Returns the mask ppoll
// waits with.
sigset_t catchStopSignals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onToggleSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    for (int signal : {SIGTERM, SIGINT, SIGUSR1})
        sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int signal : {SIGTERM, SIGINT, SIGUSR1})
        sigdelset(&waitMask, signal);
    return waitMask;
}

// Serves the ports until a stop signal, or until a terminal cannot be written.
class Server
{
public:
    Server(std::vector<ServedPort> &ports, const Options &o) : m_ports(ports), m_o(o) {}

    void run()
    {
        const sigset_t waitMask = catchStopSignals();
        for (const ServedPort &port : m_ports)
            std::printf("%s\n", port.path.constData());
        std::fflush(stdout);

        const qint64 origin = monotonicMs();
        // Per port: its data descriptor, then (TCP) its listener.
        std::vector<pollfd> pfds(m_ports.size() * 2);
        while (!g_stop && !m_failed) {
            timespec timeout{};
            const bool timed = nextWake(monotonicMs() - origin, &timeout);
            for (size_t i = 0; i < m_ports.size(); ++i) {
                pfds[2 * i] = pollfd{m_ports[i].master, POLLIN, 0};
                pfds[2 * i + 1] = pollfd{m_ports[i].listener, POLLIN, 0};
            }
            const int ready =
                ppoll(pfds.data(), nfds_t(pfds.size()), timed ? &timeout : nullptr, &waitMask);
            if (ready < 0 && errno != EINTR) {
                std::perror("nelo-simpty: poll");
                break;
            }
            const qint64 now = monotonicMs() - origin;
            plugAndUnplug(now);
            for (size_t i = 0; i < m_ports.size() && !m_failed; ++i)
                serve(m_ports[i], ready > 0 ? &pfds[2 * i] : nullptr, now);
        }
    }

private:
    // The time until the next reply or plug swap is due; false to wait without end.
    bool nextWake(qint64 now, timespec *timeout) const
    {
        qint64 next = -1;
        for (const ServedPort &port : m_ports) {
            for (const qint64 at : {port.line->nextArrival(), port.nextSwap}) {
                if (at >= 0 && (next < 0 || at < next))
                    next = at;
            }
        }
        if (next < 0)
            return false;
        const qint64 wait = qMax<qint64>(0, next - now);
        timeout->tv_sec = time_t(wait / 1000);
        timeout->tv_nsec = long(wait % 1000) * 1000000L;
        return true;
    }

    void plugAndUnplug(qint64 now)
    {
        if (g_toggle) {
            g_toggle = 0;
            for (ServedPort &port : m_ports)
                port.line->plug(!port.line->plugged());
        }
        for (ServedPort &port : m_ports) {
            if (port.nextSwap >= 0 && now >= port.nextSwap) {
                port.line->plug(!port.line->plugged());
                port.nextSwap = now + (port.line->plugged() ? m_o.plugMs : m_o.unplugMs);
            }
        }
    }

    // A port's first bytes start its plug cycle, with the driver on.
    void heard(ServedPort &port, const char *bytes, ssize_t n, qint64 now)
    {
        if (m_o.plugMs > 0 && port.nextSwap < 0)
            port.nextSwap = now + (port.line->plugged() ? m_o.plugMs : m_o.unplugMs);
        port.line->hostWrite(QByteArray(bytes, int(n)), now);
    }

    // One port's turn: take what its client wrote (or a new client), send what is due.
    // pfd is null when the wait ended without a ready descriptor.
    void serve(ServedPort &port, const pollfd *pfd, qint64 now)
    {
        if (pfd)
            readFrom(port, pfd, now);
        const QByteArray out = port.line->takeArrived(now);
        if (port.listener >= 0) {
            // Replies to a client that has gone are lost, as on the wire.
            if (!out.isEmpty() && port.master >= 0 && !writeAll(port.master, out)) {
                ::close(port.master);
                port.master = -1;
            }
        } else if (!out.isEmpty() && !writeAll(port.master, out)) {
            std::perror("nelo-simpty: write");
            m_failed = true;
            return;
        }
        printFrames(port);
    }

    void readFrom(ServedPort &port, const pollfd *pfd, qint64 now)
    {
        const pollfd &data = pfd[0];
        if (pfd[1].revents & POLLIN)
            acceptClient(port);
        if (port.listener >= 0 && data.fd >= 0 &&
            (data.revents & (POLLIN | POLLHUP | POLLERR))) {
            // A client's bytes, or its end: the tool stays as it was for
            // the next connection, as behind a real device server.
            const ssize_t n = ::read(port.master, m_buffer, sizeof m_buffer);
            if (n > 0) {
                heard(port, m_buffer, n, now);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(port.master);
                port.master = -1;
            }
        } else if (data.revents & POLLIN) {
            const ssize_t n = ::read(port.master, m_buffer, sizeof m_buffer);
            if (n > 0)
                heard(port, m_buffer, n, now);
        } else if (data.revents & (POLLHUP | POLLERR)) {
            // Not expected while our own descriptor keeps the terminal
            // open; avoid spinning if it happens anyway.
            ::usleep(10000);
        }
    }

    // The log is only for --log; it is taken either way so it does not grow.
    void printFrames(ServedPort &port)
    {
        const QList<sim::FrameRecord> frames = port.line->takeFrameLog();
        if (!m_o.log)
            return;
        for (const sim::FrameRecord &f : frames) {
            if (m_ports.size() > 1)
                std::fprintf(stderr, "%s ", port.path.constData());
            std::fprintf(stderr, "%lld ms: %s\n", static_cast<long long>(f.timeMs),
                         f.bytes.toHex(' ').constData());
        }
    }

    std::vector<ServedPort> &m_ports;
    const Options &m_o;
    bool m_failed = false;
    char m_buffer[4096];
};

} // namespace

int main(int argc, char **argv)
{
    Options options;
    const int status = OptionReader(argc, argv, options).read();
    if (status != GoOn)
        return status;
    // A client that goes away mid-write must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<ServedPort> ports(static_cast<size_t>(options.portCount));
    if (!openPorts(ports, options))
        return 1;
    Server(ports, options).run();
    for (const ServedPort &port : ports) {
        for (int fd : {port.slave, port.master, port.listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    return 0;
}
