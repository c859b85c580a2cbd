#include "core/link/bankaccess.h"

#include "core/link/dalirun.h"
#include "core/link/uartdrv.h"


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
    const int answer = writeByte(link, bank, location, byte);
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
    if (!DaliRun::connected(link))
        return UARTSerial::ReadFailed;
    // A failed send (port gone mid-exchange) ends the operation at once. A
    // DTR load the tool has not answered by the next frame makes the read a
    // failure, but its frames still go out as usual.
    DaliRun run(link);
    run.settle();
    DaliRun::Operands operands;
    operands.dtr1 = bank;
    operands.dtr0 = location;
    return run.command<DaliCommands::rowOf("READ MEMORY LOCATION")>(operands);
}

int writeByte(UARTSerial &link, int bank, int location, int byte)
{
    if (!DaliRun::connected(link))
        return UARTSerial::ReadFailed;
    DaliRun run(link);
    run.settle();
    DaliRun::Operands operands;
    operands.dtr1 = bank;
    operands.dtr0 = location;
    const int enabled = run.command<DaliCommands::rowOf("ENABLE WRITE MEMORY")>(operands);
    if (enabled == UARTSerial::ReadFailed)
        return UARTSerial::ReadFailed;
    DaliRun::Operands write;
    write.parameter = quint8(byte);
    return run.command<DaliCommands::rowOf("WRITE MEMORY LOCATION")>(write);
}

