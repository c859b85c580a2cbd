/*
 * Asks a link whether its tool's port is gone, and turns a detection outcome into the sentence an
 * operator reads, or into the plain family name when detection ended on a driver family.
 */
#include "production/stationtool.h"

#include <QCoreApplication>

bool StationTool::lost(UARTSerial &link)
{
    return link.toolPortLost();
}

QString detectOutcomeText(DetectOutcome outcome)
{
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("StationTool", text);
    };
    switch (outcome) {
    case DetectOutcome::ToolLost:
        return tr("The tool is lost.");
    case DetectOutcome::CheckingPresence:
        return tr("Checking for a driver on the bus...");
    case DetectOutcome::NoNormalAnswer:
        return tr("No normal answer; asking the bootloader.");
    case DetectOutcome::UpdateMode:
        return tr("The driver is in update mode.");
    case DetectOutcome::NoAnswerAtAll:
        return tr("No driver answers.");
    case DetectOutcome::DriverPresent:
        return tr("A driver is present; reading its product index.");
    case DetectOutcome::ProductIndexFailed:
        return tr("Reading the product index failed.");
    case DetectOutcome::UnrecognisedFamily:
        return tr("The driver's product index is not a known family.");
    default:
        break;
    }
    // An outcome without a case above is taken to carry a family: familyOfOutcome() fills it in,
    // and the name comes from familyInfo() as it stands, untranslated.
    DriverFamily family;
    DriverDetect::familyOfOutcome(outcome, &family);
    return QString::fromLatin1(familyInfo(family).name);
}
