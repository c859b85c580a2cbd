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

} // namespace

int main(int argc, char **argv)
{
    sim::Family family = sim::Family::ThreeChannel;
    bool updateMode = false;
    bool log = false;
    sim::Faults faults;
    QVector<sim::Family> families;
    int portCount = 1;
    int plugMs = -1, unplugMs = -1;
    int tcpPort = -1;
    FILE *changesOut = nullptr;

    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nelo-simpty: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        int number = 0;
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("nelo-simpty %s\n", qPrintable(ProgramVersion::full()));
            return 0;
        } else if (arg == "--family") {
            bool ok = false;
            const QString name = QString::fromLocal8Bit(value("--family"));
            family = sim::SimDevice::familyFromName(name, &ok);
            if (!ok) {
                std::fprintf(stderr, "nelo-simpty: unknown family '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--update-mode") {
            updateMode = true;
        } else if (arg == "--fault-silent") {
            faults.toolSilent = true;
        } else if (arg == "--fault-status") {
            if (!parseNumber(value("--fault-status"), &number) || number > 255) {
                std::fprintf(stderr, "nelo-simpty: --fault-status takes 0 to 255\n");
                return 2;
            }
            faults.statusByte = number;
        } else if (arg == "--fault-refuse-block") {
            if (!parseNumber(value("--fault-refuse-block"), &number)) {
                std::fprintf(stderr, "nelo-simpty: --fault-refuse-block takes a block number\n");
                return 2;
            }
            faults.bootRefuseBlockAt = number;
        } else if (arg == "--fault-lose-announce-reply" || arg == "--fault-hang-at-announce"
                   || arg == "--fault-garble-announce-reply") {
            if (!parseNumber(value(arg.constData()), &number)) {
                std::fprintf(stderr, "nelo-simpty: %s takes a block number\n", arg.constData());
                return 2;
            }
            if (arg == "--fault-hang-at-announce")
                faults.bootHangAtAnnounce = number;
            else if (arg == "--fault-garble-announce-reply")
                faults.bootGarbleAnnounceReplyAt = number;
            else
                faults.bootLoseAnnounceReplyAt = number;
        } else if (arg == "--fault-lost-write") {
            const QList<QByteArray> place = QByteArray(value("--fault-lost-write")).split(':');
            int bank = 0, location = 0;
            if (place.size() != 2 || !parseNumber(place.at(0).constData(), &bank) ||
                !parseNumber(place.at(1).constData(), &location) || bank > 255 ||
                location > 255) {
                std::fprintf(stderr, "nelo-simpty: --fault-lost-write takes BANK:LOCATION\n");
                return 2;
            }
            faults.wrongWriteBank = bank;
            faults.wrongWriteLocation = location;
            faults.wrongWriteEchoes = true;
        } else if (arg == "--fault-delay") {
            if (!parseNumber(value("--fault-delay"), &number)) {
                std::fprintf(stderr, "nelo-simpty: --fault-delay takes milliseconds\n");
                return 2;
            }
            faults.extraDelayMs = number;
        } else if (arg == "--reply-at-once") {
            faults.replyAtOnce = true;
        } else if (arg == "--ports") {
            if (!parseNumber(value("--ports"), &portCount) || portCount < 1 || portCount > 16) {
                std::fprintf(stderr, "nelo-simpty: --ports takes 1 to 16\n");
                return 2;
            }
        } else if (arg == "--families") {
            families.clear();
            const QStringList names = QString::fromLocal8Bit(value("--families")).split(',');
            for (const QString &name : names) {
                bool ok = false;
                families.append(sim::SimDevice::familyFromName(name, &ok));
                if (!ok) {
                    std::fprintf(stderr, "nelo-simpty: unknown family '%s'\n",
                                 name.toLocal8Bit().constData());
                    return 2;
                }
            }
        } else if (arg == "--plug-ms" || arg == "--unplug-ms") {
            if (!parseNumber(value(arg.constData()), &number) || number < 1) {
                std::fprintf(stderr, "nelo-simpty: %s takes milliseconds\n", arg.constData());
                return 2;
            }
            (arg == "--plug-ms" ? plugMs : unplugMs) = number;
        } else if (arg == "--tcp") {
            if (!parseNumber(value("--tcp"), &tcpPort) || tcpPort > 65535) {
                std::fprintf(stderr, "nelo-simpty: --tcp takes a port number (0 for any)\n");
                return 2;
            }
        } else if (arg == "--log") {
            log = true;
        } else if (arg == "--changes-out") {
            const char *path = value("--changes-out");
            changesOut = std::fopen(path, "a");
            if (!changesOut) {
                std::perror(path);
                return 2;
            }
        } else {
            std::fprintf(stderr, "nelo-simpty: unknown option '%s'\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }

    if ((plugMs < 0) != (unplugMs < 0)) {
        std::fprintf(stderr, "nelo-simpty: --plug-ms and --unplug-ms go together\n");
        return 2;
    }

    if (tcpPort > 0 && tcpPort + portCount - 1 > 65535) {
        std::fprintf(stderr, "nelo-simpty: --tcp PORT with --ports N goes past port 65535\n");
        return 2;
    }
    // A client that goes away mid-write must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<ServedPort> ports(static_cast<size_t>(portCount));
    for (size_t i = 0; i < ports.size(); ++i) {
        ServedPort &port = ports[i];
        const bool opened = tcpPort >= 0
                                ? openListener(port, tcpPort == 0 ? 0 : tcpPort + int(i))
                                : openTerminal(port);
        if (!opened)
            return 1;
        port.line = std::make_unique<sim::LinePort>(
            families.isEmpty() ? QVector<sim::Family>{family} : families);
        port.line->setFaults(faults);
        port.line->setUpdateMode(updateMode);
        // Every driver its own identification number, in this run and the
        // next ones (a demo's records database outlives the simulator): the
        // start time, the port and a count.
        port.line->numberDrivers(
            (quint64(::time(nullptr)) % 10000000ULL * 16 + quint64(i)) * 1000000ULL);
        if (changesOut) {
            const int index = int(i);
            port.line->beforeUnplug = [changesOut, index](const sim::SimDevice &driver) {
                writeChanges(changesOut, index, driver);
            };
        }
        port.line->plug(true);
    }

    // The stop signals are blocked except inside ppoll, so a signal can never
    // slip in between the check of g_stop and the wait.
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
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGUSR1);

    for (const ServedPort &port : ports)
        std::printf("%s\n", port.path.constData());
    std::fflush(stdout);

    const qint64 origin = monotonicMs();
    // Per port: its data descriptor, then (TCP) its listener.
    std::vector<pollfd> pfds(ports.size() * 2);
    char buffer[4096];
    bool failed = false;
    // A port's first bytes start its plug cycle, with the driver on.
    const auto heard = [&](ServedPort &port, qint64 now) {
        if (plugMs > 0 && port.nextSwap < 0)
            port.nextSwap = now + (port.line->plugged() ? plugMs : unplugMs);
    };
    while (!g_stop && !failed) {
        qint64 now = monotonicMs() - origin;
        qint64 next = -1;
        for (const ServedPort &port : ports) {
            for (const qint64 at : {port.line->nextArrival(), port.nextSwap}) {
                if (at >= 0 && (next < 0 || at < next))
                    next = at;
            }
        }
        timespec timeout{};
        timespec *timeoutPtr = nullptr;
        if (next >= 0) {
            const qint64 wait = qMax<qint64>(0, next - now);
            timeout.tv_sec = time_t(wait / 1000);
            timeout.tv_nsec = long(wait % 1000) * 1000000L;
            timeoutPtr = &timeout;
        }
        for (size_t i = 0; i < ports.size(); ++i) {
            pfds[2 * i] = pollfd{ports[i].master, POLLIN, 0};
            pfds[2 * i + 1] = pollfd{ports[i].listener, POLLIN, 0};
        }
        const int ready = ppoll(pfds.data(), nfds_t(pfds.size()), timeoutPtr, &waitMask);
        if (ready < 0 && errno != EINTR) {
            std::perror("nelo-simpty: poll");
            break;
        }
        now = monotonicMs() - origin;
        if (g_toggle) {
            g_toggle = 0;
            for (ServedPort &port : ports)
                port.line->plug(!port.line->plugged());
        }
        for (ServedPort &port : ports) {
            if (port.nextSwap >= 0 && now >= port.nextSwap) {
                port.line->plug(!port.line->plugged());
                port.nextSwap = now + (port.line->plugged() ? plugMs : unplugMs);
            }
        }
        for (size_t i = 0; i < ports.size(); ++i) {
            ServedPort &port = ports[i];
            const pollfd &data = pfds[2 * i];
            if (ready > 0 && (pfds[2 * i + 1].revents & POLLIN))
                acceptClient(port);
            if (ready > 0 && port.listener >= 0 && data.fd >= 0 &&
                (data.revents & (POLLIN | POLLHUP | POLLERR))) {
                // A client's bytes, or its end: the tool stays as it was for
                // the next connection, as behind a real device server.
                const ssize_t n = ::read(port.master, buffer, sizeof buffer);
                if (n > 0) {
                    heard(port, now);
                    port.line->hostWrite(QByteArray(buffer, int(n)), now);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(port.master);
                    port.master = -1;
                }
            } else if (ready > 0 && (data.revents & POLLIN)) {
                const ssize_t n = ::read(port.master, buffer, sizeof buffer);
                if (n > 0) {
                    heard(port, now);
                    port.line->hostWrite(QByteArray(buffer, int(n)), now);
                }
            } else if (ready > 0 && (data.revents & (POLLHUP | POLLERR))) {
                // Not expected while our own descriptor keeps the terminal
                // open; avoid spinning if it happens anyway.
                ::usleep(10000);
            }
            const QByteArray out = port.line->takeArrived(now);
            if (port.listener >= 0) {
                // Replies to a client that has gone are lost, as on the wire.
                if (!out.isEmpty() && port.master >= 0 && !writeAll(port.master, out)) {
                    ::close(port.master);
                    port.master = -1;
                }
            } else if (!out.isEmpty() && !writeAll(port.master, out)) {
                std::perror("nelo-simpty: write");
                failed = true;
                break;
            }
            // The log is only for --log; drop it either way so it does not grow.
            const QList<sim::FrameRecord> frames = port.line->takeFrameLog();
            if (log) {
                for (const sim::FrameRecord &f : frames) {
                    if (ports.size() > 1)
                        std::fprintf(stderr, "%s ", port.path.constData());
                    std::fprintf(stderr, "%lld ms: %s\n", static_cast<long long>(f.timeMs),
                                 f.bytes.toHex(' ').constData());
                }
            }
        }
    }

    for (const ServedPort &port : ports) {
        for (int fd : {port.slave, port.master, port.listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    return 0;
}