BankOutcome readEach(UARTSerial &link, int bank, const QVector<int> &locations,
                     const ByteFn &onByte, const StopFn &stop, int pauseBeforeEachMs)
{
    for (int i = 0; i < locations.size(); ++i) {
        pause(link, pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        const int byte = readByte(link, bank, locations.at(i));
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

// A new stretch of a fast run: DTR1 where the bank is not the one loaded,
// DTR0 where the location is not the one the gear stepped on to (-1: not
// known). The line is settled first: a late answer still on its way would be
// taken for the stretch's answer. A load that cannot be written fails the
// stretch, but the frames after it still go out.
void loadWhereChanged(DaliRun &run, int bank, int loadedBank, int location, int nextLocation)
{
    run.settle();
    run.restart();
    DaliRun::Operands load;
    if (bank != loadedBank) {
        load.parameter = quint8(bank);
        run.command<DaliCommands::rowOf("DTR1")>(load);
    }
    if (location != nextLocation) {
        load.parameter = quint8(location);
        run.command<DaliCommands::rowOf("DTR0")>(load);
    }
}

// The state of a fast run of writes: what the gear's DTR1 and DTR0 hold and
// whether write access is on, so that a write sends only the loads it needs.
class FastWriter
{
public:
    // The run holds the link's lock.
    FastWriter(UARTSerial &link, DaliRun &run) : m_link(link), m_run(run) {}

    // The full unlock: DTR1, DTR0 = 2, ENABLE WRITE MEMORY twice, the key.
    BankOutcome unlockInFull(int bank, Check check)
    {
        const BankOutcome outcome = unlock(m_link, bank, check);
        keepState(outcome.ok(), bank, LockLocation + 1);
        return outcome;
    }

    // The key alone while write access lasts, else the full unlock.
    BankOutcome unlockBank(int bank, Check check)
    {
        if (!m_enabled)
            return unlockInFull(bank, check);
        return write(bank, LockLocation, UnlockKey, check);
    }

    // One write: DTR1 where the bank changes, DTR0 where the location is not
    // the one after the last write, the write itself no earlier than
    // `notBefore` on the link's clock. A write whose answer fails its check is
    // done again in full; where that fails too, the run fails there.
    BankOutcome write(int bank, int location, int byte, Check check, qint64 notBefore = 0)
    {
        if (!DaliRun::connected(m_link))
            return fail(location);
        m_run.restart();
        if (bank != m_bank || location != m_next)
            loadWhereChanged(m_run, bank, m_bank, location, m_next);
        Clock &clock = m_link.clock();
        if (clock.now() < notBefore)
            clock.sleep(int(notBefore - clock.now()));
        DaliRun::Operands write;
        write.parameter = quint8(byte);
        const int answer = m_run.command<DaliCommands::rowOf("WRITE MEMORY LOCATION")>(write);
        m_bank = bank;
        m_next = location + 1;
        if (passes(answer, byte, check))
            return BankOutcome::done();
        const BankOutcome again = writeChecked(m_link, bank, location, byte, check);
        keepState(again.ok(), bank, location + 1);
        return again;
    }

private:
    // After a full write: the registers and write access as it left them, or
    // nothing known after a failure.
    void keepState(bool ok, int bank, int next)
    {
        m_enabled = ok;
        m_bank = ok ? bank : -1;
        m_next = ok ? next : -1;
    }
    BankOutcome fail(int location)
    {
        keepState(false, -1, -1);
        return BankOutcome::failedAt(location);
    }

    UARTSerial &m_link;
    DaliRun &m_run;
    int m_bank = -1;       // DTR1, -1: unknown
    int m_next = -1;       // DTR0, -1: unknown
    bool m_enabled = false; // write access on
};

} // namespace

BankOutcome writeRunFast(UARTSerial &link, int bank, const BankWrites &writes,
                         const StopFn &stop, const WriteRules &rules)
{
    if (stopped(stop))
        return BankOutcome::stopped();
    DaliRun run(link);
    FastWriter writer(link, run);
    const BankOutcome unlocked = writer.unlockInFull(bank, rules.unlockCheck);
    if (!unlocked.ok())
        return unlocked;
    pause(link, rules.pauseAfterUnlockMs);
    for (const auto &w : writes) {
        pause(link, rules.pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        const BankOutcome written = writer.write(bank, w.first, w.second, rules.writeCheck);
        if (!written.ok())
            return written;
    }
    return BankOutcome::done();
}

QVector<BankOutcome> writeBanksFast(UARTSerial &link, const QVector<BankRun> &runs,
                                    Check writeCheck)
{
    DaliRun run(link);
    FastWriter writer(link, run);
    QVector<BankOutcome> outcomes;
    for (const BankRun &run : runs) {
        BankOutcome outcome = writer.unlockBank(run.bank, run.unlockCheck);
        const qint64 firstWriteAt = link.clock().now() + run.pauseAfterUnlockMs;
        for (int i = 0; outcome.ok() && i < run.writes.size(); ++i)
            outcome = writer.write(run.bank, run.writes.at(i).first, run.writes.at(i).second,
                                   writeCheck, i == 0 ? firstWriteAt : 0);
        outcomes.append(outcome);
    }
    return outcomes;
}

namespace {

// A fast run of reads over (bank, location) pairs given by `at`; see
// readSpansFast.
BankOutcome readFast(UARTSerial &link, int count, const std::function<QPair<int, int>(int)> &at,
                     QVector<int> *bytes, const StopFn &stop, int pauseBeforeEachMs)
{
    DaliRun run(link);
    Clock &clock = link.clock();
    int loadedBank = -1;   // what DTR1 holds, -1: unknown
    int nextLocation = -1; // what DTR0 holds, -1: unknown
    for (int i = 0; i < count; ++i) {
        const int bank = at(i).first;
        const int location = at(i).second;
        pause(link, pauseBeforeEachMs);
        if (stopped(stop))
            return BankOutcome::stopped();
        if (!DaliRun::connected(link))
            return BankOutcome::failedAt(location);
        if (bank != loadedBank || location != nextLocation) {
            loadWhereChanged(run, bank, loadedBank, location, nextLocation);
            loadedBank = bank;
        } else {
            const qint64 since = clock.now() - run.lastSentAt();
            if (since < ToolFrame::FramePauseMs)
                clock.sleep(int(ToolFrame::FramePauseMs - since));
        }
        int value = run.command<DaliCommands::rowOf("READ MEMORY LOCATION")>();
        nextLocation = location + 1; // the gear steps DTR0 on
        if (value == UARTSerial::ReadFailed) {
            // The addressed read loads both registers itself (and settles the
            // line first).
            value = readByte(link, bank, location);
            if (value == UARTSerial::ReadFailed)
                return BankOutcome::failedAt(location);
            // Where the gear's DTR0 stands now is not known for sure.
            nextLocation = -1;
        }
        bytes->append(value);
    }
    return BankOutcome::done();
}

} // namespace

BankOutcome readRunFast(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                        const StopFn &stop, int pauseBeforeEachMs)
{
    bytes->clear();
    return readFast(
        link, count, [bank, first](int i) { return qMakePair(bank, first + i); }, bytes, stop,
        pauseBeforeEachMs);
}

BankOutcome readSpansFast(UARTSerial &link, const QVector<BankSpan> &spans, QVector<int> *bytes)
{
    QVector<QPair<int, int>> places;
    for (const BankSpan &span : spans)
        for (int i = 0; i < span.count; ++i)
            places.append({span.bank, span.first + i});
    return readFast(
        link, places.size(), [&places](int i) { return places.at(i); }, bytes, {}, 0);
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
