#pragma once
// The tool link: the one object that owns the serial port to the DALI
// interface tool and frames every command. Finding the tool is
// core/link/portdiscovery's, memory-bank access core/link/bankaccess's; the
// link's members for both forward there.

#include "core/link/clock.h"
#include "core/link/framehistory.h"
#include "core/link/linkframe.h"
#include "core/link/portcatalogue.h"
#include "core/link/portdiscovery.h"
#include "core/link/toolframes.h"
#include "core/link/transport.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// The seams the link works through; each real by default.
struct LinkSeams
{
    std::shared_ptr<Transport> transport;
    std::shared_ptr<PortCatalogue> catalogue;
    std::shared_ptr<Clock> clock;      // pauses and reply polls of every exchange
    std::shared_ptr<Clock> watchClock; // the port watcher's poll interval
    // The ports the operator named, tried first by every scan of the
    // watcher's list, whether the system lists them or not.
    QStringList named;

    // The real seams. The start-up scan tries the `named` ports first (serial
    // ports or network tools tcp://HOST:PORT), then the serial ports, then
    // the network tools of the program's settings.
    static LinkSeams real(const QStringList &named = QStringList());
};

// The tool link. Derives from QThread as the other link objects do, but its
// thread is never started: every call runs in the caller's thread.
class UARTSerial : public QThread
{
    Q_OBJECT
public:
    static constexpr int ReadFailed = 65535; // no valid reply came

    // Serial read time-out while exchanging tool frames.
    static constexpr int DefaultReadTimeoutMs = 500;
    // One poll step of WaitForAck.
    static constexpr int PollStepMs = 100;
    // Settling an out-of-step line: quiet polls that end it, and the most polls.
    static constexpr int SettleQuietPolls = 2;
    static constexpr int SettleMaxPolls = 10;

    explicit UARTSerial(LinkSeams seams = LinkSeams::real(), QObject *parent = nullptr);
    ~UARTSerial() override;

    // Waits until earlier bytes have left, discards waiting input, writes the frame.
    bool SendFrame(const QByteArray &frame);
    // The reply bytes, possibly none: polls every 0.1 s, up to waittime polls,
    // and returns at the first check that finds bytes.
    QByteArray WaitForAck(int waittime);
    // WaitForAck for the reply to the last frame of a DALI run, a mode-3
    // frame, whose reply is one status byte and one backward frame. Anything
    // else (no reply, a cut or over-long one), or a run whose earlier frames
    // were not answered in time (inStep false), leaves the line out of step:
    // bytes of it may still be on their way.
    QByteArray WaitForReply(int waittime, bool inStep = true);
    // After an intermediate frame of a run and its pause: true when the tool's
    // answer to it has come. One that has not will come late, into the window
    // of a later frame, and the run cannot be trusted.
    bool AckArrived();
    // True while a reply may still be on its way.
    bool OutOfStep();
    // When the line is out of step, waits until it has been quiet for a reply
    // window (at most about a second), throwing away what comes; a DALI run
    // does this before its first frame. True when late bytes came.
    bool SettleLine();
    // A byte of memory bank `index` at `location`, or ReadFailed
    // (BankAccess::readByte).
    int ReadMemBank(int index, int location);
    // The driver's answer to writing `data` (equal to data when stored), or
    // ReadFailed (BankAccess::writeByte).
    int WriteMemBank(int index, int location, int data);

    // Every byte waiting now, without blocking, recorded as the reply to the
    // last frame (or as its absence).
    QByteArray ReadWaiting();
    // The port's timed reply read, recorded as the reply to the last frame.
    QByteArray ReadTimedReply(int maxCount, char stopByte);
    // Records a frame written straight to the port, not through SendFrame.
    void noteSent(const QByteArray &frame);
    // When the tool's port has gone (an error closed it, or it was never
    // reopened after that): records the loss, with the port, the first
    // time, and after that one line for each operation that sends nothing.
    // True when the tool is gone.
    bool noteToolGone();
    // True once the tool's port is gone (unplugged, its device vanished, its
    // connection dropped) or was never opened: nothing can be sent.
    bool toolPortLost();
    // A line of the program's own in the record of the traffic: why an
    // operation failed, what it does about it.
    void note(const QString &text);
    // Reads and throws away whatever comes until the line has been quiet for
    // `quietPolls` reply polls, at most `maxPolls` polls. True when bytes came.
    bool drainLine(int quietPolls, int maxPolls);

