#include "core/link/uartdrv.h"

#include "core/link/dalirun.h"
#include "core/link/routedtransport.h"
#include "core/link/toolframes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaMethod>
#include <QMutexLocker>

// ---------------------------------------------------------------- link

LinkSeams LinkSeams::real(const QStringList &named)
{
    LinkSeams s;
    auto transport = std::make_shared<RoutedTransport>();
    s.transport = transport;
    std::weak_ptr<RoutedTransport> weak = transport;
    s.catalogue = std::make_shared<ToolPortCatalogue>(
        std::make_shared<SystemPortCatalogue>(), named,
        ToolPortCatalogue::networkToolsFromSettings(), [weak](const QString &name) {
            const auto t = weak.lock();
            return t && t->hasError() && t->portName() == name;
        });
    s.clock = std::make_shared<SystemClock>();
    s.watchClock = s.clock;
    s.named = named;
    return s;
}

UARTSerial::UARTSerial(LinkSeams seams, QObject *parent)
    : QThread(parent), m_seams(std::move(seams))
{
    qRegisterMetaType<LinkFrame>();
    if (!m_seams.clock)
        m_seams.clock = std::make_shared<SystemClock>();
    if (!m_seams.watchClock)
        m_seams.watchClock = std::make_shared<SystemClock>();
    if (!m_seams.catalogue)
        m_seams.catalogue = std::make_shared<SystemPortCatalogue>();
    if (!m_seams.transport)
        m_seams.transport = std::make_shared<RoutedTransport>();
}

UARTSerial::~UARTSerial()
{
    StopScanSerialDetect();
    m_seams.transport->close();
}

bool UARTSerial::SendFrame(const QByteArray &frame)
{
    Transport &port = *m_seams.transport;
    if (!port.isOpen()) {
        noteToolGone();
        return false;
    }
    port.waitWritten();
    port.discardInput();
    const bool written = port.write(frame);
    noteSent(frame);
    if (!written)
        noteToolGone();
    return written;
}

bool UARTSerial::noteToolGone()
{
    const Transport &port = *m_seams.transport;
    LinkFrame::Kind kind = LinkFrame::Lost;
    {
        QMutexLocker lock(&m_recordMutex);
        if (!m_toolGone) {
            // Only an error is a loss: a port closed without one never held
            // the tool, or the scan closed it.
            if (!port.hasError())
                return false;
            m_toolGone = true;
        } else if (m_goneNoted) {
            return true;
        } else {
            kind = LinkFrame::NotSent;
        }
        m_goneNoted = true;
    }
    record(kind, QByteArray(), QByteArray(), portName());
    return true;
}

bool UARTSerial::toolPortLost()
{
    const Transport &port = *m_seams.transport;
    return port.hasError() || !port.isOpen();
}

void UARTSerial::note(const QString &text)
{
    LinkFrame f;
    f.wallMs = QDateTime::currentMSecsSinceEpoch();
    f.kind = LinkFrame::Note;
    f.note = text;
    f.port = portName();
    keep(f);
}

void UARTSerial::noteSent(const QByteArray &frame)
{
    QByteArray previous;
    {
        QMutexLocker lock(&m_recordMutex);
        previous = m_lastSent;
        m_lastSent = frame;
    }
    record(LinkFrame::Sent, frame, previous);
}

void UARTSerial::record(LinkFrame::Kind kind, const QByteArray &bytes,
                        const QByteArray &previous, const QString &port)
{
    LinkFrame f;
    f.wallMs = QDateTime::currentMSecsSinceEpoch();
    f.kind = kind;
    f.bytes = bytes;
    f.port = port;
    {
        QMutexLocker lock(&m_recordMutex);
        f.request = kind == LinkFrame::Sent ? previous : m_lastSent;
    }
    keep(f);
}

void UARTSerial::keep(LinkFrame &f)
{
    {
        QMutexLocker lock(&m_recordMutex);
        f.operation = m_operation;
        // Numbered and kept under one lock, so a listener that connects and
        // then takes the history can tell which records it already has.
        f.seq = ++m_lastSeq;
        m_history.append(f);
    }
    static const QMetaMethod signal = QMetaMethod::fromSignal(&UARTSerial::SigFrame);
    if (isSignalConnected(signal))
        emit SigFrame(f);
}

