#include "driverdetect.h"

#include "settingsmap.h"
#include "toolframes.h"
#include "uartdrv.h"

#include <QMutexLocker>

namespace DriverDetect {

namespace {

// One frame and its reply, kept whole under the link's lock so that no other
// exchange can slip between the frame and the reply poll.
QByteArray exchange(UARTSerial &link, const QByteArray &frame)
{
    QMutexLocker lock(&link.Lock());
    if (!link.SendFrame(frame))
        return {};
    return link.WaitForAck(ReplyPolls);
}

} // namespace

DetectOutcome familyOutcome(int productIndex)
{
    DriverFamily family;
    if (!familyFromProductIndex(productIndex, &family))
        return DetectOutcome::UnrecognisedFamily;
    switch (family) {
    case DriverFamily::ThreeChannel:
        return DetectOutcome::ThreeChannelFamily;
    case DriverFamily::TwoChannel:
        return DetectOutcome::TwoChannelFamily;
    case DriverFamily::SingleChannel:
        return DetectOutcome::SingleChannelFamily;
    }
    return DetectOutcome::UnrecognisedFamily;
}

DetectOutcome detect(UARTSerial &link, const std::function<void(DetectOutcome)> &report)
{
    auto finish = [&report](DetectOutcome outcome) {
        report(outcome);
        return outcome;
    };
    if (!link.ConnectedState)
        return finish(DetectOutcome::ToolLost);
    report(DetectOutcome::CheckingPresence);

    // QUERY CONTROL GEAR PRESENT only ever answers YES, so the success status
    // alone tells that a driver runs its application; the backward frame
    // itself is not looked at.
    if (!UARTSerial::isGoodReply(exchange(link, ToolFrame::presenceQuery()))) {
        report(DetectOutcome::NoNormalAnswer);
        // A driver in its bootloader ignores DALI but answers the
        // bootloader's own information request.
        const QByteArray boot = exchange(link, ToolFrame::CMDReadBLInfo());
        return finish(UARTSerial::isGoodReply(boot) ? DetectOutcome::UpdateMode
                                                    : DetectOutcome::NoAnswerAtAll);
    }
    report(DetectOutcome::DriverPresent);

    const MemLocation high = SettingsMap::ProductIndexHigh;
    const MemLocation low = SettingsMap::ProductIndexLow;
    const int highByte = link.ReadMemBank(high.bank, high.location);
    if (highByte == UARTSerial::ReadFailed)
        return finish(DetectOutcome::ProductIndexFailed);
    const int lowByte = link.ReadMemBank(low.bank, low.location);
    if (lowByte == UARTSerial::ReadFailed)
        return finish(DetectOutcome::ProductIndexFailed);
    return finish(familyOutcome(highByte * 256 + lowByte));
}

} // namespace DriverDetect
