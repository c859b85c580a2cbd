/*
 * Carries out the configuration exchanges with the driver and turns the bytes read into item
 * indexes. A setting is looked up in a table that pairs its command with a query and a comparison
 * rule; applySetting sends both and lets checkAnswer judge the reply. Frame exchanges test the
 * connection first and then do all their sending through one DaliRun, while bank 0 bytes are read
 * directly with ReadMemBank.
 */
#include "core/addon/daliconfig.h"

#include "core/addon/bankitems.h"
#include "core/link/dalirun.h"
#include "core/link/uartdrv.h"

namespace DaliConfig {

using DaliCommands::at;

const SettingCommand &settingCommand(Setting setting)
{
    // The enumerator's value is the index, so the rows must stay in the order of Setting.
    static const SettingCommand table[] = {
        {at<rowOf("SET POWER ON LEVEL (DTR0)")>(), at<rowOf("QUERY POWER ON LEVEL")>(), false,
         Check::Equal},
        {at<rowOf("SET SYSTEM FAILURE LEVEL (DTR0)")>(), at<rowOf("QUERY SYSTEM FAILURE LEVEL")>(),
         true, Check::Equal},
        {at<rowOf("SELECT DIMMING CURVE (DTR0)")>(), at<rowOf("QUERY DIMMING CURVE")>(), true,
         Check::Equal},
        {at<rowOf("SET FADE TIME (DTR0)")>(), at<rowOf("QUERY FADE TIME/FADE RATE")>(), true,
         Check::HighNibble},
        {at<rowOf("SET EXTENDED FADE TIME (DTR0)")>(), at<rowOf("QUERY EXTENDED FADE TIME")>(),
         true, Check::Equal},
        {at<rowOf("SET FADE RATE (DTR0)")>(), at<rowOf("QUERY FADE TIME/FADE RATE")>(), true,
         Check::LowNibble},
    };
    return table[int(setting)];
}

bool checkAnswer(Setting setting, int dtr0, int answer)
{
    // Values outside a byte are refused before the masks below: -1 & 0x0F is 15 and would pass for
    // a matching nibble.
    if (answer < 0 || answer > 255)
        return false;
    switch (settingCommand(setting).check) {
    case Check::HighNibble:
        // The query answers both fade values in one byte: 0x73 confirms fade time 7 here and fade
        // rate 3 in the next case, each ignoring the other nibble.
        return (answer >> 4) == dtr0;
    case Check::LowNibble:
        return (answer & 0x0F) == dtr0;
    case Check::Equal:
        break;
    }
    return answer == dtr0;
}

SettingResult applySetting(UARTSerial &link, Setting setting, int dtr0)
{
    SettingResult result;
    if (!DaliRun::connected(link))
        return result;
    const SettingCommand &cmd = settingCommand(setting);
    // This pause comes before the run is created, so the link is not held while waiting.
    if (cmd.leadingPause)
        link.clock().sleep(ToolFrame::FramePauseMs);

    // DTR0, the command's two copies and the query that checks it depend on
    // each other: no other exchange may put a frame between them.
    DaliRun run(link);
    run.settle();
    DaliRun::Operands operands;
    operands.dtr0 = dtr0;
    if (run.command(cmd.set, operands) == UARTSerial::ReadFailed)
        return result;
    const int answer = run.command(cmd.query);
    if (answer == UARTSerial::ReadFailed)
        return result;
    // A reply that fails the check is still handed back, so answer can hold a value while ok is
    // false.
    result.answer = answer;
    result.ok = checkAnswer(setting, dtr0, answer);
    return result;
}

int query(UARTSerial &link, const QByteArray &frame)
{
    if (!DaliRun::connected(link))
        return UARTSerial::ReadFailed;
    DaliRun run(link);
    run.settle();
    return run.query(frame);
}

int readStatus(UARTSerial &link)
{
    if (!DaliRun::connected(link))
        return UARTSerial::ReadFailed;
    DaliRun run(link);
    run.settle();
    return run.command<rowOf("QUERY STATUS")>();
}

bool sendDirect(UARTSerial &link, const QByteArray &frame)
{
    if (!DaliRun::connected(link))
        return false;
    DaliRun run(link);
    return run.frame(frame, DaliRun::After::Pause);
}

// Bytes 1 and 2 give 1 * 256 + 2 = 258. After a failure *number holds only the bytes read so far,
// so it counts only when 0 is returned.
int readBank0Number(UARTSerial &link, Bank0Number item, quint64 *number,
                    const std::function<bool()> &stop)
{
    *number = 0;
    for (int i = 0; i < item.count; ++i) {
        if (i > 0)
            link.clock().sleep(ToolFrame::FramePauseMs);
        if (stop && stop())
            return UARTSerial::ReadFailed;
        const int byte = link.ReadMemBank(0, item.first + i);
        if (byte == UARTSerial::ReadFailed)
            return UARTSerial::ReadFailed;
        *number = appendByte(*number, byte);
    }
    return 0;
}

int readAllTabStep(UARTSerial &link, int code, const AllTabFrames &frames)
{
    switch (code) {
    case AllPowerOnLevel:
        return query(link, frames.CMDQueryPowerOnLevel);
    case AllSystemFailureLevel:
        return query(link, frames.CMDQuerySysFailureLevel);
    case AllDimmingCurve: {
        // The worker's own copies of the frames the dimming curve's row
        // makes: its device type enabled, then the query.
        if (!DaliRun::connected(link))
            return UARTSerial::ReadFailed;
        // Both frames go out in one run, because the query depends on the device type enabled just
        // before it.
        DaliRun run(link);
        run.settle();
        if (!run.frame(frames.CMDEnableDeviceType6))
            return UARTSerial::ReadFailed;
        return run.query(frames.CMDQueryDimCurve);
    }
    case AllFadeTimeFadeRate:
        return query(link, frames.CMDQueryFadeTime);
    case AllExtendedFadeTime:
        return query(link, frames.CMDQueryExFadeTime);
    case AllStatus:
        return query(link, frames.CMDQueryStatus);
    default:
        break;
    }
    // Each code stands for one byte: code 7 reads the location two past the first one of the GTIN.
    if (code >= AllGtinFirst && code <= AllGtinLast)
        return link.ReadMemBank(0, Gtin.first + code - AllGtinFirst);
    if (code >= AllIdFirst && code <= AllIdLast)
        return link.ReadMemBank(0, Identification.first + code - AllIdFirst);
    // AllFailed and codes that name no step end here without touching the link.
    return UARTSerial::ReadFailed;
}

int dimCurveIndex(int curve)
{
    // 0 is the standard logarithmic curve, 1 linear; the other values are
    // reserved and match no item.
    return (curve == 0 || curve == 1) ? curve : -1;
}

int fadeRateIndex(int fadeByte)
{
    // The fade time in the upper bits is masked off: 0x73 gives rate 3 and index 2, while rate 0
    // has no item.
    const int rate = fadeByte & 0x0F;
    return rate >= 1 ? rate - 1 : -1;
}

int extendedFadeMultiplierIndex(int exByte)
{
    // 0x25 gives multiplier index 2; 0x40 gives 4, which is past the last item and becomes -1.
    const int multiplier = (exByte >> 4) & 0x0F;
    return multiplier < MultiplierItems ? multiplier : -1;
}

} // namespace DaliConfig