FrameHistory::Snapshot UARTSerial::history() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_history.snapshot();
}

void UARTSerial::setOperation(const QString &text)
{
    QMutexLocker lock(&m_recordMutex);
    m_operation = text;
    // A new operation: if it finds the tool gone, it says so once.
    m_goneNoted = false;
}

QString UARTSerial::operation() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_operation;
}

QByteArray UARTSerial::ReadWaiting()
{
    const QByteArray bytes = m_seams.transport->readAvailable();
    record(bytes.isEmpty() ? LinkFrame::NoReply : LinkFrame::Reply, bytes);
    return bytes;
}

QByteArray UARTSerial::ReadTimedReply(int maxCount, char stopByte)
{
    const QByteArray bytes = m_seams.transport->readReply(maxCount, stopByte);
    record(bytes.isEmpty() ? LinkFrame::NoReply : LinkFrame::Reply, bytes);
    return bytes;
}

QByteArray UARTSerial::WaitForAck(int waittime)
{
    Transport &port = *m_seams.transport;
    QByteArray reply = port.readAvailable();
    for (int polls = 0; reply.isEmpty() && polls < waittime; ++polls) {
        if (!port.isOpen())
            break;
        m_seams.clock->sleep(PollStepMs);
        reply.append(port.readAvailable());
    }
    record(reply.isEmpty() ? LinkFrame::NoReply : LinkFrame::Reply, reply);
    // The tool may have gone while its reply was awaited.
    if (reply.isEmpty())
        noteToolGone();
    return reply;
}

QByteArray UARTSerial::WaitForReply(int waittime, bool inStep)
{
    QMutexLocker lock(&m_lock);
    const QByteArray reply = WaitForAck(waittime);
    if (reply.size() != 2 || !inStep)
        m_outOfStep = true;
    return reply;
}

bool UARTSerial::AckArrived()
{
    const QByteArray ack = m_seams.transport->readAvailable();
    record(ack.isEmpty() ? LinkFrame::NoReply : LinkFrame::Reply, ack);
    return !ack.isEmpty();
}

bool UARTSerial::OutOfStep()
{
    QMutexLocker lock(&m_lock);
    return m_outOfStep;
}

bool UARTSerial::SettleLine()
{
    QMutexLocker lock(&m_lock);
    if (!m_outOfStep)
        return false;
    // A tool that answers late answers every frame late, one reply after
    // another: a late reply taken as the answer to a later frame would be a
    // wrong value. So no run starts until the line has been quiet for a whole
    // reply window.
    return drainLine(SettleQuietPolls, SettleMaxPolls);
}

bool UARTSerial::drainLine(int quietPolls, int maxPolls)
{
    QMutexLocker lock(&m_lock);
    Transport &port = *m_seams.transport;
    const auto readLate = [&] {
        const QByteArray bytes = port.readAvailable();
        if (!bytes.isEmpty())
            record(LinkFrame::Late, bytes);
        return !bytes.isEmpty();
    };
    bool late = readLate();
    int quiet = 0;
    for (int polls = 0; quiet < quietPolls && polls < maxPolls; ++polls) {
        if (!port.isOpen())
            break;
        m_seams.clock->sleep(PollStepMs);
        if (!readLate()) {
            ++quiet;
        } else {
            quiet = 0;
            late = true;
        }
    }
    // A line that never went quiet is still out of step.
    m_outOfStep = quiet < quietPolls && port.isOpen();
    return late;
}

bool UARTSerial::isGoodReply(const QByteArray &reply)
{
    return !reply.isEmpty() && static_cast<quint8>(reply.at(0)) == 1;
}

bool UARTSerial::isValueReply(const QByteArray &reply)
{
    return reply.size() == 2 && isGoodReply(reply);
}

