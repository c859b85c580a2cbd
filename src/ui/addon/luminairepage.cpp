#include "ui/addon/luminairepage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitemthreads.h"

using W = windowaddonfunctions;

LuminairePage::LuminairePage(W &window, Ui::Form &ui, UARTSerial &link, Prompts &prompts)
    : BankPage({window, ui.tab, ui.LabelStatus, link, prompts})
{
    const int bank = LuminaireBank::Bank;
    add<ThreadReadLGTIN, ThreadWriteLGTIN>(bank, "gtin", ui.lineEditLMGTIN,
                                           {ui.btnReadLGIN, ui.btnWriteLGTIN},
                                           &W::slot_ThreadReadLGTIN, &W::slot_ThreadWriteLGTIN);
    add<ThreadReadLID, ThreadWriteLID>(bank, "identification", ui.lineEditLMID,
                                       {ui.btnReadLID, ui.btnWriteLID}, &W::slot_ThreadReadLID,
                                       &W::slot_ThreadWriteLID);
    add<ThreadReadContentFormatID, ThreadWriteContentFormatID>(
        bank, "contentFormatId", ui.lineEditContentFormatID,
        {ui.btnReadContentFormatID, ui.btnWriteContentFormatID}, &W::slot_ThreadReadContentID,
        &W::slot_ThreadWriteContentID);
    add<ThreadReadNoimalInputPower, ThreadWriteNoimalInputPower>(
        bank, "nominalInputPower", ui.lineEditNominalInputPower,
        {ui.btnReadNominalInputPower, ui.btnWriteNominalInputPower},
        &W::slot_ThreadReadNoimalInputPower, &W::slot_ThreadWriteNoimalInputPower);
    add<ThreadReadMinDimPower, ThreadWriteMinDimPower>(
        bank, "minimumDimPower", ui.lineEditPowerMinLevel,
        {ui.btnReadMinPower, ui.btnWriteMinPower}, &W::slot_ThreadReadMinDimPower,
        &W::slot_ThreadWriteMinDimPower);
    add<ThreadReadNominalACMin, ThreadWriteNominalACMin>(
        bank, "nominalMinAcMainsVoltage", ui.lineEditMinACMains,
        {ui.btnReadNominalMinAC, ui.btnWriteNominalMinAC}, &W::slot_ThreadReadACMin,
        &W::slot_ThreadWriteACMin);
    add<ThreadReadNominalMaxAC, ThreadWriteNominalMaxAC>(
        bank, "nominalMaxAcMainsVoltage", ui.lineEditMaxACMains,
        {ui.btnReadNominalMaxAC, ui.btnWriteNominalMaxAC}, &W::slot_ThreadReadACMax,
        &W::slot_ThreadWriteACMax);
    add<ThreadReadNominalLightOutout, ThreadWriteNominalLightOutput>(
        bank, "nominalLightOutput", ui.lineEditNominalLightOutput,
        {ui.btnReadNominalLightoutput, ui.btnWriteNominalLightOutput},
        &W::slot_ThreadReadLightOutput, &W::slot_ThreadWriteLightOutput);
    add<ThreadReadCCT, ThreadWriteCCT>(bank, "cct", ui.lineEditCCT,
                                       {ui.btnReadLCCT, ui.btnWriteLCCT}, &W::slot_ThreadReadCCT,
                                       &W::slot_ThreadWriteCCT);
    add<ThreadReadLuminaireColor, ThreadWriteLuminaireColor>(
        bank, "luminaireColour", ui.textEditLMColor, {ui.btnReadLColour, ui.btnWriteLColour},
        &W::slot_ThreadReadLuminaireColor, &W::slot_ThreadWriteLuminaireColor);
    add<ThreadReadLMIDString, ThreadWriteLuminaireIDString>(
        bank, "luminaireIdentification", ui.textEditIDString,
        {ui.btnReadLIDString, ui.btnWriteLIDString}, &W::slot_ThreadReadLMIDString,
        &W::slot_ThreadWriteLMIDString);

    // The single bytes, in the window's thread; the CRI and distribution type
    // buttons stay usable meanwhile.
    add(bank, "yearOfManufacture", ui.lineEditLMYear, {ui.btnReadLYear, ui.btnWriteLYear});
    add(bank, "weekOfManufacture", ui.lineEditLMWeek, {ui.btnReadLWeek, ui.btnWriteLWeek});
    add(bank, "cri", ui.lineEditCRI, {});
    add(bank, "lightDistributionType", ui.lineEditLightDisType, {});
}
