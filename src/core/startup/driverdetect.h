#pragma once
// Driver detection as plain code over the tool link: is a driver on the bus,
// is it in its bootloader, and which family does its product index name.

#include "core/common/familytable.h"

#include <functional>

class UARTSerial;

// What one detection run reports, in the order it happens. The numbers travel
// through a thread signal between the detection thread and its dialog only.
enum class DetectOutcome : int {
    ToolLost,
    CheckingPresence,
    NoNormalAnswer,
    UpdateMode,
    NoAnswerAtAll,
    DriverPresent,
    ProductIndexFailed,
    ThreeChannelFamily,
    SingleChannelFamily,
    TwoChannelFamily,
    UnrecognisedFamily,
};

namespace DriverDetect {

// Reply polls of the presence query and of the bootloader request: 0.2 s.
constexpr int ReplyPolls = 2;

// The family outcome of a product index (the unrecognised one for indexes
// that are not ours).
DetectOutcome familyOutcome(int productIndex);
// The family a family outcome names, or false for every other outcome.
bool familyOfOutcome(DetectOutcome outcome, DriverFamily *family);

// One presence query: true when a driver running its application answers.
bool driverAnswers(UARTSerial &link);

// The first half of a detection run: the presence query and, when no
// driver running its application answers, the bootloader's information
// request (left out when `askBootloader` is false). Returns DriverPresent,
// UpdateMode, NoAnswerAtAll or ToolLost, reporting as detect() does.
// *toolAnswered (when given) tells whether the tool answered the presence
// query at all, with or without a driver's answer.
DetectOutcome presence(UARTSerial &link, const std::function<void(DetectOutcome)> &report,
                       bool askBootloader = true, bool *toolAnswered = nullptr);

// One detection run: reports each outcome as it is reached and returns the
// last one.
DetectOutcome detect(UARTSerial &link, const std::function<void(DetectOutcome)> &report);

} // namespace DriverDetect