int UARTSerial::ReadMemBank(int index, int location)
{
    if (!DaliRun::connected(*this))
        return ReadFailed;
    // A failed send (port gone mid-exchange) ends the operation at once. A
    // DTR load the tool has not answered by the next frame makes the read a
    // failure, but its frames still go out as usual.
    DaliRun run(*this);
    run.settle();
    DaliRun::Operands operands;
    operands.dtr1 = index;
    operands.dtr0 = location;
    return run.command<DaliCommands::rowOf("READ MEMORY LOCATION")>(operands);
}

int UARTSerial::WriteMemBank(int index, int location, int data)
{
    if (!DaliRun::connected(*this))
        return ReadFailed;
    DaliRun run(*this);
    run.settle();
    DaliRun::Operands operands;
    operands.dtr1 = index;
    operands.dtr0 = location;
    if (run.command<DaliCommands::rowOf("ENABLE WRITE MEMORY")>(operands) == ReadFailed)
        return ReadFailed;
    DaliRun::Operands write;
    write.parameter = quint8(data);
    return run.command<DaliCommands::rowOf("WRITE MEMORY LOCATION")>(write);
}

QList<PortProbe> UARTSerial::lastScan() const
{
    QMutexLocker lock(&m_scanMutex);
    return m_lastScan;
}

QString UARTSerial::portName() const
{
    QMutexLocker lock(&m_scanMutex);
    return m_portName;
}

// ---------------------------------------------------------------- discovery

QString portProbeText(const PortProbe &probe)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("CliLink", text); };
    switch (probe.outcome) {
    case PortProbe::NotOpened:
        break;
    case PortProbe::NotWritten:
        return tr("the port opens but takes no bytes");
    case PortProbe::NoReply:
        return tr("the DALI interface tool does not answer");
    case PortProbe::WrongReply:
        return tr("a device answers, but not as the DALI interface tool");
    case PortProbe::Found:
        return tr("the DALI interface tool");
    }
    switch (probe.failure) {
    case Transport::OpenFailure::NoSuchPort:
        return tr("no such port");
    case Transport::OpenFailure::PermissionDenied:
        return tr("permission denied; your user must be in the dialout group "
                  "(sudo usermod -aG dialout $USER, then log in again)");
    case Transport::OpenFailure::InUse:
        return tr("in use by another program");
    case Transport::OpenFailure::NotSerialDevice:
        return tr("not a serial device");
    case Transport::OpenFailure::Other:
        break;
    }
    return probe.failureText.isEmpty() ? tr("cannot be opened")
                                       : tr("cannot be opened (%1)").arg(probe.failureText);
}

void UARTSerial::StartScanSerialDetect()
{
    StopScanSerialDetect();
    auto *watcher = new ThreadScanPortChange(m_seams.catalogue, m_seams.watchClock);
    connect(watcher, &ThreadScanPortChange::ChangeState, this,
            &UARTSerial::CheckPortConnectedState, Qt::QueuedConnection);
    m_watcher = watcher;
    watcher->start();
}

void UARTSerial::StopScanSerialDetect()
{
    if (!m_watcher)
        return;
    ThreadScanPortChange *watcher = m_watcher;
    m_watcher = nullptr;
    watcher->FlagStopThread = false;
    watcher->wait();
    watcher->quit();
    watcher->deleteLater();
}

bool UARTSerial::watcherRunning() const
{
    return m_watcher && m_watcher->isRunning();
}

QStringList UARTSerial::watchedPorts() const
{
    return m_watcher ? m_watcher->currentList() : QStringList();
}

bool UARTSerial::waitForPortList(int maxMs)
{
    constexpr int StepMs = 20;
    for (int waited = 0; waited < maxMs && m_watcher && !m_watcher->hasListed(); waited += StepMs)
        m_seams.watchClock->sleep(StepMs);
    return m_watcher && m_watcher->hasListed();
}

void UARTSerial::CheckPortConnectedState()
{
    const QStringList list = watchedPorts();
    const QString name = portName();
    if (!name.isEmpty() && list.contains(name) && m_seams.transport->isOpen())
        return;
    // The tool's port left the system's list (a device unplugged before any
    // exchange noticed, or a dropped network tool): the record says so now.
    if (ConnectedState.exchange(false) && !name.isEmpty()) {
        {
            QMutexLocker lock(&m_recordMutex);
            if (m_toolGone)
                return;
            m_toolGone = true;
            m_goneNoted = true;
        }
        record(LinkFrame::Lost, QByteArray(), QByteArray(), name);
    }
}

