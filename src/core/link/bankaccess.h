#pragma once
// Memory-bank access over the tool link: the DALI unlock, checked writes,
// runs of reads and writes, the stop check between two accesses, and the one
// outcome every such exchange ends in. Workers turn the outcome into their
// result codes when they report.

#include <QPair>
#include <QVector>

#include <functional>

class UARTSerial;

// How a memory-bank exchange ended: done, failed at a location, or stopped
// before an access.
struct BankOutcome
{
    enum Kind { Done, Failed, Stopped };
    Kind kind = Done;
    int location = -1; // the location whose access failed

    bool ok() const { return kind == Done; }
    // The workers' report: 0 done, 255 failed; a stopped exchange fails.
    int code() const;

    static BankOutcome done() { return {}; }
    static BankOutcome failedAt(int location) { return {Failed, location}; }
    static BankOutcome stopped() { return {Stopped, -1}; }
};

namespace BankAccess {

// The result codes the memory-bank workers report.
constexpr int Done = 0;
constexpr int Failed = 255;

// DALI lock byte: the unlock key at location 2 opens a bank's lockable bytes
// for writing until the next command other than a DTR load or a bank write.
constexpr int LockLocation = 2;
constexpr int UnlockKey = 0x55;

// Asked before every byte access; true ends the exchange as stopped.
using StopFn = std::function<bool()>;
bool stopped(const StopFn &stop);

// How the driver's answer to a write is judged.
enum class Check {
    Echo,   // it must repeat the byte written
    Answer, // any answer will do; only silence fails
    None,   // broadcast: nothing is judged
};

// Writes the unlock key.
BankOutcome unlock(UARTSerial &link, int bank, Check check = Check::Echo);
// One write, judged by `check`.
BankOutcome writeChecked(UARTSerial &link, int bank, int location, int byte,
                         Check check = Check::Echo);

// (location, byte) in the order they are written.
using BankWrites = QVector<QPair<int, int>>;
// Consecutive bytes from `first`, ascending.
BankWrites runAt(int first, const QVector<int> &bytes);

// The rules of one unlocked run of writes.
struct WriteRules
{
    Check unlockCheck = Check::Echo;
    Check writeCheck = Check::Echo;
    int pauseAfterUnlockMs = 0; // once, after the unlock
    int pauseBeforeEachMs = 0;  // before every write, ahead of its stop check
};
// Asks `stop`, unlocks, then writes in order, asking `stop` before every
// write. Ends at the first write that fails its check; earlier bytes stay
// written.
BankOutcome writeRun(UARTSerial &link, int bank, const BankWrites &writes,
                     const StopFn &stop = {}, const WriteRules &rules = {});

// writeRun in one go, for the production line: after the unlock the bank
// stays in DTR1 and write access stays enabled (DTR loads and memory writes
// keep it), so a write needs only its DTR0 (none when it is the location
// after the last one written, DTR0 steps on) and the write itself, each at
// the link's frame pace. A write whose answer fails its check is done again
// in full (DTR1, DTR0, ENABLE WRITE MEMORY, the write), so a lost answer
// costs one write more; the run ends where that fails too. Holds the link's
// lock for the whole run.
BankOutcome writeRunFast(UARTSerial &link, int bank, const BankWrites &writes,
                         const StopFn &stop = {}, const WriteRules &rules = {});

// One bank's writes in a run over several banks: its unlock (judged by
// `unlockCheck`), a pause the driver needs after it before the bank's first
// write, and the writes in order.
struct BankRun
{
    int bank = 0;
    BankWrites writes;
    Check unlockCheck = Check::Echo;
    int pauseAfterUnlockMs = 0;
};
// writeRunFast over several banks under one ENABLE WRITE MEMORY: write access
// lasts through the DTR loads and the memory writes, so the next bank needs
// only its DTR1, DTR0 = 2 and its unlock key, and then its writes as in
// writeRunFast. The pause after an unlock runs from the unlock's answer to the
// bank's first write, so a DTR0 load in between counts towards it. A bank
// whose run fails leaves write access unknown: the next bank is unlocked in
// full again. Every bank is tried; one outcome per bank, in order. Holds the
// link's lock throughout.
QVector<BankOutcome> writeBanksFast(UARTSerial &link, const QVector<BankRun> &runs,
                                    Check writeCheck = Check::Echo);

// One byte, or UARTSerial::ReadFailed: DTR1 = bank, DTR0 = location, READ
// MEMORY LOCATION, under the link's lock. Nothing is sent while the link has
// no tool.
int readByte(UARTSerial &link, int bank, int location);
// One write: DTR1 = bank, DTR0 = location, ENABLE WRITE MEMORY twice, WRITE
// MEMORY LOCATION with the byte, under the link's lock. The driver's answer
// (the byte itself when stored), or UARTSerial::ReadFailed; judging it is the
// caller's (writeChecked). Nothing is sent while the link has no tool.
int writeByte(UARTSerial &link, int bank, int location, int byte);
// Called with each byte read and its index in the run; false stops the run.
using ByteFn = std::function<bool(int index, int byte)>;
// Reads the locations in order: a pause (when given), the stop check, the
// read. Ends at the first read that is not answered.
BankOutcome readEach(UARTSerial &link, int bank, const QVector<int> &locations,
                     const ByteFn &onByte, const StopFn &stop = {}, int pauseBeforeEachMs = 0);
// count bytes from `first`, ascending, into *bytes (what was read before a
// failure stays there).
BankOutcome readRun(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                    const StopFn &stop = {}, int pauseBeforeEachMs = 0);
// readRun for a long read: holds the link's lock for the whole run, loads DTR1
// and DTR0 once and then sends only READ MEMORY LOCATION, since the gear steps
// DTR0 on after every answered read. Successive READs go out FramePauseMs
// apart (the reply poll counts towards it). A byte whose read gets no whole
// answer is read again by the addressed readByte, after which the run loads
// DTR0 with the next location and goes on; the run fails only where that
// addressed read fails too.
BankOutcome readRunFast(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                        const StopFn &stop = {}, int pauseBeforeEachMs = 0);
// `count` neighbouring locations of a bank from `first`.
struct BankSpan
{
    int bank = 0;
    int first = 0;
    int count = 0;
};
// readRunFast over several spans in one run, appending every byte to *bytes
// in order: DTR1 only where the bank changes, DTR0 only where the location
// is not the one after the last read, READs FramePauseMs apart. Spans may
// repeat (a second reading of the same bytes costs one DTR0 load). Fails at
// the first byte that its addressed read fails too (its location in the
// outcome); the bytes read before stay.
BankOutcome readSpansFast(UARTSerial &link, const QVector<BankSpan> &spans, QVector<int> *bytes);
// Reads the locations in order and reports each byte with its index; at the
// first read that is not answered it reports (Failed, ReadFailed) and ends. A
// stop, asked before and after every read, ends the run without a report.
using StepReport = std::function<void(int code, int value)>;
void readReporting(UARTSerial &link, int bank, const QVector<int> &locations,
                   const StopFn &stop, const StepReport &report, int pauseBeforeEachMs = 0);

} // namespace BankAccess
