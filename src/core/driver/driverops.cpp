/*
 * Turns driver settings into memory-bank writes and reads over a UARTSerial link. The setting
 * writers end in writeBank, which chooses how answers are checked and holds the link's lock for
 * the exchange. In the other direction, readAllSteps gives a family's steps in order and
 * readAllStep runs one of them. It returns a Reading whose result code, not its value, says
 * whether the read worked.
 */
#include "core/driver/driverops.h"

#include "core/link/bankaccess.h"
#include "core/link/dalirun.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

namespace DriverOps {

using namespace SettingsMap;

bool writeBank(UARTSerial &link, int bank, int pauseAfterUnlockMs,
               const QList<QPair<int, int>> &writes, Verify verify, bool judgeUnlock)
{
    using BankAccess::Check;
    // Broadcast turns off both checks, so judgeUnlock has no effect there.
    const bool judged = verify != Verify::Broadcast;
    BankAccess::WriteRules rules;
    rules.unlockCheck = judged && judgeUnlock ? Check::Echo : Check::None;
    rules.writeCheck = judged ? Check::Echo : Check::None;
    rules.pauseAfterUnlockMs = pauseAfterUnlockMs;
    // The writes depend on the unlock before them, so no other thread that takes this lock may get
    // in between.
    QMutexLocker lock(&link.Lock());
    if (verify == Verify::JudgeInOneRun)
        return BankAccess::writeRunFast(link, bank, writes.toVector(), {}, rules).ok();
    return BankAccess::writeRun(link, bank, writes.toVector(), {}, rules).ok();
}

bool writeChannelMask(UARTSerial &link, int mask, Verify verify)
{
    return writeBank(link, ChannelMask.bank, ChannelUnlockPauseMs,
                     {{ChannelMask.location, mask}}, verify);
}

bool writeAddressMode(UARTSerial &link, int index, int pauseAfterUnlockMs, Verify verify)
{
    return writeBank(link, AddressMode.bank, pauseAfterUnlockMs,
                     {{AddressMode.location, index}}, verify);
}

bool writeBusPower(UARTSerial &link, int index, Verify verify)
{
    return writeBank(link, BusPower.bank, 0, {{BusPower.location, index}}, verify);
}

bool writeOtp(UARTSerial &link, int trigger, int ntcIndex, Verify verify)
{
    // Held across both writeBank calls, which each take it again, so the mutex must let the same
    // thread lock it twice.
    QMutexLocker lock(&link.Lock());
    // A trigger of 100 puts 100 in location 11 and 110 in location 13. A failure here returns
    // before the NTC type is sent, so bank 6 is not touched.
    if (!writeBank(link, OtpTrigger.bank, 0,
                   {{OtpTrigger.location, trigger}, {OtpEnd.location, trigger + OtpHysteresis}},
                   verify))
        return false;
    return writeBank(link, NtcType.bank, 0, {{NtcType.location, ntcIndex}}, verify);
}

int readByte(UARTSerial &link, MemLocation where)
{
    return link.ReadMemBank(where.bank, where.location);
}

namespace {

Reading failed()
{
    return {ReadNotDone, UARTSerial::ReadFailed};
}

// A single byte: the sentinel lies outside every byte value.
Reading byteReading(int byte)
{
    return byte == UARTSerial::ReadFailed ? failed() : Reading{ReadDone, byte};
}

} // namespace

Reading readWord(UARTSerial &link, int bank, int location)
{
    const int high = link.ReadMemBank(bank, location);
    const int low = link.ReadMemBank(bank, location + 1);
    if (high == UARTSerial::ReadFailed || low == UARTSerial::ReadFailed)
        return failed();
    // Bytes 5 and 220 give 5 * 256 + 220 = 1500; 255 and 255 give 65535 with ReadDone, which is
    // still a good read.
    return {ReadDone, high * 256 + low};
}

int programOutputCurrent(UARTSerial &link, int channel, int mA, Verify verify)
{
    QList<QPair<int, int>> writes;
    for (int output = 1; output <= 3; ++output) {
        if (channel != 0 && channel != output)
            continue;
        // Outputs count from 1 and the table from 0: output 2 at 1500 mA puts 5 in location 7 and
        // 220 in location 8.
        const int loc = CurrentLocation[output - 1];
        writes.append({loc, mA / 256});
        writes.append({loc + 1, mA % 256});
    }
    DaliRun run(link);
    // The driver takes new current settings only at full output.
    run.command<DaliCommands::rowOf("RECALL MAX LEVEL")>({}, DaliRun::After::Nothing);
    link.clock().sleep(RecallPauseMs);
    return writeBank(link, CurrentBank, 0, writes, verify, true) ? BankAccess::Done
                                                                 : BankAccess::Failed;
}

bool programSingleCurrent(UARTSerial &link, int mA, Verify verify)
{
    const int loc = CurrentLocation[0];
    return writeBank(link, CurrentBank, 0, {{loc, mA / 256}, {loc + 1, mA % 256}}, verify);
}

void directArcPower(UARTSerial &link, int level)
{
    DaliRun run(link);
    // The cast keeps the low eight bits, so only levels from 0 to 255 go out unchanged.
    run.frame(ToolFrame::directArcPower(static_cast<quint8>(level)), DaliRun::After::Nothing);
}

int readActualLevel(UARTSerial &link)
{
    DaliRun run(link);
    run.settle();
    // Both copies must have been answered before the query, or an answer to
    // them could come late into the query's window.
    if (run.command<DaliCommands::rowOf("STORE ACTUAL LEVEL IN DTR0")>() == UARTSerial::ReadFailed)
        return UARTSerial::ReadFailed;
    return run.command<DaliCommands::rowOf("QUERY CONTENT DTR0")>();
}

QList<int> readAllSteps(DriverFamily family)
{
    if (family == DriverFamily::SingleChannel)
        return {StepBusPower, StepCurrent, StepNtcType, StepOtpTrigger, StepLevel};
    return {StepChannelMask, StepAddressMode, StepBusPower, StepCurrent,
            StepNtcType,     StepOtpTrigger,  StepLevel};
}

Reading readAllStep(UARTSerial &link, int step)
{
    switch (step) {
    case StepChannelMask:
        return byteReading(readByte(link, ChannelMask));
    case StepAddressMode:
        return byteReading(readByte(link, AddressMode));
    case StepBusPower: {
        const int v = readByte(link, BusPower);
        // ReadFailed is neither 0 nor 1, so a failed read takes the failed() branch too.
        return (v == 0 || v == 1) ? Reading{ReadDone, v} : failed();
    }
    // Only output 1's current is read, whatever the family; different currents on outputs 2 and 3
    // do not show here.
    case StepCurrent:
        return readWord(link, CurrentBank, CurrentLocation[0]);
    case StepNtcType:
        return byteReading(readByte(link, NtcType));
    case StepOtpTrigger:
        return byteReading(readByte(link, OtpTrigger));
    case StepLevel:
        return byteReading(readActualLevel(link));
    default:
        return failed();
    }
}

} // namespace DriverOps
