// The add-on window's memory-bank pages: luminaire information (bank 1),
// energy reporting (banks 202, 203) and diagnostics and maintenance (banks
// 205 to 207). Each page binds the rows of the item table
// (core/addon/bankitemtable.h) to the form, connects their buttons and takes
// their workers' reports itself; the window's slots named below only forward.

#include "ui/addon/addonfunctions.h"
#include "ui_ExtraFunctions.h"

#include "core/addon/diagnosticsbanks.h"
#include "ui/addon/diagnosticspage.h"
#include "ui/addon/energypage.h"
#include "core/addon/luminairebank.h"
#include "ui/addon/luminairepage.h"

using W = windowaddonfunctions;
using BankItems::index;

// The constructor calls this once, after setupUi has made the form's widgets and before it creates
// the charts. The slots below and stopBankWorkers use the three page pointers with no null check,
// so no bank button may be pressed and no worker stopped before this has run.
void windowaddonfunctions::buildBankPages()
{
    // Each page is given the form as a reference, not a copy. The window's destructor therefore
    // stops the pages' workers first and deletes the form after that.
    m_luminairePage = new LuminairePage(*this, *ui, link, m_prompts);
    m_energyPage = new EnergyPage(*this, *ui, link, m_prompts);
    m_diagnosticsPage = new DiagnosticsPage(*this, *ui, link, m_prompts);
}

// Reached through stopWorkers, from done() and again from the destructor, so a dialog that is
// closed and then destroyed comes here twice. Each page's stop() has to accept a call when nothing
// is running any more.
void windowaddonfunctions::stopBankWorkers()
{
    m_luminairePage->stop();
    m_energyPage->stop();
    m_diagnosticsPage->stop();
}

// ---------------------------------------------------------------- presses