void UARTSerial::ScanALLPorts(const HeldPortHandler &whenHeld)
{
    if (!watcherRunning()) {
        emit SigLogMSG(tr("Serial scan thread has been closed."));
        return;
    }
    // A named port the system does not list (a path that does not exist, a
    // device not yet plugged in) is still tried, so the log says what is
    // wrong with it.
    QStringList ports = m_seams.named;
    for (const QString &name : watchedPorts()) {
        if (!ports.contains(name))
            ports.append(name);
    }
    scanPorts(ports, whenHeld);
}

PortProbe::Outcome UARTSerial::checkOpenPort(const QString &shown)
{
    Transport &port = *m_seams.transport;
    if (!port.discardInput() || !port.write(ToolFrame::CMDCheckTool()))
        return PortProbe::NotWritten;
    noteSent(ToolFrame::CMDCheckTool());
    const QByteArray reply = WaitForAck(5);
    if (reply.isEmpty()) {
        emit SigLogMSG(tr("Port: ") + shown + tr("response time out."));
        return PortProbe::NoReply;
    }
    if (isGoodReply(reply)) {
        emit SigLogMSG(tr("Port: ") + shown + tr("has been detected successfully"));
        return PortProbe::Found;
    }
    emit SigLogMSG(tr("Port: ") + shown + tr("response error."));
    return PortProbe::WrongReply;
}

void UARTSerial::scanPorts(const QStringList &ports, const HeldPortHandler &whenHeld)
{
    emit SigLogMSG(tr("Start scan all connected ports."));
    QMutexLocker lock(&m_lock);
    Transport &port = *m_seams.transport;
    QList<PortProbe> probes;
    const auto probed = [&](const QString &name, PortProbe::Outcome outcome) {
        PortProbe probe;
        probe.port = name;
        probe.outcome = outcome;
        if (outcome == PortProbe::NotOpened) {
            probe.failure = port.openFailure();
            probe.failureText = port.openFailureText();
        }
        probes.append(probe);
        QMutexLocker scanLock(&m_scanMutex);
        m_lastScan = probes;
    };
    {
        QMutexLocker scanLock(&m_scanMutex);
        m_lastScan.clear();
    }
    for (const QString &name : ports) {
        // The log joins the port to the next word with a blank, as the
        // detection dialog has always shown it ("Port: COM3 response time
        // out."); the line that starts a port ends in that blank.
        const QString shown = name + QLatin1Char(' ');
        emit SigLogMSG(tr("Start detect port: ") + shown);
        if (!port.open(name, DefaultReadTimeoutMs)) {
            probed(name, PortProbe::NotOpened);
            port.close();
            // The port the operator named is the one meant: say why it was
            // passed over, as nelo-cli does. Other ports pass silently.
            if (m_seams.named.contains(name))
                emit SigLogMSG(tr("Port: ") + name + QStringLiteral(": ")
                               + portProbeText(probes.last()));
            continue;
        }
        {
            // A port that opens is a fresh start: its silence is no loss of
            // the tool found before.
            QMutexLocker recordLock(&m_recordMutex);
            m_toolGone = false;
        }
        PortProbe::Outcome outcome = checkOpenPort(shown);
        // Freed on the port as it is: a device server that serves one
        // connection at a time may not take a new one at once.
        const bool held = outcome == PortProbe::NoReply || outcome == PortProbe::WrongReply;
        if (held && whenHeld && whenHeld(name, outcome) && port.isOpen())
            outcome = checkOpenPort(shown);
        probed(name, outcome);
        if (outcome == PortProbe::Found) {
            {
                QMutexLocker scanLock(&m_scanMutex);
                m_portName = name;
            }
            ConnectedState = true;
            return;
        }
        port.close();
    }
    emit SigLogMSG(tr("Can not find the tool."));
    ConnectedState = false;
}
