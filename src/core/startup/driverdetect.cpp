#include "core/startup/driverdetect.h"

#include "core/driver/settingsmap.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

namespace DriverDetect {

namespace {

// The outcome that reports each family.
struct FamilyOutcome
{
    DriverFamily family;
    DetectOutcome outcome;
};
const FamilyOutcome kFamilyOutcomes[] = {
    {DriverFamily::ThreeChannel, DetectOutcome::ThreeChannelFamily},
    {DriverFamily::TwoChannel, DetectOutcome::TwoChannelFamily},
    {DriverFamily::SingleChannel, DetectOutcome::SingleChannelFamily},
};

// One frame and its reply, kept whole under the link's lock so that no other
// exchange can slip between the frame and the reply poll.
QByteArray exchange(UARTSerial &link, const QByteArray &frame)
{
    QMutexLocker lock(&link.Lock());
    if (!link.SendFrame(frame))
        return {};
    return link.WaitForAck(ReplyPolls);
}

// The presence query's reply, judged as the reply to a mode-3 frame.
QByteArray presenceReply(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    using DaliCommands::rowOf;
    if (!link.SendFrame(ToolFrame::command<rowOf("QUERY CONTROL GEAR PRESENT")>()))
        return {};
    return link.WaitForReply(ReplyPolls);
}

// The bootloader's answer to its information request. With the line out of
// step (the presence query's reply did not come whole in its window), what
// answers the first request may be that reply come late; the request is then
// asked again once the line has settled, and only that answer counts.
bool bootloaderAnswers(UARTSerial &link)
{
    const bool suspect = link.OutOfStep();
    if (!UARTSerial::isGoodReply(exchange(link, ToolFrame::CMDReadBLInfo())))
        return false;
    if (!suspect)
        return true;
    QMutexLocker lock(&link.Lock());
    link.SettleLine();
    return UARTSerial::isGoodReply(exchange(link, ToolFrame::CMDReadBLInfo()));
}

} // namespace

DetectOutcome familyOutcome(int productIndex)
{
    DriverFamily family;
    if (!familyFromProductIndex(productIndex, &family))
        return DetectOutcome::UnrecognisedFamily;
    for (const FamilyOutcome &f : kFamilyOutcomes)
        if (f.family == family)
            return f.outcome;
    return DetectOutcome::UnrecognisedFamily;
}

bool familyOfOutcome(DetectOutcome outcome, DriverFamily *family)
{
    for (const FamilyOutcome &f : kFamilyOutcomes) {
        if (f.outcome == outcome) {
            *family = f.family;
            return true;
        }
    }
    return false;
}

bool driverAnswers(UARTSerial &link)
{
    return UARTSerial::isValueReply(presenceReply(link));
}

DetectOutcome presence(UARTSerial &link, const std::function<void(DetectOutcome)> &report,
                       bool askBootloader, bool *toolAnswered)
{
    auto finish = [&report](DetectOutcome outcome) {
        report(outcome);
        return outcome;
    };
    if (toolAnswered)
        *toolAnswered = false;
    if (!link.ConnectedState) {
        link.noteToolGone();
        return finish(DetectOutcome::ToolLost);
    }
    report(DetectOutcome::CheckingPresence);

    // QUERY CONTROL GEAR PRESENT only ever answers YES, so the success status
    // alone tells that a driver runs its application; the backward frame
    // itself is not looked at. A reply of another shape is no answer.
    const QByteArray reply = presenceReply(link);
    if (toolAnswered)
        *toolAnswered = !reply.isEmpty();
    if (!UARTSerial::isValueReply(reply)) {
        report(DetectOutcome::NoNormalAnswer);
        // A driver in its bootloader ignores DALI but answers the
        // bootloader's own information request.
        return finish(askBootloader && bootloaderAnswers(link) ? DetectOutcome::UpdateMode
                                                               : DetectOutcome::NoAnswerAtAll);
    }
    report(DetectOutcome::DriverPresent);
    return DetectOutcome::DriverPresent;
}

DetectOutcome detect(UARTSerial &link, const std::function<void(DetectOutcome)> &report)
{
    auto finish = [&report](DetectOutcome outcome) {
        report(outcome);
        return outcome;
    };
    const DetectOutcome present = presence(link, report);
    if (present != DetectOutcome::DriverPresent)
        return present;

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
