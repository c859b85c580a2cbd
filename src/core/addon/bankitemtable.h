#pragma once
// The memory-bank items, one row each: everything that is an item's own. A
// bank page of the add-on window binds the widgets a row names and reads and
// writes the item through the generic workers; the report takes the label;
// `nelo-cli read --all` reads every row. Code that names an item does so by
// bank and key through BankItems::index() (core/addon/bankitems.h), which
// fails the build for a key this table lacks.

#include "core/addon/bankitem.h"

#include <QtGlobal>

// The texts are the add-on window's own and translate in its context; the
// labels are the report's.
#define NELO_BANK_TEXT(s) QT_TRANSLATE_NOOP("windowaddonfunctions", s)
#define NELO_BANK_LABEL(s) QT_TRANSLATE_NOOP("ReportLayout", s)

namespace BankItems {

namespace Rows {

// Short names for the rows, restored at the end of the table.
#pragma push_macro("T")
#pragma push_macro("L")
#undef T
#undef L
#define T(s) NELO_BANK_TEXT(s)
#define L(s) NELO_BANK_LABEL(s)

constexpr BankTexts NoTexts{nullptr, nullptr, nullptr};
constexpr const char *ByteRange = T("The value should be in range of 0-255; nothing was written.");
constexpr const char *NotDecimalData = T("The data should be in format decimal.");
// Bank 1's identity numbers are paced: a slow gear gets time between the
// long runs of frames.
constexpr int IdentityPauseMs = 100;

// The widgets' buttons are disabled while the item's operation runs, or stay usable.
constexpr bool Hold = true;
constexpr bool Free = false;
constexpr BankWidgets NoWidgets{nullptr, nullptr, nullptr, false};

constexpr BankItem readOnly(const char *key, int bank, int location, int width, BankFormat format,
                            const char *unit, BankTexts read)
{
    return {key,     bank,    location, width,   format,  unit, read, NoTexts,  EntryRule::None,
            nullptr, false,   nullptr,  nullptr, 0,       0,    0,    false,    nullptr,
            NoWidgets};
}

constexpr BankItem writable(BankItem item, BankTexts write, EntryRule rule, const char *refusal,
                            bool inBox = false)
{
    item.write = write;
    item.entry = rule;
    item.refusal = refusal;
    item.refusalInBox = inBox;
    if (rule == EntryRule::OffsetByte)
        item.outOfRange = T("The internal control gear reference temperature does not fit "
                            "its byte (at most 195); nothing was written.");
    // A text longer than its block is cut, and told so.
    if (rule == EntryRule::Text)
        item.advice = item.width == 24 ? T("The luminaire's maximum length should be 24.")
                                       : T("The luminaire's maximum length should be 60.");
    return item;
}

// A luminaire byte: refused above 255, advised against outside low..high
// (no advice when advice is null).
constexpr BankItem luminaireByte(BankItem item, const char *advice = nullptr, int low = 0,
                                 int high = 0)
{
    item.outOfRange = ByteRange;
    item.advice = advice;
    item.adviseLow = low;
    item.adviseHigh = high;
    return item;
}

constexpr BankItem paced(BankItem item)
{
    item.pauseMs = IdentityPauseMs;
    item.lowFirst = true;
    return item;
}

// A byte of the diagnostics banks, read in the window's thread.
constexpr BankItem flag(const char *key, int bank, int location, const char *failure,
                        const char *success, BankFormat format = BankFormat::Plain,
                        const char *unit = "")
{
    return readOnly(key, bank, location, 1, format, unit, {nullptr, failure, success});
}

// The item with its label and the window's widgets.
constexpr BankItem on(const char *label, BankWidgets widgets, BankItem item)
{
    item.label = label;
    item.widgets = widgets;
    return item;
}

using F = BankFormat;
using E = EntryRule;

// Every item, grouped by bank in the order 0, 1, 202, 203, 205, 206, 207 and
// by location within a bank.
inline constexpr BankItem Table[] = {
    // Bank 0: identity, read by the DALI configuration page.
    on(L("GTIN"), NoWidgets,
       readOnly("gtin", 0, 3, 6, F::Plain, "",
                 {T("Reading GTIN..."),
                  T("Read GTIN failed."), T("Read GTIN 0x%1 successfully.")})),
    on(L("ID"), NoWidgets,
       readOnly("identification", 0, 11, 8, F::Plain, "",
                 {T("Reading ID..."), T("Read ID failed."), T("Read ID 0x%1 successfully.")})),

    // Bank 1: luminaire information.
    on(L("Luminaire manufacturer GTIN"), {"lineEditLMGTIN", "btnReadLGIN", "btnWriteLGTIN", Hold},
       paced(writable(
            readOnly("gtin", 1, 3, 6, F::Plain, "",
                     {T("Read luminaire GTIN..."), T("Read luminaire GTIN failed."),
                      T("Read luminaire GTIN successfully.")}),
            {nullptr, T("Write luminaire GTIN failed."), T("Write luminaire GTIN successfully.")},
            E::Decimal, T("The GTIN code should be in format decimal."), true))),
    on(L("Luminaire ID"), {"lineEditLMID", "btnReadLID", "btnWriteLID", Hold},
       paced(writable(
            readOnly("identification", 1, 9, 8, F::Plain, "",
                     {T("Reading luminaire ID..."), T("Read luminaire ID failed."),
                      T("Read luminaire ID successfully.")}),
            {T("Writing luminaire ID..."), T("Write luminaire ID failed."),
             T("Write luminaire ID successfully.")},
            E::Decimal, T("The luminaire ID should be in format decimal."), true))),
    on(L("Content Format ID"),
       {"lineEditContentFormatID", "btnReadContentFormatID", "btnWriteContentFormatID", Hold},
       writable(readOnly("contentFormatId", 1, 17, 2, F::Plain, "",
                          {T("Reading content format ID..."), T("Read content format ID failed."),
                           T("Read content format ID successfully.")}),
                 {T("Writing content format ID..."), T("Write content format ID failed."),
                  T("Write content format ID successfully.")},
                 E::Decimal, T("The value for content format ID should be in format decimal."))),
    on(L("Luminaire year of manufacture"),
       {"lineEditLMYear", "btnReadLYear", "btnWriteLYear", Hold},
       luminaireByte(
            writable(readOnly("yearOfManufacture", 1, 19, 1, F::Plain, "",
                              {T("Read luminaire year of manufacture."),
                               T("Read luminaire year of manufacture failed."),
                               T("Read luminaire year of manufacture successfully.")}),
                     {T("Write luminaire year of manufacture."), T("Write luminaire year failed."),
                      T("Write luminaire year succesfully.")},
                     E::Byte, NotDecimalData, true),
            T("The data is better in range of 0-99."), 0, 99)),
    on(L("Luminaire week of manufacture"),
       {"lineEditLMWeek", "btnReadLWeek", "btnWriteLWeek", Hold},
       luminaireByte(
            writable(readOnly("weekOfManufacture", 1, 20, 1, F::Plain, "",
                              {T("Read luminaire week of manufacture."),
                               T("Read luminaire week of manufacture failed."),
                               T("Read luminaire week of manufacture successfully.")}),
                     {T("Write luminaire week of manufacture."), T("Write luminaire week failed."),
                      T("Write luminaire week succesfully.")},
                     E::Byte, NotDecimalData, true),
            T("The data is better in range of 1-53."), 1, 53)),
    on(L("Nominal input power"),
       {"lineEditNominalInputPower", "btnReadNominalInputPower", "btnWriteNominalInputPower", Hold},
       writable(readOnly("nominalInputPower", 1, 21, 2, F::Plain, "W",
                          {T("Reading nominal input power ..."),
                           T("Read nominal input power failed."),
                           T("Read nominal input power successfully.")}),
                 {T("Writing nominal input power..."), T("Write nominal input power failed."),
                  T("Write nominal input power successfully.")},
                 E::Decimal, T("The value of nominal input power should be in format decimal."))),
    on(L("Power at minimum dim level"),
       {"lineEditPowerMinLevel", "btnReadMinPower", "btnWriteMinPower", Hold},
       writable(readOnly("minimumDimPower", 1, 23, 2, F::Plain, "W",
                          {T("Reading power at minimum dim level..."),
                           T("Read power at minimum dim level failed."),
                           T("Read power at minimum dim level successfully.")}),
                 {T("Writing power at minimum dim level..."),
                  T("Write power at minimum dim level failed."),
                  T("Write power at minimum dim level successfully.")},
                 E::Decimal, T("Write power at minimum dim level failed."))),
    on(L("Nominal minimum AC mains voltage"),
       {"lineEditMinACMains", "btnReadNominalMinAC", "btnWriteNominalMinAC", Hold},
       writable(readOnly("nominalMinAcMainsVoltage", 1, 25, 2, F::Plain, "V",
                          {T("Reading nominal minimum AC mains voltage..."),
                           T("Read nominal minimum AC mains voltage failed."),
                           T("Read nominal minimum AC mains voltage successfully.")}),
                 {T("Writing nominal minimum AC mains voltage..."),
                  T("Write nominal minimum AC mains voltage failed."),
                  T("Write nominal minimum AC mains voltage successfully.")},
                 E::Decimal,
                 T("The value of nominal AC mains voltage should be in format decimal."))),
    on(L("Nominal maximum AC mains voltage"),
       {"lineEditMaxACMains", "btnReadNominalMaxAC", "btnWriteNominalMaxAC", Hold},
       writable(readOnly("nominalMaxAcMainsVoltage", 1, 27, 2, F::Plain, "V",
                          {T("Reading nominal maximum AC mains voltage..."),
                           T("Read nominal maximum AC mains voltage failed."),
                           T("Read nominal maximum AC mains voltage successfully.")}),
                 {T("Writing nominal maximum AC mains voltage..."),
                  T("Write nominal maximum AC mains voltage failed"),
                  T("Write nominal maximum AC mains voltage successfully.")},
                 E::Decimal,
                 T("The value of nominal AC mains voltage should be in format decimal."))),
    on(L("Nominal light output"),
       {"lineEditNominalLightOutput", "btnReadNominalLightoutput",
        "btnWriteNominalLightOutput", Hold},
       writable(readOnly("nominalLightOutput", 1, 29, 3, F::Plain, "lm",
                          {T("Reading nominal light output ..."),
                           T("Read nominal light output failed."),
                           T("Read nominal light output successfully.")}),
                 {T("Writing nominal light output..."), T("Write nominal light output failed."),
                  T("Write nominal light output successfully.")},
                 E::Decimal, T("Write nominal light output failed."))),
    on(L("CRI"), {"lineEditCRI", "btnReadLCRI", "btnWriteLCRI", Free},
       luminaireByte(writable(
            readOnly("cri", 1, 32, 1, F::Plain, "",
                     {nullptr, T("Read CRI failed."), T("Read CRI successfully.")}),
            {nullptr, T("Write CRI failed."), T("Write CRI successfully.")}, E::Byte,
            T("The value of CRI should be in format decimal.")))),
    on(L("CCT"), {"lineEditCCT", "btnReadLCCT", "btnWriteLCCT", Hold},
       writable(readOnly("cct", 1, 33, 2, F::Plain, "K",
                          {T("Reading CCT..."), T("Read CCT failed."),
                           T("Read CCT successfully.")}),
                 {T("Writing CCT..."), T("Writing CCT failed."), T("Writing CCT successfully.")},
                 E::Decimal, T("The value of CCT should be in format decimal."))),
    on(L("Light distribution type"),
       {"lineEditLightDisType", "btnReadLDisType", "btnWriteLDisType", Free},
       luminaireByte(writable(
            readOnly("lightDistributionType", 1, 35, 1, F::Plain, "",
                     {nullptr, T("Read light distribution type failed."),
                      T("Read light distribution type successfully.")}),
            {nullptr, T("Write light distribution type failed."),
             T("Write light distribution type successfully.")},
            E::Byte, T("The value of light distribution type should be in format decimal.")))),
    on(L("Luminaire colour"), {"textEditLMColor", "btnReadLColour", "btnWriteLColour", Hold},
       writable(readOnly("luminaireColour", 1, 36, 24, F::Text, "",
                          {T("Reading luminaire color..."), T("Read luminaire color failed."),
                           T("Read luminaire color successfully.")}),
                 {nullptr, T("Write luminaire color failed."),
                  T("Write luminiaire color successfully.")},
                 E::Text,
                 T("The luminaire color should hold ASCII characters only; nothing was "
                   "written."))),
    on(L("Luminaire identification string"),
       {"textEditIDString", "btnReadLIDString", "btnWriteLIDString", Hold},
       writable(readOnly("luminaireIdentification", 1, 60, 60, F::Text, "",
                          {T("Reading luminaire ID string..."),
                           T("Read luminaire ID string failed."),
                           T("Read luminaire ID string successfully.")}),
                 {T("Writing luminaire ID string..."), T("Write luminaire ID string failed."),
                  T("Write luminiaire ID string successfully.")},
                 E::Text,
                 T("The luminaire ID string should hold ASCII characters only; nothing was "
                   "written."))),

    // Banks 202 and 203: energy reporting, a scale byte before each value.
    on(L("Active energy"), {"lineEditActiveEnergy", "btnReadActiveEnergy", nullptr, Hold},
       readOnly("activeEnergy", 202, 4, 7, F::Energy, "Wh",
                 {T("Reading active energy ..."), T("Read active energy failed."),
                  T("Read active energy successfully.")})),
    on(L("Active power"), {"lineEditActivePower", "btnReadActivePower", nullptr, Hold},
       readOnly("activePower", 202, 11, 5, F::Energy, "W",
                 {T("Reading active power..."), T("Read active power failed."),
                  T("Read active power successfully.")})),
    on(L("Apparent energy"), {"lineEditApparentEnergy", "btnReadApparentEnergy", nullptr, Hold},
       readOnly("apparentEnergy", 203, 4, 7, F::Energy, "VAh",
                 {T("Reading apparent energy..."), T("Read apparent energy failed."),
                  T("Read apparent energy successfully.")})),
    on(L("Apparent power"), {"lineEditApparentPower_2", "btnReadApparentPower", nullptr, Hold},
       readOnly("apparentPower", 203, 11, 5, F::Energy, "VA",
                 {T("Reading apparent power..."), T("Read apparent power failed."),
                  T("Read apparent power successfully.")})),

    // Bank 205: control gear diagnostics.
    on(L("Control gear operating time"),
       {"lineEditControlgearOPTime", "btnReadDriverOPTime", nullptr, Hold},
       readOnly("operatingTime", 205, 4, 4, F::Plain, "s",
                 {T("Reading control gear operating time..."),
                  T("Read control gear operating time failed."),
                  T("Read control gear operating time successfully.")})),
    on(L("Control gear start counter"),
       {"lineEditControlGearStartCounter", "btnReadDriverOPTime_2", nullptr, Hold},
       readOnly("startCounter", 205, 8, 3, F::Plain, "",
                 {T("Reading control gear start counter..."),
                  T("Read control gear start counter failed."),
                  T("Read control gear start counter successfully.")})),
    on(L("AC voltage"), {"lineEditControlGearAC", "btnReadACVoltage", nullptr, Hold},
       readOnly("supplyVoltage", 205, 11, 2, F::Tenths, "V",
                 {T("Reading control gear external supply voltage..."),
                  T("Read control gear external supply voltage failed."),
                  T("Read control gear external supply voltage successfully.")})),
    on(L("AC frequency"), {"lineEditControlGearACFre", "btnReadACFre", nullptr, Free},
       flag("supplyFrequency", 205, 13,
             T("Read control gear external supply voltage frequency failed."),
             T("Read control gear external supply voltage frequency successfully."), F::Plain,
             "Hz")),
    on(L("Power factor"), {"lineEditControlGearPowerFactor", "btnReadPF", nullptr, Free},
       flag("powerFactor", 205, 14, T("Read control gear power factor failed."),
             T("Read control gear power factor successfully."), F::Hundredths)),
    on(L("Overrall failure condition"),
       {"lineEditControlGearOverallFailureFlag", "btnReadDriverOverallFailureFlag", nullptr, Free},
       flag("overallFailure", 205, 15, T("Read control gear overall failure condition failed."),
             T("Read control gear overall failure condition successfully."))),
    on(L("Overrall failure count"),
       {"lineEditControlGearFailureCnt", "btnReadDriverOverallFailureCnt", nullptr, Free},
       flag("overallFailureCounter", 205, 16,
             T("Read control gear overall failure condition counter failed."),
             T("Read control gear overall failure condition counter successfully."))),
    on(L("AC voltage UVP"), {"lineEditControlGearACUVPFlag", "btnReadACUVP", nullptr, Free},
       flag("underVoltage", 205, 17, T("Read control gear external supply under voltage failed."),
             T("Read control gear external supply under voltage successfully."))),
    on(L("AC voltage UVP count"), {"lineEditControlGearACUVPCnt", "btnReadACUVPCnt", nullptr, Free},
       flag("underVoltageCounter", 205, 18,
             T("Read control gear external supply under voltage counter failed."),
             T("Read control gear external supply under voltage counter successfully."))),
    on(L("AC voltage OVP"), {"lineEditControlGearACOVPFlag", "btnReadAVOVP", nullptr, Free},
       flag("overVoltage", 205, 19, T("Read control gear external supply over voltage failed."),
             T("Read control gear external supply over voltage successfully."))),
    on(L("AC voltage OVP count"), {"lineEditControlGearACOVPCnt", "btnReadAVOVP_2", nullptr, Free},
       flag("overVoltageCounter", 205, 20,
             T("Read control gear external supply over voltage counter failed."),
             T("Read control gear external supply over voltage counter successfully."))),
    on(L("Output power limitation"), {"lineEditControlGearOutLimit", "btnReadOPP", nullptr, Free},
       flag("powerLimitation", 205, 21, T("Read control gear output power limitation failed."),
             T("Read control gear output power limitation successfully."))),
    on(L("Output power limitation count"),
       {"lineEditControlGearOutLimitCnt", "btnReadOPPCnt", nullptr, Free},
       flag("powerLimitationCounter", 205, 22,
             T("Read control gear output power limitation counter failed."),
             T("Read control gear output power limitation counter successfully."))),
    on(L("Thermal derating"),
       {"lineEditControlGearTherDerat", "btnReadThermalDerating", nullptr, Free},
       flag("thermalDerating", 205, 23, T("Read control gear thermal derating failed."),
             T("Read control gear thermal derating successfully."))),
    on(L("Thermal derating count"),
       {"lineEditControlGearTherDeratCnt", "btnReadThermalDeratingCnt", nullptr, Free},
       flag("thermalDeratingCounter", 205, 24,
             T("Read control gear thermal derating counter failed."),
             T("Read control gear thermal derating counter successfully."))),
    on(L("Thermal shutdown"),
       {"lineEditControlGearTherShutdown", "btnReadThermalShutdown", nullptr, Free},
       flag("thermalShutdown", 205, 25, T("Read control gear thermal shutdown failed."),
             T("Read control gear thermal shutdown successfully."))),
    on(L("Thermal shutdown count"),
       {"lineEditControlGearTherShutdownCnt", "btnReadThermalShutdownCnt", nullptr, Free},
       flag("thermalShutdownCounter", 205, 26,
             T("Read control gear thermal shutdown counter failed."),
             T("Read control gear thermal shutdown counter successfully."))),
    on(L("Control gear supply temperature"),
       {"lineEditControlGearSupTemp", "btnReadCtrlTemp", nullptr, Free},
       flag("temperature", 205, 27, T("Read control gear temperature failed."),
             T("Read control gear temperature successfully."), F::Minus60, "\u00b0C")),
    on(L("Control gear output percent"),
       {"lineEditControlGearOutCurrentPercent", "btnReadCtrlOutputPercent", nullptr, Free},
       flag("relativeOutputCurrent", 205, 28,
             T("Read control gear output current percent failed."),
             T("Read control gear output current percent  successfully."), F::Plain, "%")),

    // Bank 206: light source diagnostics; the resettable counters are writable.
    on(L("Light source start counter resettable"),
       {"lineEditLightSourceStartCntReset", "btnReadLStartCounterResettable",
        "btnWriteLStartCounterResettable", Hold},
       writable(readOnly("startCounterResettable", 206, 4, 3, F::Plain, "",
                          {T("Reading light source start counter resettable..."),
                           T("Read light source start counter resettable failed."),
                           T("Read light source start counter resettable successfully.")}),
                 {T("Writing light source start counter resettable..."),
                  T("Write light source start counter resettable failed."),
                  T("Write light source start counter resettable successfully.")},
                 E::Decimal,
                 T("The value for light source start counter resettable should be in format "
                   "decimal."))),
    on(L("Light source start counter"),
       {"lineEditLightSourceStartCnt", "btnReadLStartCounter", nullptr, Hold},
       readOnly("startCounter", 206, 7, 3, F::Plain, "",
                 {T("Reading light source start counter..."),
                  T("Read light source start counter failed."),
                  T("Read light source start counter successfully.")})),
    on(L("Light source on time resettable"),
       {"lineEditLightSourceOnTimeRest", "btnReadLOnTimeResettable",
        "btnWriteLOnTimeResettable", Hold},
       writable(readOnly("onTimeResettable", 206, 10, 4, F::Plain, "s",
                          {T("Reading light source on time resettable..."),
                           T("Read light source on time resettable failed."),
                           T("Read light source on time resettable successfully.")}),
                 {T("Writing light source on time resettable..."),
                  T("Write light source on time resettable failed."),
                  T("Write light source on time resettable successfully.")},
                 E::Decimal, T("The value of light source on time should be in format decimal."))),
    on(L("Light source on time"), {"lineEditLightSourceOnTime", "btnReadLOnTime", nullptr, Hold},
       readOnly("onTime", 206, 14, 4, F::Plain, "s",
                 {T("Reading light source on time..."), T("Read light source on time failed."),
                  T("Read light source on time successfully.")})),
    on(L("Light source voltage"), {"lineEditLightSourceVoltage", "btnReadLVoltage", nullptr, Free},
       readOnly("voltage", 206, 18, 2, F::Tenths, "V",
                 {T("Reading light source voltage..."), T("Read light source voltage failed."),
                  T("Read light source voltage successfully.")})),
    on(L("Light source current"), {"lineEditLightSourceCurrent", "btnReadLCurrent", nullptr, Free},
       readOnly("current", 206, 20, 2, F::Plain, "mA",
                 {T("Reading light source current..."), T("Read light source current failed."),
                  T("Read light source current successfully.")})),
    on(L("Light source overrall failure condition"),
       {"lineEditLightSourceOverallFailureCondition", "btnReadLOverrallFailureFlag", nullptr, Free},
       flag("overallFailure", 206, 22, T("Read light source overall failure condition failed."),
             T("Read light source overall failure condition successfully."))),
    on(L("Light source overrall failure condition count"),
       {"lineEditLightSourceOverallFailureConditionCnt", "btnReadLOverrallFailureFlag_2",
        nullptr, Free},
       flag("overallFailureCounter", 206, 23,
             T("Read light source overall failure condition counter failed."),
             T("Read light source overall failure condition counter successfully."))),
    on(L("Short circuit"), {"lineEditLightSourceShortCircuit", "btnReadLSCP", nullptr, Free},
       flag("shortCircuit", 206, 24, T("Read light source short circuit failed."),
             T("Read light source short circuit successfully."))),
    on(L("Short circuit count"),
       {"lineEditLightSourceShortCircuitCnt", "btnReadLSCPCnt", nullptr, Free},
       flag("shortCircuitCounter", 206, 25, T("Read light source short circuit counter failed."),
             T("Read light source short circuit counter successfully."))),
    on(L("Open circuit"), {"lineEditLightSourceOpenCircuit", "btnReadLOVP", nullptr, Free},
       flag("openCircuit", 206, 26, T("Read light source open circuit failed."),
             T("Read light source open circuit successfully."))),
    on(L("Open circuit count"),
       {"lineEditLightSourceOpenCircuitCnt", "btnReadLOVP_2", nullptr, Free},
       flag("openCircuitCounter", 206, 27, T("Read light source open circuit counter failed."),
             T("Read light source open circuit counter successfully."))),
    on(L("Thermal derating"),
       {"lineEditLightSourceThermalDerat", "btnReadLThermalDerating", nullptr, Free},
       flag("thermalDerating", 206, 28, T("Read light source thermal derating failed."),
             T("Read light source thermal derating successfully."))),
    on(L("Thermal derating count"),
       {"lineEditLightSourceThermalDeratCnt", "btnReadLThermalDerating_2", nullptr, Free},
       flag("thermalDeratingCounter", 206, 29,
             T("Read light source thermal derating counter failed."),
             T("Read light source thermal derating counter successfully."))),
    on(L("Thermal shutdown"),
       {"lineEditLightSourceThermalShutdown", "btnReadLThermalShutdown", nullptr, Free},
       flag("thermalShutdown", 206, 30, T("Read light source thermal shutdown failed."),
             T("Read light source thermal shutdown successfully."))),
    on(L("Thermal shutdown count"),
       {"lineEditLightSourceThermalShutdownCnt", "btnReadLThermalShutdownCnt", nullptr, Free},
       flag("thermalShutdownCounter", 206, 31,
             T("Read light source thermal shutdown counter failed."),
             T("Read light source thermal shutdown counter successfully."))),
    on(L("Light source temperature"), {"lineEditLightSourceTemp", "btnReadLTemp", nullptr, Free},
       flag("temperature", 206, 32, T("Read light source temperature failed."),
             T("Read light source temperature successfully."), F::Plain, "\u00b0C")),

    // Bank 207: luminaire maintenance, all writable.
    on(L("Rated median useful life of luminaire"),
       {"lineEditLumiFeatureUsefulLife", "btnReadRatedMedianUsefulLife",
        "btnWriteRatedMedianUsefulLife", Free},
       writable(flag("ratedMedianUsefulLife", 207, 4,
                      T("Read rated median userful of luminaire failed."),
                      T("Read rated median useful of luminaire successfully."), F::Plain,
                      "h"),
                 {nullptr, T("Write rated median useful of luminaire failed."),
                  T("Write rated median useful of luminaire successfully.")},
                 E::LowByte,
                 T("The value of rated median useful of luminaire should be in format decima."))),
    on(L("Internal control gear reference temperature"),
       {"lineEditLumiFeatureReferenceTemp", "btnReadInControlGearTemp",
        "btnWriteInControlGearTemp", Free},
       writable(flag("internalReferenceTemperature", 207, 5,
                      T("Read internal control gear reference temperature failed."),
                      T("Read internal control gear reference temperature successfully."),
                      F::Minus60, "\u00b0C"),
                 {nullptr, T("Write internal control gear reference temperature failed."),
                  T("Write internal control gear reference temperature successfully.")},
                 E::OffsetByte,
                 T("The value of internal control gear reference temperature should be in "
                   "format decimaL."))),
    on(L("Rated median useful light source starts"),
       {"lineEditLumiFeatureUsefulLightStart", "btnReadRatedMedianLStarts",
        "btnWriteRatedMedianLStarts", Hold},
       writable(readOnly("ratedMedianUsefulLightSourceStarts", 207, 6, 2, F::Plain, "",
                          {T("Reading rated median useful light source starts..."),
                           T("Read rated median useful light source starts failed."),
                           T("Read rated median useful light source starts successfully.")}),
                 {T("Writing rated median useful light source starts..."),
                  T("Write rated median useful light source failed."),
                  T("Write rated median useful light source successfully.")},
                 E::Decimal,
                 T("The value of rated median useful light source should be in format "
                   "decimal."))),
};

#undef T
#undef L
#pragma pop_macro("T")
#pragma pop_macro("L")

} // namespace Rows

using Rows::Table;

} // namespace BankItems