void W::slot_ReadLGTIN() { m_luminairePage->read<index(LuminaireBank::Bank, "gtin")>(); }
// The row is a template argument, so the compiler looks it up from the bank and the key; nothing
// is searched when the button is released. The read and write slots of a value must name the same
// key, or the window would read one row and write another.
void W::slot_WriteLGTIN() { m_luminairePage->write<index(LuminaireBank::Bank, "gtin")>(); }
// The key "identification" is not the same row as "luminaireIdentification", which
// slot_ReadLuminaireIDString and slot_WriteLMIDString use further down. Mixing up the two keys
// still names a row in the table, so the compiler would not object.
void W::slot_ReadLID() { m_luminairePage->read<index(LuminaireBank::Bank, "identification")>(); }
void W::slot_WriteLID() { m_luminairePage->write<index(LuminaireBank::Bank, "identification")>(); }
void W::slot_ReadContentID()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "contentFormatId")>();
}
void W::slot_WriteContentID()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "contentFormatId")>();
}
// The key picks the row, not the slot's name, so the spelling of the slot has no effect on which
// value is read.
void W::slot_ReadNoimalInputPower()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "nominalInputPower")>();
}
void W::slot_WriteNoimalInputPower()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "nominalInputPower")>();
}
void W::slot_ReadMinDimPower()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "minimumDimPower")>();
}
void W::slot_WriteMinDimPower()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "minimumDimPower")>();
}
// The mains voltage limits are two rows with a read and a write each. A press on the minimum
// passes the minimum's row alone, and the maximum has its own slots below.
void W::slot_ReadACMin()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "nominalMinAcMainsVoltage")>();
}
void W::slot_WriteACMin()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "nominalMinAcMainsVoltage")>();
}
void W::slot_ReadACMax()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "nominalMaxAcMainsVoltage")>();
}
void W::slot_WriteACMax()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "nominalMaxAcMainsVoltage")>();
}
void W::slot_ReadLightOutput()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "nominalLightOutput")>();
}
void W::slot_WriteLightOutput()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "nominalLightOutput")>();
}
// Short keys such as "cct" and "cri" follow the same rule as the long ones: they must match the
// item table's key exactly.
void W::slot_ReadCCT() { m_luminairePage->read<index(LuminaireBank::Bank, "cct")>(); }
void W::slot_WriteCCT() { m_luminairePage->write<index(LuminaireBank::Bank, "cct")>(); }
void W::slot_ReadLYear()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "yearOfManufacture")>();
}
void W::slot_WriteLYear()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "yearOfManufacture")>();
}
void W::slot_ReadLWeek()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "weekOfManufacture")>();
}
void W::slot_WriteLWeek()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "weekOfManufacture")>();
}
void W::slot_ReadCRI() { m_luminairePage->read<index(LuminaireBank::Bank, "cri")>(); }
void W::slot_WriteCRI() { m_luminairePage->write<index(LuminaireBank::Bank, "cri")>(); }
void W::slot_ReadLDType()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "lightDistributionType")>();
}
void W::slot_WriteLDType()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "lightDistributionType")>();
}
// The key is spelled "luminaireColour" while the slot says Color; the table's spelling is the one
// that counts here.
void W::slot_ReadLuminaireColor()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "luminaireColour")>();
}
void W::slot_WriteLuminaireColor()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "luminaireColour")>();
}
void W::slot_ReadLuminaireIDString()
{
    m_luminairePage->read<index(LuminaireBank::Bank, "luminaireIdentification")>();
}
void W::slot_WriteLMIDString()
{
    m_luminairePage->write<index(LuminaireBank::Bank, "luminaireIdentification")>();
}
// The energy page spans two banks, so the bank number changes with the key: the active values come
// from bank 202 and the apparent ones from bank 203. These four rows have read slots and no write
// slots.
void W::slot_ReadActiveEnergy() { m_energyPage->read<index(202, "activeEnergy")>(); }
void W::slot_ReadActivePower() { m_energyPage->read<index(202, "activePower")>(); }
void W::slot_ReadApparentEnergy() { m_energyPage->read<index(203, "apparentEnergy")>(); }
void W::slot_ReadApparentPower() { m_energyPage->read<index(203, "apparentPower")>(); }
// From here to slot_ReadDriverOutputPercent the rows belong to the control gear's own bank. These
// slots read and never write.
void W::slot_ReadControlGearOPTime()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "operatingTime")>();
}
void W::slot_ReadControlGearStartCounter()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "startCounter")>();
}
void W::slot_ReadACVoltage()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "supplyVoltage")>();
}
void W::slot_ReadACFrequency()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "supplyFrequency")>();
}
void W::slot_ReadPF()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "powerFactor")>();
}
// A failure flag and its counter are separate rows with separate slots. Reading the flag here does
// not ask for the counter, which needs its own press.
void W::slot_ReadOverallFailureFlag()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "overallFailure")>();
}
void W::slot_ReadOverallFailureCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "overallFailureCounter")>();
}
// UVP in the slot's name stands against the table's "underVoltage" key, and OVP below against
// "overVoltage". The light source slots further down use OVP for another key, so the slot name
// alone does not tell the row.
void W::slot_ReadACUVPFlag()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "underVoltage")>();
}
void W::slot_ReadACUVPCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "underVoltageCounter")>();
}
void W::slot_ReadACOVPFlag()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "overVoltage")>();
}
void W::slot_ReadACOVPCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "overVoltageCounter")>();
}
// The OPP pair is bound to the "powerLimitation" rows, the flag here and the counter in the next
// slot.
void W::slot_ReadOPP()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "powerLimitation")>();
}
void W::slot_ReadOPPCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "powerLimitationCounter")>();
}
void W::slot_ReadThremalDerating()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "thermalDerating")>();
}
void W::slot_ReadThermalDeratingCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "thermalDeratingCounter")>();
}
void W::slot_ReadThermalShutdown()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "thermalShutdown")>();
}
void W::slot_ReadThermalShutdownCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "thermalShutdownCounter")>();
}
void W::slot_ReadDriverTemperature()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "temperature")>();
}
// The percentage asked for here is the "relativeOutputCurrent" row, so it is about output current
// and not output power.
void W::slot_ReadDriverOutputPercent()
{
    m_diagnosticsPage->read<index(Diagnostics::ControlGearBank, "relativeOutputCurrent")>();
}
// The light source bank has two start counters. This one, "startCounterResettable", can be read
// and written; the plain "startCounter" row further down has a read slot alone. The on time is
// split in the same way.
void W::slot_ReadLStartCounter()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "startCounterResettable")>();
}
void W::slot_WriteLStartCounter()
{
    m_diagnosticsPage->write<index(Diagnostics::LightSourceBank, "startCounterResettable")>();
}
void W::slot_ReadLOnTimeResettable()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "onTimeResettable")>();
}
void W::slot_WriteLOnTimeResettable()
{
    m_diagnosticsPage->write<index(Diagnostics::LightSourceBank, "onTimeResettable")>();
}
// Reads the "onTime" row, which has no write slot. The pair above works on "onTimeResettable", so
// a write there names a different row from this one.
void W::slot_ReadLOnTime()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "onTime")>();
}
void W::slot_ReadLStartCounterFixed()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "startCounter")>();
}
void W::slot_ReadLVoltage()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "voltage")>();
}
void W::slot_ReadLCurrent()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "current")>();
}
// Keys such as "overallFailure", "thermalDerating" and "temperature" occur in the control gear
// bank as well. The bank constant is what tells the two apart: with ControlGearBank here the code
// would still compile but read the control gear's flag.
void W::slot_ReadLightSourceOverallFailureFlag()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "overallFailure")>();
}
void W::slot_ReadLightSourceOverallFailureCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "overallFailureCounter")>();
}
void W::slot_ReadLightSourceSCP()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "shortCircuit")>();
}
void W::slot_ReadLightSourceSCPCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "shortCircuitCounter")>();
}
// For the light source, OVP is bound to "openCircuit" and not to an over-voltage key as in the
// control gear bank. SCP above is bound to "shortCircuit".
void W::slot_ReadLightSourceOVP()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "openCircuit")>();
}
void W::slot_ReadLightSourceOVPCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "openCircuitCounter")>();
}
void W::slot_ReadLightSourceThermalDerating()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "thermalDerating")>();
}
void W::slot_ReadLightSourceThermalDeartingCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "thermalDeratingCounter")>();
}
void W::slot_ReadLightSourceThermalShutdown()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "thermalShutdown")>();
}
void W::slot_ReadLightSourceThermalShutdownCnt()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "thermalShutdownCounter")>();
}
void W::slot_ReadLightSourceTemperature()
{
    m_diagnosticsPage->read<index(Diagnostics::LightSourceBank, "temperature")>();
}
// Diagnostics::LuminaireBank is a diagnostics page bank and differs from LuminaireBank::Bank,
// which the luminaire page uses. The three values from here on can each be read and written.
void W::slot_ReadUsefullLife()
{
    m_diagnosticsPage->read<index(Diagnostics::LuminaireBank, "ratedMedianUsefulLife")>();
}
void W::slot_WriteUsefullLife()
{
    m_diagnosticsPage->write<index(Diagnostics::LuminaireBank, "ratedMedianUsefulLife")>();
}
void W::slot_ReadInternalCTRLRefTemp()
{
    m_diagnosticsPage->read<index(Diagnostics::LuminaireBank, "internalReferenceTemperature")>();
}
void W::slot_WriteInternalCTRLRefTemp()
{
    m_diagnosticsPage->write<index(Diagnostics::LuminaireBank, "internalReferenceTemperature")>();
}
// This row counts light source starts, while slot_ReadUsefullLife reads "ratedMedianUsefulLife";
// the two keys differ only in their endings.
void W::slot_ReadRatedUsefulLSRCStarts()
{
    m_diagnosticsPage->read<index(Diagnostics::LuminaireBank, "ratedMedianUsefulLightSourceStarts")>();
}
void W::slot_WriteRatedUsefulLSRCStarts()
{
    m_diagnosticsPage->write<index(Diagnostics::LuminaireBank, "ratedMedianUsefulLightSourceStarts")>();
}

// ---------------------------------------------------------------- worker reports

void W::slot_ThreadActiveEnergy(int result) { m_energyPage->report(sender(), result); }
// sender() is the object whose signal is being delivered, and the page gets it along with the
// result. It is valid only while a signal is running the slot, so calling one of these report
// slots directly would hand the page a null or unrelated sender.
void W::slot_ThreadReadActivePower(int result) { m_energyPage->report(sender(), result); }
void W::slot_ThreadReadApparentEnergy(int result) { m_energyPage->report(sender(), result); }
void W::slot_ThreadReadApparentPower(int result) { m_energyPage->report(sender(), result); }
// Reports must go to the page that started the worker: the energy slots above use m_energyPage,
// while this one and the next use m_diagnosticsPage.
void W::slot_ThreadReadDriverOPTime(int result) { m_diagnosticsPage->report(sender(), result); }
// A write reports through the same report() call as a read, so the page has to tell them apart by
// the sender and not by the slot.
void W::slot_ThreadWriteLOnTimeResettable(int result) { m_diagnosticsPage->report(sender(), result); }
