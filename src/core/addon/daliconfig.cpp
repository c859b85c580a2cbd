#include "core/addon/daliconfig.h"

#include "core/addon/bankitems.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

namespace DaliConfig {

namespace {

// The backward frame of a good reply, or ReadFailed.
int backwardFrame(const QByteArray &reply)
{
    return UARTSerial::isValueReply(reply) ? int(quint8(reply.at(1))) : UARTSerial::ReadFailed;
}

// Sends a frame and takes the frame pause. False when the port refused it.
// In a run, inStep turns false when the tool has not answered the frame by
// the end of the pause.
bool sendThenPause(UARTSerial &link, const QByteArray &frame, bool *inStep = nullptr)
{
    if (!link.SendFrame(frame))
        return false;
    link.clock().sleep(FramePauseMs);
    if (inStep)
        *inStep = link.AckArrived() && *inStep;
    return true;
}

// Query frame, then its reply poll; the caller holds the lock and has settled
// the line. A run whose earlier frames were not answered in time fails.
int queryLocked(UARTSerial &link, const QByteArray &frame, bool inStep = true)
{
    if (!link.SendFrame(frame))
        return UARTSerial::ReadFailed;
    const int answer = backwardFrame(link.WaitForReply(QueryPolls, inStep));
    return inStep ? answer : UARTSerial::ReadFailed;
}

} // namespace

const SettingCommand &settingCommand(Setting setting)
{
    static const SettingCommand table[] = {
        {CMDSetPowerOnLevel2, CMDSetPowerOnLevel1, CMDQueryPowerOnLevel, false, false,
         Check::Equal},
        {CMDSetSysFailLevel2, CMDSetSysFailLevel1, CMDQuerySysFailureLevel, false, true,
         Check::Equal},
        {CMDSelectDimCurve2, CMDSelectDimCurve1, CMDQueryDimCurve, true, true, Check::Equal},
        {CMDSetFadeTime2, CMDSetFadeTime1, CMDQueryFadeTime, false, true, Check::HighNibble},
        {CMDSetExFadeTime2, CMDSetExFadeTime1, CMDQueryExFadeTime, false, true, Check::Equal},
        {CMDSetFadeRate2, CMDSetFadeRate1, CMDQueryFadeTime, false, true, Check::LowNibble},
    };
    return table[int(setting)];
}

bool checkAnswer(Setting setting, int dtr0, int answer)
{
    if (answer < 0 || answer > 255)
        return false;
    switch (settingCommand(setting).check) {
    case Check::HighNibble:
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
    if (!link.ConnectedState) {
        link.noteToolGone();
        return result;
    }
    const SettingCommand &cmd = settingCommand(setting);
    if (cmd.leadingPause)
        link.clock().sleep(FramePauseMs);

    // DTR0, the command's two copies and the query that checks it depend on
    // each other: no other exchange may put a frame between them.
    QMutexLocker lock(&link.Lock());
    link.SettleLine();
    bool inStep = true;
    if (!sendThenPause(link, CMDDTR0(quint8(dtr0)), &inStep))
        return result;
    // An application extended command reaches only gear of the device type
    // enabled right before it, so the LED type is enabled for the command
    // and again for its query.
    if (cmd.deviceType6 && !sendThenPause(link, CMDEnableDeviceType6(), &inStep))
        return result;
    if (!sendThenPause(link, cmd.set2(), &inStep))
        return result;
    if (!sendThenPause(link, cmd.set1(), &inStep))
        return result;
    if (cmd.deviceType6 && !sendThenPause(link, CMDEnableDeviceType6(), &inStep))
        return result;
    const int answer = queryLocked(link, cmd.query(), inStep);
    if (answer == UARTSerial::ReadFailed)
        return result;
    result.answer = answer;
    result.ok = checkAnswer(setting, dtr0, answer);
    return result;
}

int query(UARTSerial &link, const QByteArray &frame)
{
    if (!link.ConnectedState) {
        link.noteToolGone();
        return UARTSerial::ReadFailed;
    }
    QMutexLocker lock(&link.Lock());
    link.SettleLine();
    return queryLocked(link, frame);
}

bool sendDirect(UARTSerial &link, const QByteArray &frame)
{
    if (!link.ConnectedState) {
        link.noteToolGone();
        return false;
    }
    QMutexLocker lock(&link.Lock());
    return sendThenPause(link, frame);
}

int readBank0Number(UARTSerial &link, Bank0Number item, quint64 *number,
                    const std::function<bool()> &stop)
{
    *number = 0;
    for (int i = 0; i < item.count; ++i) {
        if (i > 0)
            link.clock().sleep(FramePauseMs);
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
        if (!link.ConnectedState) {
            link.noteToolGone();
            return UARTSerial::ReadFailed;
        }
        QMutexLocker lock(&link.Lock());
        link.SettleLine();
        bool inStep = true;
        if (!sendThenPause(link, frames.CMDEnableDeviceType6, &inStep))
            return UARTSerial::ReadFailed;
        return queryLocked(link, frames.CMDQueryDimCurve, inStep);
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
    if (code >= AllGtinFirst && code <= AllGtinLast)
        return link.ReadMemBank(0, Gtin.first + code - AllGtinFirst);
    if (code >= AllIdFirst && code <= AllIdLast)
        return link.ReadMemBank(0, Identification.first + code - AllIdFirst);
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
    const int rate = fadeByte & 0x0F;
    return rate >= 1 ? rate - 1 : -1;
}

int extendedFadeMultiplierIndex(int exByte)
{
    const int multiplier = (exByte >> 4) & 0x0F;
    return multiplier < MultiplierItems ? multiplier : -1;
}

} // namespace DaliConfig
