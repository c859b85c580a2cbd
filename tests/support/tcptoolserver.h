#pragma once
// A network tool in the test's process: a simulated tool served on a
// loopback TCP port, whose replies follow the virtual clock of the link that
// talks to it.

#include "core/link/clock.h"
#include "core/link/transport.h"
#include "sim/simpeer.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The link on the other end talks through the real TcpTransport over a real
// socket, while its pauses run on virtual time. Two things tie the two
// together:
// - the server takes each byte on the link's clock as it comes and sends
//   every reply at once, moving the clock to the reply's arrival time (a
//   patient host sees the same bytes, only sooner);
// - the link's clock (clock()) does not let a pause pass before the server
//   has taken every byte the link wrote (counted by transport()) and every
//   reply sent has reached the link's socket.
// So a reply poll on virtual time finds what a real tool would have sent by
// then, without waiting for it in real time.
class TcpToolServer
{
public:
    explicit TcpToolServer(std::shared_ptr<sim::SimPeer> peer);
    ~TcpToolServer();

    // Listens on a free loopback port; false when it cannot.
    bool start();
    // tcp://127.0.0.1:PORT
    QString name() const { return m_name; }

    // A clock for the next link; the server keeps its time from then on
    // (starting where the one before got to).
    std::shared_ptr<VirtualClock> clock();
    // `inner` (the link's transport for names it has no simulated port for),
    // with the bytes written to this server counted.
    std::shared_ptr<Transport> transport(std::shared_ptr<Transport> inner);

    // The tool is pulled (its connection and listener close) once this many
    // bytes from the host have come in all.
    void pullAfterBytes(qint64 count);
    // Bytes the host has written to the server so far.
    qint64 received() const;
    // When the peer's port vanishes, only the connection is cut: the server
    // goes on listening, as a device server whose tool is still there, and
    // serves the peer again once it is back.
    void cutOnlyTheConnection();

private:
    class SyncedClock;
    class CountingTransport;

    void run();
    void serveBytes(const QByteArray &bytes); // server thread, m_mutex held
    void closeClient();                       // server thread, m_mutex held
    void pull();                              // server thread, m_mutex held
    int findLinkSocket() const;
    // Bytes the link's end of the connection has received, or -1 when it
    // is gone.
    qint64 linkSocketReceived() const;
    // Waits (real time, bounded) until the server has caught up with the host.
    void settle();
    void noteOpening(); // the link connects afresh
    void noteWritten(qint64 count);

    std::shared_ptr<sim::SimPeer> m_peer;
    QString m_name;
    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_linkFd = -1; // the link's end, owned by the link
    qint64 m_sent = 0; // to the link on this connection
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<SyncedClock> m_clock;
    qint64 m_written = 0;  // by the host, counted by its transport
    qint64 m_received = 0; // by the server
    qint64 m_pullAfter = -1;
    bool m_dropped = false;    // the connection is gone
    bool m_connecting = false; // the link connects, the server has not accepted yet
    bool m_pulled = false;
    bool m_cutOnly = false;
    bool m_stop = false;
};
