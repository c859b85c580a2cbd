#include "core/link/bankaccess.h"

#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

int BankOutcome::code() const
{
    return ok() ? BankAccess::Done : BankAccess::Failed;
}

namespace BankAccess {

namespace {

bool passes(int answer, int byte, Check check)
{
    switch (check) {
    case Check::Echo:
        return answer == byte;
    case Check::Answer:
        return answer != UARTSerial::ReadFailed;
    case Check::None:
        break;
    }
    return true;
}

void pause(UARTSerial &link, int ms)
{
    if (ms > 0)
        link.clock().sleep(ms);
}

} // namespace

bool stopped(const StopFn &stop)
{
    return stop && stop();
}

BankOutcome unlock(UARTSerial &link, int bank, Check check)
{
    return writeChecked(link, bank, LockLocation, UnlockKey, check);
}

BankOutcome writeChecked(UARTSerial &link, int bank, int location, int byte, Check check)
{
    const int answer = link.WriteMemBank(bank, location, byte);
    return passes(answer, byte, check) ? BankOutcome::done() : BankOutcome::failedAt(location);
}

BankWrites runAt(int first, const QVector<int> &bytes)
{
    BankWrites writes;
    writes.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        writes.append({first + i, bytes.at(i)});
    return writes;
}

BankOutcome writeRun(UARTSerial &link, int bank, const BankWrites &writes, const StopFn &stop,
                     const WriteRules &rules)
{
    if (stopped(stop))
        return BankOutcome::stopped();
    const BankOutcome unlocked = unlock(link, bank, rules.unlockCheck);
    if (!unlocked.ok())
        return unlocked;
    pause(link, rules.pauseAfterUnlockMs);
    for (const auto &w : writes) {
        pause(link, rules.pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        const BankOutcome written = writeChecked(link, bank, w.first, w.second, rules.writeCheck);
        if (!written.ok())
            return written;
    }
    return BankOutcome::done();
}

int readByte(UARTSerial &link, int bank, int location)
{
    return link.ReadMemBank(bank, location);
}

BankOutcome readEach(UARTSerial &link, int bank, const QVector<int> &locations,
                     const ByteFn &onByte, const StopFn &stop, int pauseBeforeEachMs)
{
    for (int i = 0; i < locations.size(); ++i) {
        pause(link, pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        const int byte = link.ReadMemBank(bank, locations.at(i));
        if (byte == UARTSerial::ReadFailed)
            return BankOutcome::failedAt(locations.at(i));
        if (onByte && !onByte(i, byte))
            return BankOutcome::stopped();
    }
    return BankOutcome::done();
}

BankOutcome readRun(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                    const StopFn &stop, int pauseBeforeEachMs)
{
    QVector<int> locations;
    locations.reserve(count);
    for (int i = 0; i < count; ++i)
        locations.append(first + i);
    bytes->clear();
    return readEach(
        link, bank, locations,
        [bytes](int, int byte) {
            bytes->append(byte);
            return true;
        },
        stop, pauseBeforeEachMs);
}

namespace {

// An intermediate frame of a run: sent, its pause, and whether its answer came
// within the pause. A frame that cannot be sent skips the pause.
bool sendAnswered(UARTSerial &link, const QByteArray &frame)
{
    if (!link.SendFrame(frame))
        return false;
    link.clock().sleep(UARTSerial::FramePauseMs);
    return link.AckArrived();
}

} // namespace

BankOutcome writeRunFast(UARTSerial &link, int bank, const BankWrites &writes,
                         const StopFn &stop, const WriteRules &rules)
{
    if (stopped(stop))
        return BankOutcome::stopped();
    QMutexLocker lock(&link.Lock());
    const BankOutcome unlocked = unlock(link, bank, rules.unlockCheck);
    if (!unlocked.ok())
        return unlocked;
    pause(link, rules.pauseAfterUnlockMs);
    int next = LockLocation + 1; // where DTR0 points after the last write
    for (const auto &w : writes) {
        pause(link, rules.pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        if (!link.ConnectedState)
            return BankOutcome::failedAt(w.first);
        bool inStep = true;
        if (w.first != next) {
            link.SettleLine();
            inStep = sendAnswered(link, ToolFrame::CMDDTR0(quint8(w.first)));
        }
        int answer = UARTSerial::ReadFailed;
        if (link.SendFrame(ToolFrame::CMDWriteMem(quint8(w.second)))) {
            const QByteArray reply = link.WaitForReply(2, inStep);
            if (inStep && UARTSerial::isValueReply(reply))
                answer = quint8(reply.at(1));
        }
        next = w.first + 1;
        if (passes(answer, w.second, rules.writeCheck))
            continue;
        const BankOutcome again = writeChecked(link, bank, w.first, w.second, rules.writeCheck);
        if (!again.ok())
            return again;
    }
    return BankOutcome::done();
}

BankOutcome readRunFast(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                        const StopFn &stop, int pauseBeforeEachMs)
{
    bytes->clear();
    QMutexLocker lock(&link.Lock());
    Clock &clock = link.clock();
    bool loaded = false;     // DTR0 holds the next location
    bool bankLoaded = false; // DTR1 holds the bank
    bool inStep = true;      // every load of the run so far was answered in time
    qint64 lastReadAt = 0;   // when the previous READ of the loaded stretch went out
    for (int i = 0; i < count; ++i) {
        const int location = first + i;
        pause(link, pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        if (!link.ConnectedState)
            return BankOutcome::failedAt(location);
        if (!loaded) {
            // A late answer still on its way would be taken for a READ's reply.
            link.SettleLine();
            inStep = true;
            if (!bankLoaded)
                inStep = sendAnswered(link, ToolFrame::CMDDTR1(quint8(bank)));
            inStep = sendAnswered(link, ToolFrame::CMDDTR0(quint8(location))) && inStep;
            bankLoaded = loaded = true;
        } else {
            const qint64 since = clock.now() - lastReadAt;
            if (since < UARTSerial::FramePauseMs)
                clock.sleep(int(UARTSerial::FramePauseMs - since));
        }
        int value = UARTSerial::ReadFailed;
        if (link.SendFrame(ToolFrame::CMDReadMemLocation())) {
            lastReadAt = clock.now();
            const QByteArray reply = link.WaitForReply(2, inStep);
            if (inStep && UARTSerial::isValueReply(reply))
                value = quint8(reply.at(1));
        }
        if (value == UARTSerial::ReadFailed) {
            // The gear's DTR0 is unknown now; the addressed read loads both
            // registers itself (and settles the line first).
            value = link.ReadMemBank(bank, location);
            if (value == UARTSerial::ReadFailed)
                return BankOutcome::failedAt(location);
            loaded = false;
        }
        bytes->append(value);
    }
    return BankOutcome::done();
}

void readReporting(UARTSerial &link, int bank, const QVector<int> &locations,
                   const StopFn &stop, const StepReport &report, int pauseBeforeEachMs)
{
    const BankOutcome outcome = readEach(
        link, bank, locations,
        [&](int code, int value) {
            if (stopped(stop))
                return false;
            report(code, value);
            return true;
        },
        stop, pauseBeforeEachMs);
    if (outcome.kind == BankOutcome::Failed && !stopped(stop))
        report(outcome.code(), UARTSerial::ReadFailed);
}

} // namespace BankAccess