    // What the program is doing, as a window or a command names it; every
    // frame record carries it. Safe from any thread.
    void setOperation(const QString &text);
    QString operation() const;
    // The last FrameHistory::MaxLines records since the link was made,
    // kept whether or not anyone listens to SigFrame. Safe from any thread.
    FrameHistory::Snapshot history() const;

    // The lock that serialises DALI transactions. It is recursive, so a caller
    // that holds it across a run of dependent frames may still call
    // ReadMemBank and WriteMemBank inside the run.
    QRecursiveMutex &Lock() { return m_lock; }

    // The open port, for the frames that other parts of the program send.
    Transport &Port() { return *m_seams.transport; }
    Clock &clock() { return *m_seams.clock; }
    PortCatalogue &catalogue() { return *m_seams.catalogue; }
    // The name of the port the scan found the tool on; empty before.
    QString portName() const { return m_discovery.portName(); }
    // The ports the operator named (LinkSeams::named).
    QStringList namedPorts() const { return m_seams.named; }

    // Finding the tool (core/link/portdiscovery.h).
    void StartScanSerialDetect() { m_discovery.startWatcher(); }
    void StopScanSerialDetect() { m_discovery.stopWatcher(); }
    using HeldPortHandler = PortDiscovery::HeldPortHandler;
    void ScanALLPorts(const HeldPortHandler &whenHeld = {}) { m_discovery.scanWatched(whenHeld); }
    void scanPorts(const QStringList &ports, const HeldPortHandler &whenHeld = {})
    {
        m_discovery.scanPorts(ports, whenHeld);
    }
    bool watcherRunning() const { return m_discovery.watcherRunning(); }
    QStringList watchedPorts() const { return m_discovery.watchedPorts(); }
    bool waitForPortList(int maxMs) { return m_discovery.waitForPortList(maxMs); }
    QList<PortProbe> lastScan() const { return m_discovery.lastScan(); }

    std::atomic<bool> ConnectedState{false};

    // True when a reply is exactly a success status and a value byte.
    static bool isValueReply(const QByteArray &reply);
    // True when a reply has at least one byte and byte 0 is 1.
    static bool isGoodReply(const QByteArray &reply);

public slots:
    // The watcher's list changed: drops ConnectedState when the tool's port
    // left it or is no longer open.
    void CheckPortConnectedState() { m_discovery.portListChanged(); }

signals:
    void SigLogMSG(const QString &line);
    // Every frame sent, every reply and every reply window that stayed
    // empty. Emitted in the thread of the exchange; observers connect
    // queued (or direct, when they only print), so an exchange never waits
    // for them. Not emitted at all while nothing is connected; history()
    // has the records either way.
    void SigFrame(const LinkFrame &frame);

private:
    friend class PortDiscovery;
    // The scan opened a port: silence on it is no loss of a tool found before.
    void portOpened();
    // The tool's port left the watcher's list: records the loss once.
    void notePortLeft(const QString &port);
    // Keeps the record in the history and emits SigFrame when anyone
    // listens; `previous` is the frame sent before a Sent one.
    void record(LinkFrame::Kind kind, const QByteArray &bytes,
                const QByteArray &previous = QByteArray(), const QString &port = QString());
    // Labels, numbers and keeps a record, and tells the listeners.
    void keep(LinkFrame &f);

    LinkSeams m_seams;
    QRecursiveMutex m_lock;
    // A reply may still be on its way; guarded by m_lock.
    bool m_outOfStep = false;
    // The operation label, the frame the next reply answers and the records
    // so far.
    mutable QMutex m_recordMutex;
    QString m_operation;
    QByteArray m_lastSent;
    qint64 m_lastSeq = 0;
    FrameHistory m_history;
    // The tool was found gone; the current operation has said so.
    bool m_toolGone = false;
    bool m_goneNoted = false;
    PortDiscovery m_discovery;
};
