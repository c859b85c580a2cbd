#include "core/addon/bankitems.h"

#include <QCoreApplication>

#include <cstring>

// The texts are the window's own: they translate in its context.
#define T(s) QT_TRANSLATE_NOOP("windowaddonfunctions", s)

namespace BankItems {

const char *const TooLarge = T("The value does not fit in 64 bits; nothing was written.");

const char *const DroppedNonAscii = T("Some characters are not ascii code.");

namespace {

constexpr BankTexts NoTexts{nullptr, nullptr, nullptr};
constexpr const char *ByteRange = T("The value should be in range of 0-255; nothing was written.");
constexpr const char *NotDecimalData = T("The data should be in format decimal.");
// Bank 1's identity numbers are paced: a slow gear gets time between the
// long runs of frames.
constexpr int IdentityPauseMs = 100;

BankItem readOnly(const char *key, int bank, int location, int width, BankFormat format,
                  const char *unit, BankTexts read)
{
    return {key,        bank,    location, width,   format, unit,  read, NoTexts,
            EntryRule::None, nullptr, false, nullptr, nullptr, 0, 0, 0, false};
}

BankItem writable(BankItem item, BankTexts write, EntryRule rule, const char *refusal,
                  bool inBox = false)
{
    item.write = write;
    item.entry = rule;
    item.refusal = refusal;
    item.refusalInBox = inBox;
    return item;
}

// A luminaire byte: refused above 255, advised against outside low..high
// (no advice when advice is null).
BankItem luminaireByte(BankItem item, const char *advice = nullptr, int low = 0, int high = 0)
{
    item.outOfRange = ByteRange;
    item.advice = advice;
    item.adviseLow = low;
    item.adviseHigh = high;
    return item;
}

BankItem paced(BankItem item)
{
    item.pauseMs = IdentityPauseMs;
    item.lowFirst = true;
    return item;
}

// A byte of the diagnostics banks, read in the window's thread.
BankItem flag(const char *key, int bank, int location, const char *failure,
              const char *success, BankFormat format = BankFormat::Plain,
              const char *unit = "")
{
    return readOnly(key, bank, location, 1, format, unit, {nullptr, failure, success});
}

QVector<BankItem> build()
{
    using F = BankFormat;
    using E = EntryRule;
    QVector<BankItem> items{
        // Bank 0: identity, read by the DALI configuration page.
        readOnly("gtin", 0, 3, 6, F::Plain, "",
                 {T("Reading GTIN..."), T("Read GTIN failed."), T("Read GTIN 0x%1 successfully.")}),
        readOnly("identification", 0, 11, 8, F::Plain, "",
                 {T("Reading ID..."), T("Read ID failed."), T("Read ID 0x%1 successfully.")}),

        // Bank 1: luminaire information.
        paced(writable(
            readOnly("gtin", 1, 3, 6, F::Plain, "",
                     {T("Read luminaire GTIN..."), T("Read luminaire GTIN failed."),
                      T("Read luminaire GTIN successfully.")}),
            {nullptr, T("Write luminaire GTIN failed."), T("Write luminaire GTIN successfully.")},
            E::Decimal, T("The GTIN code should be in format decimal."), true)),
        paced(writable(
            readOnly("identification", 1, 9, 8, F::Plain, "",
                     {T("Reading luminaire ID..."), T("Read luminaire ID failed."),
                      T("Read luminaire ID successfully.")}),
            {T("Writing luminaire ID..."), T("Write luminaire ID failed."),
             T("Write luminaire ID successfully.")},
            E::Decimal, T("The luminaire ID should be in format decimal."), true)),
        writable(readOnly("contentFormatId", 1, 17, 2, F::Plain, "",
                          {T("Reading content format ID..."), T("Read content format ID failed."),
                           T("Read content format ID successfully.")}),
                 {T("Writing content format ID..."), T("Write content format ID failed."),
                  T("Write content format ID successfully.")},
                 E::Decimal, T("The value for content format ID should be in format decimal.")),
        luminaireByte(
            writable(readOnly("yearOfManufacture", 1, 19, 1, F::Plain, "",
                              {T("Read luminaire year of manufacture."),
                               T("Read luminaire year of manufacture failed."),
                               T("Read luminaire year of manufacture successfully.")}),
                     {T("Write luminaire year of manufacture."), T("Write luminaire year failed."),
                      T("Write luminaire year succesfully.")},
                     E::Byte, NotDecimalData, true),
            T("The data is better in range of 0-99."), 0, 99),
        luminaireByte(
            writable(readOnly("weekOfManufacture", 1, 20, 1, F::Plain, "",
                              {T("Read luminaire week of manufacture."),
                               T("Read luminaire week of manufacture failed."),
                               T("Read luminaire week of manufacture successfully.")}),
                     {T("Write luminaire week of manufacture."), T("Write luminaire week failed."),
                      T("Write luminaire week succesfully.")},
                     E::Byte, NotDecimalData, true),
            T("The data is better in range of 1-53."), 1, 53),
        writable(readOnly("nominalInputPower", 1, 21, 2, F::Plain, "W",
                          {T("Reading nominal input power ..."),
                           T("Read nominal input power failed."),
                           T("Read nominal input power successfully.")}),
                 {T("Writing nominal input power..."), T("Write nominal input power failed."),
                  T("Write nominal input power successfully.")},
                 E::Decimal, T("The value of nominal input power should be in format decimal.")),
        writable(readOnly("minimumDimPower", 1, 23, 2, F::Plain, "W",
                          {T("Reading power at minimum dim level..."),
                           T("Read power at minimum dim level failed."),
                           T("Read power at minimum dim level successfully.")}),
                 {T("Writing power at minimum dim level..."),
                  T("Write power at minimum dim level failed."),
                  T("Write power at minimum dim level successfully.")},
                 E::Decimal, T("Write power at minimum dim level failed.")),
        writable(readOnly("nominalMinAcMainsVoltage", 1, 25, 2, F::Plain, "V",
                          {T("Reading nominal minimum AC mains voltage..."),
                           T("Read nominal minimum AC mains voltage failed."),
                           T("Read nominal minimum AC mains voltage successfully.")}),
                 {T("Writing nominal minimum AC mains voltage..."),
                  T("Write nominal minimum AC mains voltage failed."),
                  T("Write nominal minimum AC mains voltage successfully.")},
                 E::Decimal,
                 T("The value of nominal AC mains voltage should be in format decimal.")),
        writable(readOnly("nominalMaxAcMainsVoltage", 1, 27, 2, F::Plain, "V",
                          {T("Reading nominal maximum AC mains voltage..."),
                           T("Read nominal maximum AC mains voltage failed."),
                           T("Read nominal maximum AC mains voltage successfully.")}),
                 {T("Writing nominal maximum AC mains voltage..."),
                  T("Write nominal maximum AC mains voltage failed"),
                  T("Write nominal maximum AC mains voltage successfully.")},
                 E::Decimal,
                 T("The value of nominal AC mains voltage should be in format decimal.")),
        writable(readOnly("nominalLightOutput", 1, 29, 3, F::Plain, "lm",
                          {T("Reading nominal light output ..."),
                           T("Read nominal light output failed."),
                           T("Read nominal light output successfully.")}),
                 {T("Writing nominal light output..."), T("Write nominal light output failed."),
                  T("Write nominal light output successfully.")},
                 E::Decimal, T("Write nominal light output failed.")),
        luminaireByte(writable(
            readOnly("cri", 1, 32, 1, F::Plain, "",
                     {nullptr, T("Read CRI failed."), T("Read CRI successfully.")}),
            {nullptr, T("Write CRI failed."), T("Write CRI successfully.")}, E::Byte,
            T("The value of CRI should be in format decimal."))),
        writable(readOnly("cct", 1, 33, 2, F::Plain, "K",
                          {T("Reading CCT..."), T("Read CCT failed."),
                           T("Read CCT successfully.")}),
                 {T("Writing CCT..."), T("Writing CCT failed."), T("Writing CCT successfully.")},
                 E::Decimal, T("The value of CCT should be in format decimal.")),
        luminaireByte(writable(
            readOnly("lightDistributionType", 1, 35, 1, F::Plain, "",
                     {nullptr, T("Read light distribution type failed."),
                      T("Read light distribution type successfully.")}),
            {nullptr, T("Write light distribution type failed."),
             T("Write light distribution type successfully.")},
            E::Byte, T("The value of light distribution type should be in format decimal."))),
        writable(readOnly("luminaireColour", 1, 36, 24, F::Text, "",
                          {T("Reading luminaire color..."), T("Read luminaire color failed."),
                           T("Read luminaire color successfully.")}),
                 {nullptr, T("Write luminaire color failed."),
                  T("Write luminiaire color successfully.")},
                 E::Text,
                 T("The luminaire color should hold ASCII characters only; nothing was "
                   "written.")),
        writable(readOnly("luminaireIdentification", 1, 60, 60, F::Text, "",
                          {T("Reading luminaire ID string..."),
                           T("Read luminaire ID string failed."),
                           T("Read luminaire ID string successfully.")}),
                 {T("Writing luminaire ID string..."), T("Write luminaire ID string failed."),
                  T("Write luminiaire ID string successfully.")},
                 E::Text,
                 T("The luminaire ID string should hold ASCII characters only; nothing was "
                   "written.")),

        // Banks 202 and 203: energy reporting, a scale byte before each value.
        readOnly("activeEnergy", 202, 4, 7, F::Energy, "Wh",
                 {T("Reading active energy ..."), T("Read active energy failed."),
                  T("Read active energy successfully.")}),
        readOnly("activePower", 202, 11, 5, F::Energy, "W",
                 {T("Reading active power..."), T("Read active power failed."),
                  T("Read active power successfully.")}),
        readOnly("apparentEnergy", 203, 4, 7, F::Energy, "VAh",
                 {T("Reading apparent energy..."), T("Read apparent energy failed."),
                  T("Read apparent energy successfully.")}),
        readOnly("apparentPower", 203, 11, 5, F::Energy, "VA",
                 {T("Reading apparent power..."), T("Read apparent power failed."),
                  T("Read apparent power successfully.")}),

        // Bank 205: control gear diagnostics.
        readOnly("operatingTime", 205, 4, 4, F::Plain, "s",
                 {T("Reading control gear operating time..."),
                  T("Read control gear operating time failed."),
                  T("Read control gear operating time successfully.")}),
        readOnly("startCounter", 205, 8, 3, F::Plain, "",
                 {T("Reading control gear start counter..."),
                  T("Read control gear start counter failed."),
                  T("Read control gear start counter successfully.")}),
        readOnly("supplyVoltage", 205, 11, 2, F::Tenths, "V",
                 {T("Reading control gear external supply voltage..."),
                  T("Read control gear external supply voltage failed."),
                  T("Read control gear external supply voltage successfully.")}),
        flag("supplyFrequency", 205, 13,
             T("Read control gear external supply voltage frequency failed."),
             T("Read control gear external supply voltage frequency successfully."), F::Plain,
             "Hz"),
        flag("powerFactor", 205, 14, T("Read control gear power factor failed."),
             T("Read control gear power factor successfully."), F::Hundredths),
        flag("overallFailure", 205, 15, T("Read control gear overall failure condition failed."),
             T("Read control gear overall failure condition successfully.")),
        flag("overallFailureCounter", 205, 16,
             T("Read control gear overall failure condition counter failed."),
             T("Read control gear overall failure condition counter successfully.")),
        flag("underVoltage", 205, 17, T("Read control gear external supply under voltage failed."),
             T("Read control gear external supply under voltage successfully.")),
        flag("underVoltageCounter", 205, 18,
             T("Read control gear external supply under voltage counter failed."),
             T("Read control gear external supply under voltage counter successfully.")),
        flag("overVoltage", 205, 19, T("Read control gear external supply over voltage failed."),
             T("Read control gear external supply over voltage successfully.")),
        flag("overVoltageCounter", 205, 20,
             T("Read control gear external supply over voltage counter failed."),
             T("Read control gear external supply over voltage counter successfully.")),
        flag("powerLimitation", 205, 21, T("Read control gear output power limitation failed."),
             T("Read control gear output power limitation successfully.")),
        flag("powerLimitationCounter", 205, 22,
             T("Read control gear output power limitation counter failed."),
             T("Read control gear output power limitation counter successfully.")),
        flag("thermalDerating", 205, 23, T("Read control gear thermal derating failed."),
             T("Read control gear thermal derating successfully.")),
        flag("thermalDeratingCounter", 205, 24,
             T("Read control gear thermal derating counter failed."),
             T("Read control gear thermal derating counter successfully.")),
        flag("thermalShutdown", 205, 25, T("Read control gear thermal shutdown failed."),
             T("Read control gear thermal shutdown successfully.")),
        flag("thermalShutdownCounter", 205, 26,
             T("Read control gear thermal shutdown counter failed."),
             T("Read control gear thermal shutdown counter successfully.")),
        flag("temperature", 205, 27, T("Read control gear temperature failed."),
             T("Read control gear temperature successfully."), F::Minus60, "\u00b0C"),
        flag("relativeOutputCurrent", 205, 28,
             T("Read control gear output current percent failed."),
             T("Read control gear output current percent  successfully."), F::Plain, "%"),

        // Bank 206: light source diagnostics; the resettable counters are writable.
        writable(readOnly("startCounterResettable", 206, 4, 3, F::Plain, "",
                          {T("Reading light source start counter resettable..."),
                           T("Read light source start counter resettable failed."),
                           T("Read light source start counter resettable successfully.")}),
                 {T("Writing light source start counter resettable..."),
                  T("Write light source start counter resettable failed."),
                  T("Write light source start counter resettable successfully.")},
                 E::Decimal,
                 T("The value for light source start counter resettable should be in format "
                   "decimal.")),
        readOnly("startCounter", 206, 7, 3, F::Plain, "",
                 {T("Reading light source start counter..."),
                  T("Read light source start counter failed."),
                  T("Read light source start counter successfully.")}),
        writable(readOnly("onTimeResettable", 206, 10, 4, F::Plain, "s",
                          {T("Reading light source on time resettable..."),
                           T("Read light source on time resettable failed."),
                           T("Read light source on time resettable successfully.")}),
                 {T("Writing light source on time resettable..."),
                  T("Write light source on time resettable failed."),
                  T("Write light source on time resettable successfully.")},
                 E::Decimal, T("The value of light source on time should be in format decimal.")),
        readOnly("onTime", 206, 14, 4, F::Plain, "s",
                 {T("Reading light source on time..."), T("Read light source on time failed."),
                  T("Read light source on time successfully.")}),
        readOnly("voltage", 206, 18, 2, F::Tenths, "V",
                 {T("Reading light source voltage..."), T("Read light source voltage failed."),
                  T("Read light source voltage successfully.")}),
        readOnly("current", 206, 20, 2, F::Plain, "mA",
                 {T("Reading light source current..."), T("Read light source current failed."),
                  T("Read light source current successfully.")}),
        flag("overallFailure", 206, 22, T("Read light source overall failure condition failed."),
             T("Read light source overall failure condition successfully.")),
        flag("overallFailureCounter", 206, 23,
             T("Read light source overall failure condition counter failed."),
             T("Read light source overall failure condition counter successfully.")),
        flag("shortCircuit", 206, 24, T("Read light source short circuit failed."),
             T("Read light source short circuit successfully.")),
        flag("shortCircuitCounter", 206, 25, T("Read light source short circuit counter failed."),
             T("Read light source short circuit counter successfully.")),
        flag("openCircuit", 206, 26, T("Read light source open circuit failed."),
             T("Read light source open circuit successfully.")),
        flag("openCircuitCounter", 206, 27, T("Read light source open circuit counter failed."),
             T("Read light source open circuit counter successfully.")),
        flag("thermalDerating", 206, 28, T("Read light source thermal derating failed."),
             T("Read light source thermal derating successfully.")),
        flag("thermalDeratingCounter", 206, 29,
             T("Read light source thermal derating counter failed."),
             T("Read light source thermal derating counter successfully.")),
        flag("thermalShutdown", 206, 30, T("Read light source thermal shutdown failed."),
             T("Read light source thermal shutdown successfully.")),
        flag("thermalShutdownCounter", 206, 31,
             T("Read light source thermal shutdown counter failed."),
             T("Read light source thermal shutdown counter successfully.")),
        flag("temperature", 206, 32, T("Read light source temperature failed."),
             T("Read light source temperature successfully."), F::Plain, "\u00b0C"),

        // Bank 207: luminaire maintenance, all writable.
        writable(flag("ratedMedianUsefulLife", 207, 4,
                      T("Read rated median userful of luminaire failed."),
                      T("Read rated median useful of luminaire successfully."), F::Plain,
                      "h"),
                 {nullptr, T("Write rated median useful of luminaire failed."),
                  T("Write rated median useful of luminaire successfully.")},
                 E::LowByte,
                 T("The value of rated median useful of luminaire should be in format decima.")),
        writable(flag("internalReferenceTemperature", 207, 5,
                      T("Read internal control gear reference temperature failed."),
                      T("Read internal control gear reference temperature successfully."),
                      F::Minus60, "\u00b0C"),
                 {nullptr, T("Write internal control gear reference temperature failed."),
                  T("Write internal control gear reference temperature successfully.")},
                 E::OffsetByte,
                 T("The value of internal control gear reference temperature should be in "
                   "format decimaL.")),
        writable(readOnly("ratedMedianUsefulLightSourceStarts", 207, 6, 2, F::Plain, "",
                          {T("Reading rated median useful light source starts..."),
                           T("Read rated median useful light source starts failed."),
                           T("Read rated median useful light source starts successfully.")}),
                 {T("Writing rated median useful light source starts..."),
                  T("Write rated median useful light source failed."),
                  T("Write rated median useful light source successfully.")},
                 E::Decimal,
                 T("The value of rated median useful light source should be in format "
                   "decimal.")),
    };
    for (BankItem &item : items) {
        if (item.entry == E::OffsetByte)
            item.outOfRange = T("The internal control gear reference temperature does not fit "
                                "its byte (at most 195); nothing was written.");
        // A text longer than its block is cut, and told so.
        if (item.entry == E::Text)
            item.advice = item.width == 24 ? T("The luminaire's maximum length should be 24.")
                                           : T("The luminaire's maximum length should be 60.");
    }
    return items;
}

} // namespace

const QVector<BankItem> &all()
{
    static const QVector<BankItem> items = build();
    return items;
}

QVector<BankItem> ofBank(int bank)
{
    QVector<BankItem> items;
    for (const BankItem &item : all()) {
        if (item.bank == bank)
            items.append(item);
    }
    return items;
}

const BankItem *find(int bank, const char *key)
{
    for (const BankItem &item : all()) {
        if (item.bank == bank && std::strcmp(item.key, key) == 0)
            return &item;
    }
    return nullptr;
}

const BankItem &item(int bank, const char *key)
{
    const BankItem *found = find(bank, key);
    if (!found)
        qFatal("No memory-bank item %s in bank %d", key, bank);
    return *found;
}

MemBankIO::BankNumber number(int bank, const char *key)
{
    const BankItem &it = item(bank, key);
    return {it.bank, it.location, it.width, it.pauseMs, it.lowFirst};
}

MemBankIO::TextBlock textBlock(const BankItem &item) { return {item.location, item.width}; }

MemBankIO::TextBlock textBlock(int bank, const char *key) { return textBlock(item(bank, key)); }

QString text(const char *source)
{
    return source ? QCoreApplication::translate("windowaddonfunctions", source) : QString();
}

} // namespace BankItems

// The macro is this file's: a file compiled after it in the same batch
// has templates with a parameter of the same name.
#undef T
