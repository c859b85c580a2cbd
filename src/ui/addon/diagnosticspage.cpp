#include "ui/addon/diagnosticspage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/diagnosticsbanks.h"
#include "core/addon/bankitemthreads.h"

using W = windowaddonfunctions;

DiagnosticsPage::DiagnosticsPage(W &window, Ui::Form &ui, UARTSerial &link, Prompts &prompts)
    : BankPage({window, ui.tab_5, ui.LabelStatus, link, prompts})
{
    const int gear = Diagnostics::ControlGearBank;
    const int source = Diagnostics::LightSourceBank;
    const int luminaire = Diagnostics::LuminaireBank;
    add<ThreadControlGearOperatingTime>(gear, "operatingTime",
                                        ui.lineEditControlgearOPTime, {ui.btnReadDriverOPTime},
                                        &W::slot_ThreadReadDriverOPTime);
    add<ThreadControlGearStartCounter>(gear, "startCounter",
                                       ui.lineEditControlGearStartCounter,
                                       {ui.btnReadDriverOPTime_2},
                                       &W::slot_ThreadReadDriverStartCounter);
    add<ThreadControlGearSupplyVoltage>(gear, "supplyVoltage",
                                        ui.lineEditControlGearAC, {ui.btnReadACVoltage},
                                        &W::slot_ThreadReadACVoltage);

    add<ThreadLightSourceStartCounter, ThreadWriteLightSrcStartCounter>(
        source, "startCounterResettable", ui.lineEditLightSourceStartCntReset,
        {ui.btnReadLStartCounterResettable, ui.btnWriteLStartCounterResettable},
        &W::slot_ThreadReadLStartCounter, &W::slot_ThreadWriteLStartCounter);
    add<ThreadReadLightSourceStartCounter>(source, "startCounter",
                                           ui.lineEditLightSourceStartCnt,
                                           {ui.btnReadLStartCounter},
                                           &W::slot_ThreadReadLStartCounterFixed);
    add<ThreadReadLightSourcOnTimeResettable, ThreadWriteLightSourceOnTimeResettable>(
        source, "onTimeResettable", ui.lineEditLightSourceOnTimeRest,
        {ui.btnReadLOnTimeResettable, ui.btnWriteLOnTimeResettable},
        &W::slot_ThreadReadLOnTimeResettable, &W::slot_ThreadWriteLOnTimeResettable);
    add<ThreadReadLightSourceOnTime>(source, "onTime", ui.lineEditLightSourceOnTime,
                                     {ui.btnReadLOnTime}, &W::slot_ThreadReadLOnTime);
    // The voltage and current buttons stay usable while their read runs; a
    // press meanwhile is answered by the read under way.
    add<ThreadReadLightSourceVoltage>(source, "voltage", ui.lineEditLightSourceVoltage,
                                      {}, &W::slot_ThreadReadLVoltage);
    add<ThreadReadLightSourceCurrent>(source, "current",
                                      ui.lineEditLightSourceCurrent, {},
                                      &W::slot_ThreadReadLCurrent);

    add<ThreadReadRatedUsefulLSrcStarts, ThreadWriteRatedUsefulLSrcStarts>(
        luminaire, "ratedMedianUsefulLightSourceStarts",
        ui.lineEditLumiFeatureUsefulLightStart,
        {ui.btnReadRatedMedianLStarts, ui.btnWriteRatedMedianLStarts},
        &W::slot_ThreadReadRatedUsefulLSRCStarts, &W::slot_ThreadWriteRatedUsefulLSRCStarts);

    // The single bytes, in the window's thread, their buttons usable throughout.
    struct ByteField
    {
        int bank;
        const char *key;
        QLineEdit *field;
    };
    const ByteField bytes[] = {
        {gear, "supplyFrequency", ui.lineEditControlGearACFre},
        {gear, "powerFactor", ui.lineEditControlGearPowerFactor},
        {gear, "overallFailure", ui.lineEditControlGearOverallFailureFlag},
        {gear, "overallFailureCounter", ui.lineEditControlGearFailureCnt},
        {gear, "underVoltage", ui.lineEditControlGearACUVPFlag},
        {gear, "underVoltageCounter", ui.lineEditControlGearACUVPCnt},
        {gear, "overVoltage", ui.lineEditControlGearACOVPFlag},
        {gear, "overVoltageCounter", ui.lineEditControlGearACOVPCnt},
        {gear, "powerLimitation", ui.lineEditControlGearOutLimit},
        {gear, "powerLimitationCounter", ui.lineEditControlGearOutLimitCnt},
        {gear, "thermalDerating", ui.lineEditControlGearTherDerat},
        {gear, "thermalDeratingCounter", ui.lineEditControlGearTherDeratCnt},
        {gear, "thermalShutdown", ui.lineEditControlGearTherShutdown},
        {gear, "thermalShutdownCounter", ui.lineEditControlGearTherShutdownCnt},
        {gear, "temperature", ui.lineEditControlGearSupTemp},
        {gear, "relativeOutputCurrent", ui.lineEditControlGearOutCurrentPercent},
        {source, "overallFailure", ui.lineEditLightSourceOverallFailureCondition},
        {source, "overallFailureCounter",
         ui.lineEditLightSourceOverallFailureConditionCnt},
        {source, "shortCircuit", ui.lineEditLightSourceShortCircuit},
        {source, "shortCircuitCounter", ui.lineEditLightSourceShortCircuitCnt},
        {source, "openCircuit", ui.lineEditLightSourceOpenCircuit},
        {source, "openCircuitCounter", ui.lineEditLightSourceOpenCircuitCnt},
        {source, "thermalDerating", ui.lineEditLightSourceThermalDerat},
        {source, "thermalDeratingCounter", ui.lineEditLightSourceThermalDeratCnt},
        {source, "thermalShutdown", ui.lineEditLightSourceThermalShutdown},
        {source, "thermalShutdownCounter", ui.lineEditLightSourceThermalShutdownCnt},
        {source, "temperature", ui.lineEditLightSourceTemp},
        {luminaire, "ratedMedianUsefulLife", ui.lineEditLumiFeatureUsefulLife},
        {luminaire, "internalReferenceTemperature", ui.lineEditLumiFeatureReferenceTemp},
    };
    for (const ByteField &b : bytes)
        add(b.bank, b.key, b.field, {});
}
