/*
 * Carries tool frames over the transport and keeps a numbered record of what was sent, received,
 * late or lost. SendFrame() clears stale input and writes; a read or wait call then fetches the
 * answer and records it against the frame last sent. In WaitForReply(), a reply of the wrong
 * length, or one the caller declares out of step, sets a flag, and SettleLine() drains late
 * replies to clear it. m_recordMutex guards the record and the tool-gone state, m_lock the
 * out-of-step flag.
 */
#include "core/link/uartdrv.h"

#include "core/link/bankaccess.h"
#include "core/link/routedtransport.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QMutexLocker>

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

namespace {

// A seam left out is the real one.
LinkSeams completed(LinkSeams seams)
{
    if (!seams.clock)
        seams.clock = std::make_shared<SystemClock>();
    if (!seams.watchClock)
        seams.watchClock = std::make_shared<SystemClock>();
    if (!seams.catalogue)
        seams.catalogue = std::make_shared<SystemPortCatalogue>();
    if (!seams.transport)
        seams.transport = std::make_shared<RoutedTransport>();
    return seams;
}

} // namespace

UARTSerial::UARTSerial(LinkSeams seams, QObject *parent)
    : QThread(parent), m_seams(completed(std::move(seams))),
      m_discovery(*this, m_seams.catalogue, m_seams.watchClock, m_seams.named)
{
    qRegisterMetaType<LinkFrame>();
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
    // Leftover bytes would otherwise be read as the answer to this frame.
    port.discardInput();
    const bool written = port.write(frame);
    // Recorded even when the write failed, so that a loss noted next follows the frame it hit.
    noteSent(frame);
    if (!written)
        noteToolGone();
    return written;
}

// Returns true when the tool is known to be gone, and records that at most once per operation. The
// first error gives Lost; further calls in that operation add nothing; after setOperation() clears
// m_goneNoted, the next call gives one NotSent, and then silence again.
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
    // By now m_lastSent is already this frame, so the one before it is handed on to be its
    // request.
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
        // With A and then B sent, B's own record names A as its request, and a reply read next
        // names B.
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
    // Emitted with the mutex released, so a directly connected listener can call history().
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

// waittime counts polls, not milliseconds: the longest wait is waittime sleeps of PollStepMs, and
// 0 means a single read. The first bytes to arrive end the wait, so a reply still coming in can be
// returned in part.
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
    // This only sets the flag; a later good reply does not clear it, drainLine() does.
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
    // drainLine() takes m_lock again while it is held here, so the mutex has to be recursive.
    QMutexLocker lock(&m_lock);
    if (!m_outOfStep)
        return false;
    // A tool that answers late answers every frame late, one reply after
    // another: a late reply taken as the answer to a later frame would be a
    // wrong value. So no run starts until the line has been quiet for a whole
    // reply window.
    return drainLine(SettleQuietPolls, SettleMaxPolls);
}

// Returns whether late bytes came, not whether the line settled. With quietPolls 3, a run of
// quiet, quiet, late, quiet, quiet, quiet takes six polls and returns true; with maxPolls 5 it
// stops at two quiet polls and the line stays out of step. A closed port ends the wait and clears
// the flag.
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

// Bytes 1, 200 pass here; a lone 1 passes only isGoodReply(), and 0, 200 passes neither.
bool UARTSerial::isValueReply(const QByteArray &reply)
{
    return reply.size() == 2 && isGoodReply(reply);
}

int UARTSerial::ReadMemBank(int index, int location)
{
    return BankAccess::readByte(*this, index, location);
}

int UARTSerial::WriteMemBank(int index, int location, int data)
{
    return BankAccess::writeByte(*this, index, location, data);
}

void UARTSerial::portOpened()
{
    QMutexLocker lock(&m_recordMutex);
    // With the flag cleared, an error on the newly opened port is recorded as Lost again.
    m_toolGone = false;
}

void UARTSerial::notePortLeft(const QString &port)
{
    {
        QMutexLocker lock(&m_recordMutex);
        if (m_toolGone)
            return;
        m_toolGone = true;
        // Marks the loss as told, so a frame that fails in the same operation adds no NotSent
        // record.
        m_goneNoted = true;
    }
    record(LinkFrame::Lost, QByteArray(), QByteArray(), port);
}
