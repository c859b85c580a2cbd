/*
 * Builds, at compile time, one constant array that describes values in DALI memory banks: where
 * each sits, how it is shown, which entries it takes, what the user is told and which widgets
 * serve it. Each element begins as a blank ItemRow from item() and passes through a chain of
 * setters, each of which hands on a changed copy; the conversion to BankItem then puts plain data
 * in Table. Setters may come in any order within a row, but the rows themselves are kept by hand
 * in bank and location order. The texts stay as source strings, so translating them is left to the
 * moment they are shown.
 */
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
// QT_TRANSLATE_NOOP yields the plain literal and only marks it for Qt's translation tools, which
// is what lets the text sit in a constexpr table. Qt finds a translation by context and source
// text together, so a label looked up under the window's context would not be found, and rewording
// a literal cuts it off from its existing translation.
#define NELO_BANK_LABEL(s) QT_TRANSLATE_NOOP("ReportLayout", s)

namespace BankItems {

namespace Rows {

// A row of the table, said left to right, each value after the name of what
// it is: item("cct").bank(1).at(33).width(2).unit("K").label(...)
// .reading(...).entry(...).writeDone(...).field(...).readButton(...). What a
// row leaves out is empty: no texts, read-only, no widgets.
class ItemRow
{
public:
    // Explicit, so that a bare string cannot turn into a row by accident. The row is complete from
    // here on, with every other member at its blank value, and each setter only replaces what
    // blank() put there.
    constexpr explicit ItemRow(const char *key) : m(blank(key)) {}
    // Left implicit on purpose of use: the elements of Table are initialised straight from ItemRow
    // chains, and an explicit operator would stop them compiling. It can be applied after any
    // setter, so the compiler accepts a row that left something out; write bank, location and
    // width in each new row.
    constexpr operator BankItem() const { return m; }

    // Where the item lives and how it is shown.
    constexpr ItemRow bank(int n) const { return with(&BankItem::bank, n); }
    // The first byte of the item within its bank. Location plus width gives the first byte after
    // it, which is a quick check on a new row: in bank 1, gtin at 3 with width 6 ends before 9,
    // where identification starts, and its 8 bytes lead to contentFormatId at 17. Gaps are
    // possible: in bank 0, gtin ends before 9 but the next row is at 11.
    constexpr ItemRow at(int location) const { return with(&BankItem::location, location); }
    // Bytes; an energy value counts its scale byte.
    constexpr ItemRow width(int bytes) const { return with(&BankItem::width, bytes); }
    // Decides how the raw bytes are understood, so it has to agree with width. For activeEnergy,
    // at 4 with width 7, the scale byte is at 4 and the value takes the six bytes 5 to 10;
    // activePower, at 11 with width 5, has its scale at 11 and four value bytes at 12 to 15. Rows
    // that are plain numbers, such as cct, leave the format as blank() set it.
    constexpr ItemRow format(BankFormat f) const { return with(&BankItem::format, f); }
    constexpr ItemRow unit(const char *u) const { return with(&BankItem::unit, u); }
    // The name the report gives it.
    constexpr ItemRow label(const char *text) const { return with(&BankItem::label, text); }

    // The texts of a read and of a write.
    constexpr ItemRow reading(const char *t) const
    {
        // Optional: many one-byte items, cri among them, name a failure and a success text but no
        // progress text. Their read.progress stays as blank() left it, so code that shows it has
        // to allow for a row without one.
        return text(&BankItem::read, &BankTexts::progress, t);
    }
    // Fills the second of the three texts of a read. It touches neither the progress nor the
    // success text, so the three setters can be used in any order or singly.
    constexpr ItemRow readFailed(const char *t) const
    {
        // Every row of the table sets this text, the read-only ones included, because every item
        // can be read. Keep to that in a new row, or a failed read would have no words of its own.
        return text(&BankItem::read, &BankTexts::failure, t);
    }
    // Fills the text for a read that succeeded, which every row sets as well.
    constexpr ItemRow readDone(const char *t) const
    {
        // The two rows of bank 0 carry the marker %1 in this text, the place where QString::arg()
        // puts a value, as in "Read GTIN 0x%1 successfully."; the 0x before it asks for
        // hexadecimal digits. The other rows have no marker, so a marker added to one of them
        // needs a caller that fills it in.
        return text(&BankItem::read, &BankTexts::success, t);
    }
    // Goes to the write texts, which are a separate BankTexts from the read ones: a row that sets
    // reading() has not set this.
    constexpr ItemRow writing(const char *t) const
    {
        // Not every writable row has this text. The bank 1 gtin and luminaireColour, for example,
        // go without it although both have a failure and a success text, so a missing progress
        // text does not mean that the item is read-only.
        return text(&BankItem::write, &BankTexts::progress, t);
    }
    // Giving write texts does not make an item writable; that depends on entry(). The texts only
    // say what to tell the user once a write is possible.
    constexpr ItemRow writeFailed(const char *t) const
    {
        // Each row that calls entry() also sets this text, and no read-only row does. Add the two
        // together when an item becomes writable.
        return text(&BankItem::write, &BankTexts::failure, t);
    }
    // Completes the write texts; as with the failure text, it is present on exactly the rows that
    // have an entry rule.
    constexpr ItemRow writeDone(const char *t) const
    {
        // None of the write texts holds a %1 marker, so they can be shown as they stand after
        // translation.
        return text(&BankItem::write, &BankTexts::success, t);
    }

    // How an entry is taken before it is written; an item with a rule is writable.
    constexpr ItemRow entry(EntryRule rule) const { return with(&BankItem::entry, rule); }
    // The text for an entry that the rule cannot take at all, such as letters where E::Decimal
    // wants a number, or characters outside ASCII for the E::Text items. A number that is well
    // formed but too big for its byte has its own text, set by outOfRange().
    constexpr ItemRow refusal(const char *t) const { return with(&BankItem::refusal, t); }
    // Sets only a flag and brings no text, so a row that uses it needs refusal() as well, before
    // or after it in the chain. Four rows of bank 1 do so: gtin, identification, yearOfManufacture
    // and weekOfManufacture.
    constexpr ItemRow refusalInBox() const { return with(&BankItem::refusalInBox, true); }
    // For entries that are numbers but do not fit the item. It goes with the rules that fill a
    // single byte, E::Byte and E::OffsetByte; the E::Decimal and E::Text rows give no such text.
    constexpr ItemRow outOfRange(const char *t) const
    {
        // The limit in the text has to match the rule. E::Byte rows share ByteRange, for 0 to 255.
        // The E::OffsetByte row, internalReferenceTemperature, names 195 instead, because its
        // value is stored 60 higher and 195 + 60 = 255 is the most a byte holds.
        return with(&BankItem::outOfRange, t);
    }
    // A hint that is milder than a refusal. It is used in two ways: with advisedRange() for a
    // number, or alone for the E::Text items, where the wording gives the greatest length. That
    // length is typed into the text, so it must be changed by hand together with width(): 24 for
    // luminaireColour, 60 for luminaireIdentification.
    constexpr ItemRow advice(const char *t) const { return with(&BankItem::advice, t); }
    // The bounds that belong to the advice() text, lower bound first. They are narrower than what
    // the byte can hold: for yearOfManufacture, 120 is inside 0 to 255 but outside the advised 0
    // to 99, while 300 is already out of range for the byte.
    constexpr ItemRow advisedRange(int low, int high) const
    {
        // Two steps, since with() sets one member at a time: the second call works on the copy
        // that the first returned, so both bounds end up in the result. The bounds are not
        // compared with each other or with the numbers in the advice text; weekOfManufacture, for
        // one, repeats 1 and 53 in both places.
        return with(&BankItem::adviseLow, low).with(&BankItem::adviseHigh, high);
    }

    // Pacing: a pause before every access, and the byte order of a write.
    constexpr ItemRow pauseBefore(int ms) const { return with(&BankItem::pauseMs, ms); }
    // Used by the bank 1 gtin and identification rows, the same two that set a pause.
    // BankItems::number() passes both settings on to the number workers with the bank, location
    // and width, so a change here reaches the bus traffic and not only the display.
    constexpr ItemRow lowByteFirst() const { return with(&BankItem::lowFirst, true); }

    // The add-on window's widgets, by their object names in its form.
    constexpr ItemRow field(const char *name) const { return widget(&BankWidgets::field, name); }
    // The name is a plain string that the compiler cannot check against the form. A misspelt or
    // renamed widget still builds, so a change in the form must be repeated here.
    constexpr ItemRow readButton(const char *name) const
    {
        // Take the name from the form rather than working it out from the key, as the names follow
        // no strict pattern: startCounter in bank 205 uses btnReadDriverOPTime_2 and
        // overVoltageCounter uses btnReadAVOVP_2.
        return widget(&BankWidgets::readButton, name);
    }
    // Belongs to writable items: each row with an entry rule names a write button, and the
    // read-only rows name none.
    constexpr ItemRow writeButton(const char *name) const
    {
        // Independent of entry(): naming a button here does not give the item a rule, and a rule
        // does not bring a button. A new writable item needs both.
        return widget(&BankWidgets::writeButton, name);
    }
    // Both buttons are disabled while an operation of the item runs.
    constexpr ItemRow holdButtons() const
    {
        // Written out instead of going through a helper, because the flag fits neither: with()
        // reaches only direct members of BankItem, and widget() only the names, which are const
        // char pointers.
        ItemRow r = *this;
        // Rows that leave this out, mostly one-byte items such as cri, keep the value from
        // blank().
        r.m.widgets.holdButtons = true;
        return r;
    }

private:
    // No texts, read-only, no widgets, no unit.
    static constexpr BankItem blank(const char *key)
    {
        // The empty braces give every member its default or zero value. That is needed twice over:
        // a constant expression may not read an uninitialised member, and a row relies on whatever
        // it leaves out having a known value.
        BankItem b{};
        // The key need only be unique within its bank: gtin stands in banks 0 and 1, and
        // startCounter, temperature and thermalDerating stand in both 205 and 206.
        // BankItems::index() compares bank and key and returns the first match, so a second row
        // with the same pair would not be reached through it.
        b.key = key;
        // Set apart from the zeroed members so that a row without unit() still holds a readable
        // string, and the unit can be used without first asking whether there is one.
        b.unit = "";
        return b;
    }
    // The base of the setters for direct members. V is deduced from the member and A from the
    // argument, separately, so the two types need not be equal: with a single type parameter, any
    // setter whose argument type differs from its member's would fail to deduce.
    template <typename V, typename A>
    constexpr ItemRow with(V BankItem::*member, A value) const
    {
        // Works on a copy, since the setters are const and a row may itself be a constant. The row
        // a setter is called on stays as it was, so a call whose result is dropped has no effect.
        ItemRow r = *this;
        // An ordinary assignment, converting the value to the member's type where that is needed.
        // Calling the same setter twice in a chain therefore leaves the later value.
        r.m.*member = value;
        return r;
    }
    // Sets one text through two member pointers: the first picks the read or the write texts of
    // the item, the second picks progress, failure or success within them. So reading(t) stores t
    // in read.progress and writeDone(t) stores it in write.success. Six setters share this one
    // body.
    constexpr ItemRow text(BankTexts BankItem::*texts, const char *BankTexts::*which,
                           const char *t) const
    {
        // The whole item is copied, with texts set earlier in the chain, so filling in one text
        // leaves the other five in place.
        ItemRow r = *this;
        (r.m.*texts).*which = t;
        return r;
    }
    // The counterpart of text() for the names in the item's widgets member: the member pointer
    // picks the field, the read button or the write button. The bank 0 rows use none of the three,
    // because no widget of this window is bound to them.
    constexpr ItemRow widget(const char *BankWidgets::*which, const char *name) const
    {
        ItemRow r = *this;
        // Stores the pointer and not the characters, so the name has to outlive the table. The
        // string literals in the rows do, as they last for the whole program.
        r.m.widgets.*which = name;
        return r;
    }

    // The item as built so far. It is private, so outside code gets it only as a copy through the
    // conversion operator; the setters can write to r.m because r is of the same class.
    BankItem m;
};

// Starts a row. A new row goes into Table at its place by bank and location, and no count needs
// changing, as BankItems::TableSize is worked out from the array itself. Being constexpr, the
// chain it starts is evaluated by the compiler, so Table needs no set-up at program start.
constexpr ItemRow item(const char *key) { return ItemRow(key); }

// Short names for the rows, restored at the end of the table.
#pragma push_macro("T")
#pragma push_macro("L")
#undef T
#undef L
// One-letter macros would break later headers, where T is a common template parameter name, so
// this one is undefined after the table and any earlier meaning is popped back. Long texts may be
// split into adjacent literals inside the brackets, as in the refusal of luminaireIdentification:
// they reach the macro as one argument and join into one string.
#define T(s) NELO_BANK_TEXT(s)
// Used for label() alone, while the other texts use T(). Swapping the two still compiles, since
// both give a plain literal, but it files the text under the wrong translation context.
#define L(s) NELO_BANK_LABEL(s)

// Shared by the four E::Byte rows: yearOfManufacture, weekOfManufacture, cri and
// lightDistributionType. 255 is the largest value of one byte, so the text suits only items of
// width 1. It must be constexpr, since the constant Table takes its value, and must stand before
// the #undef of T.
constexpr const char *ByteRange = T("The value should be in range of 0-255; nothing was written.");
// Shared by yearOfManufacture and weekOfManufacture. The other number items word their refusal
// themselves and mostly name the value in it, so editing this text changes what is said for these
// two only.
constexpr const char *NotDecimalData = T("The data should be in format decimal.");
// Bank 1's identity numbers are paced: a slow gear gets time between the
// long runs of frames.
constexpr int IdentityPauseMs = 100;

using F = BankFormat;
using E = EntryRule;

// Every item, grouped by bank in the order 0, 1, 202, 203, 205, 206, 207 and
// by location within a bank.
// clang-format off
inline constexpr BankItem Table[] = {
    // Bank 0: identity, read by the DALI configuration page.
    item("gtin").bank(0).at(3).width(6).label(L("GTIN"))
        .reading(T("Reading GTIN...")).readFailed(T("Read GTIN failed."))
        .readDone(T("Read GTIN 0x%1 successfully.")),
    item("identification").bank(0).at(11).width(8).label(L("ID"))
        .reading(T("Reading ID...")).readFailed(T("Read ID failed."))
        .readDone(T("Read ID 0x%1 successfully.")),

    // Bank 1: luminaire information.
    item("gtin").bank(1).at(3).width(6).label(L("Luminaire manufacturer GTIN"))
        .reading(T("Read luminaire GTIN...")).readFailed(T("Read luminaire GTIN failed."))
        .readDone(T("Read luminaire GTIN successfully."))
        .entry(E::Decimal).refusal(T("The GTIN code should be in format decimal.")).refusalInBox()
        .writeFailed(T("Write luminaire GTIN failed."))
        .writeDone(T("Write luminaire GTIN successfully."))
        .pauseBefore(IdentityPauseMs).lowByteFirst()
        .field("lineEditLMGTIN").readButton("btnReadLGIN").writeButton("btnWriteLGTIN")
        .holdButtons(),
    item("identification").bank(1).at(9).width(8).label(L("Luminaire ID"))
        .reading(T("Reading luminaire ID...")).readFailed(T("Read luminaire ID failed."))
        .readDone(T("Read luminaire ID successfully."))
        .entry(E::Decimal).refusal(T("The luminaire ID should be in format decimal."))
        .refusalInBox()
        .writing(T("Writing luminaire ID...")).writeFailed(T("Write luminaire ID failed."))
        .writeDone(T("Write luminaire ID successfully."))
        .pauseBefore(IdentityPauseMs).lowByteFirst()
        .field("lineEditLMID").readButton("btnReadLID").writeButton("btnWriteLID").holdButtons(),
    item("contentFormatId").bank(1).at(17).width(2).label(L("Content Format ID"))
        .reading(T("Reading content format ID...")).readFailed(T("Read content format ID failed."))
        .readDone(T("Read content format ID successfully."))
        .entry(E::Decimal)
        .refusal(T("The value for content format ID should be in format decimal."))
        .writing(T("Writing content format ID..."))
        .writeFailed(T("Write content format ID failed."))
        .writeDone(T("Write content format ID successfully."))
        .field("lineEditContentFormatID").readButton("btnReadContentFormatID")
        .writeButton("btnWriteContentFormatID").holdButtons(),
    item("yearOfManufacture").bank(1).at(19).width(1).label(L("Luminaire year of manufacture"))
        .reading(T("Read luminaire year of manufacture."))
        .readFailed(T("Read luminaire year of manufacture failed."))
        .readDone(T("Read luminaire year of manufacture successfully."))
        .entry(E::Byte).refusal(NotDecimalData).refusalInBox().outOfRange(ByteRange)
        .advice(T("The data is better in range of 0-99.")).advisedRange(0, 99)
        .writing(T("Write luminaire year of manufacture."))
        .writeFailed(T("Write luminaire year failed."))
        .writeDone(T("Write luminaire year succesfully."))
        .field("lineEditLMYear").readButton("btnReadLYear").writeButton("btnWriteLYear")
        .holdButtons(),
    item("weekOfManufacture").bank(1).at(20).width(1).label(L("Luminaire week of manufacture"))
        .reading(T("Read luminaire week of manufacture."))
        .readFailed(T("Read luminaire week of manufacture failed."))
        .readDone(T("Read luminaire week of manufacture successfully."))
        .entry(E::Byte).refusal(NotDecimalData).refusalInBox().outOfRange(ByteRange)
        .advice(T("The data is better in range of 1-53.")).advisedRange(1, 53)
        .writing(T("Write luminaire week of manufacture."))
        .writeFailed(T("Write luminaire week failed."))
        .writeDone(T("Write luminaire week succesfully."))
        .field("lineEditLMWeek").readButton("btnReadLWeek").writeButton("btnWriteLWeek")
        .holdButtons(),
    item("nominalInputPower").bank(1).at(21).width(2).unit("W").label(L("Nominal input power"))
        .reading(T("Reading nominal input power ..."))
        .readFailed(T("Read nominal input power failed."))
        .readDone(T("Read nominal input power successfully."))
        .entry(E::Decimal)
        .refusal(T("The value of nominal input power should be in format decimal."))
        .writing(T("Writing nominal input power..."))
        .writeFailed(T("Write nominal input power failed."))
        .writeDone(T("Write nominal input power successfully."))
        .field("lineEditNominalInputPower").readButton("btnReadNominalInputPower")
        .writeButton("btnWriteNominalInputPower").holdButtons(),
    item("minimumDimPower").bank(1).at(23).width(2).unit("W")
        .label(L("Power at minimum dim level"))
        .reading(T("Reading power at minimum dim level..."))
        .readFailed(T("Read power at minimum dim level failed."))
        .readDone(T("Read power at minimum dim level successfully."))
        .entry(E::Decimal).refusal(T("Write power at minimum dim level failed."))
        .writing(T("Writing power at minimum dim level..."))
        .writeFailed(T("Write power at minimum dim level failed."))
        .writeDone(T("Write power at minimum dim level successfully."))
        .field("lineEditPowerMinLevel").readButton("btnReadMinPower")
        .writeButton("btnWriteMinPower").holdButtons(),
    item("nominalMinAcMainsVoltage").bank(1).at(25).width(2).unit("V")
        .label(L("Nominal minimum AC mains voltage"))
        .reading(T("Reading nominal minimum AC mains voltage..."))
        .readFailed(T("Read nominal minimum AC mains voltage failed."))
        .readDone(T("Read nominal minimum AC mains voltage successfully."))
        .entry(E::Decimal)
        .refusal(T("The value of nominal AC mains voltage should be in format decimal."))
        .writing(T("Writing nominal minimum AC mains voltage..."))
        .writeFailed(T("Write nominal minimum AC mains voltage failed."))
        .writeDone(T("Write nominal minimum AC mains voltage successfully."))
        .field("lineEditMinACMains").readButton("btnReadNominalMinAC")
        .writeButton("btnWriteNominalMinAC").holdButtons(),
    item("nominalMaxAcMainsVoltage").bank(1).at(27).width(2).unit("V")
        .label(L("Nominal maximum AC mains voltage"))
        .reading(T("Reading nominal maximum AC mains voltage..."))
        .readFailed(T("Read nominal maximum AC mains voltage failed."))
        .readDone(T("Read nominal maximum AC mains voltage successfully."))
        .entry(E::Decimal)
        .refusal(T("The value of nominal AC mains voltage should be in format decimal."))
        .writing(T("Writing nominal maximum AC mains voltage..."))
        .writeFailed(T("Write nominal maximum AC mains voltage failed"))
        .writeDone(T("Write nominal maximum AC mains voltage successfully."))
        .field("lineEditMaxACMains").readButton("btnReadNominalMaxAC")
        .writeButton("btnWriteNominalMaxAC").holdButtons(),
    item("nominalLightOutput").bank(1).at(29).width(3).unit("lm").label(L("Nominal light output"))
        .reading(T("Reading nominal light output ..."))
        .readFailed(T("Read nominal light output failed."))
        .readDone(T("Read nominal light output successfully."))
        .entry(E::Decimal).refusal(T("Write nominal light output failed."))
        .writing(T("Writing nominal light output..."))
        .writeFailed(T("Write nominal light output failed."))
        .writeDone(T("Write nominal light output successfully."))
        .field("lineEditNominalLightOutput").readButton("btnReadNominalLightoutput")
        .writeButton("btnWriteNominalLightOutput").holdButtons(),
    item("cri").bank(1).at(32).width(1).label(L("CRI"))
        .readFailed(T("Read CRI failed.")).readDone(T("Read CRI successfully."))
        .entry(E::Byte).refusal(T("The value of CRI should be in format decimal."))
        .outOfRange(ByteRange)
        .writeFailed(T("Write CRI failed.")).writeDone(T("Write CRI successfully."))
        .field("lineEditCRI").readButton("btnReadLCRI").writeButton("btnWriteLCRI"),
    item("cct").bank(1).at(33).width(2).unit("K").label(L("CCT"))
        .reading(T("Reading CCT...")).readFailed(T("Read CCT failed."))
        .readDone(T("Read CCT successfully."))
        .entry(E::Decimal).refusal(T("The value of CCT should be in format decimal."))
        .writing(T("Writing CCT...")).writeFailed(T("Writing CCT failed."))
        .writeDone(T("Writing CCT successfully."))
        .field("lineEditCCT").readButton("btnReadLCCT").writeButton("btnWriteLCCT").holdButtons(),
    item("lightDistributionType").bank(1).at(35).width(1).label(L("Light distribution type"))
        .readFailed(T("Read light distribution type failed."))
        .readDone(T("Read light distribution type successfully."))
        .entry(E::Byte)
        .refusal(T("The value of light distribution type should be in format decimal."))
        .outOfRange(ByteRange)
        .writeFailed(T("Write light distribution type failed."))
        .writeDone(T("Write light distribution type successfully."))
        .field("lineEditLightDisType").readButton("btnReadLDisType")
        .writeButton("btnWriteLDisType"),
    item("luminaireColour").bank(1).at(36).width(24).format(F::Text).label(L("Luminaire colour"))
        .reading(T("Reading luminaire color...")).readFailed(T("Read luminaire color failed."))
        .readDone(T("Read luminaire color successfully."))
        .entry(E::Text)
        .refusal(T("The luminaire color should hold ASCII characters only; nothing was written."))
        .advice(T("The luminaire's maximum length should be 24."))
        .writeFailed(T("Write luminaire color failed."))
        .writeDone(T("Write luminiaire color successfully."))
        .field("textEditLMColor").readButton("btnReadLColour").writeButton("btnWriteLColour")
        .holdButtons(),
    item("luminaireIdentification").bank(1).at(60).width(60).format(F::Text)
        .label(L("Luminaire identification string"))
        .reading(T("Reading luminaire ID string..."))
        .readFailed(T("Read luminaire ID string failed."))
        .readDone(T("Read luminaire ID string successfully."))
        .entry(E::Text)
        .refusal(T("The luminaire ID string should hold ASCII characters only; nothing was "
                   "written."))
        .advice(T("The luminaire's maximum length should be 60."))
        .writing(T("Writing luminaire ID string..."))
        .writeFailed(T("Write luminaire ID string failed."))
        .writeDone(T("Write luminiaire ID string successfully."))
        .field("textEditIDString").readButton("btnReadLIDString").writeButton("btnWriteLIDString")
        .holdButtons(),

    // Banks 202 and 203: energy reporting, a scale byte before each value.
    item("activeEnergy").bank(202).at(4).width(7).format(F::Energy).unit("Wh")
        .label(L("Active energy"))
        .reading(T("Reading active energy ...")).readFailed(T("Read active energy failed."))
        .readDone(T("Read active energy successfully."))
        .field("lineEditActiveEnergy").readButton("btnReadActiveEnergy").holdButtons(),
    item("activePower").bank(202).at(11).width(5).format(F::Energy).unit("W")
        .label(L("Active power"))
        .reading(T("Reading active power...")).readFailed(T("Read active power failed."))
        .readDone(T("Read active power successfully."))
        .field("lineEditActivePower").readButton("btnReadActivePower").holdButtons(),
    item("apparentEnergy").bank(203).at(4).width(7).format(F::Energy).unit("VAh")
        .label(L("Apparent energy"))
        .reading(T("Reading apparent energy...")).readFailed(T("Read apparent energy failed."))
        .readDone(T("Read apparent energy successfully."))
        .field("lineEditApparentEnergy").readButton("btnReadApparentEnergy").holdButtons(),
    item("apparentPower").bank(203).at(11).width(5).format(F::Energy).unit("VA")
        .label(L("Apparent power"))
        .reading(T("Reading apparent power...")).readFailed(T("Read apparent power failed."))
        .readDone(T("Read apparent power successfully."))
        .field("lineEditApparentPower_2").readButton("btnReadApparentPower").holdButtons(),

    // Bank 205: control gear diagnostics.
    item("operatingTime").bank(205).at(4).width(4).unit("s")
        .label(L("Control gear operating time"))
        .reading(T("Reading control gear operating time..."))
        .readFailed(T("Read control gear operating time failed."))
        .readDone(T("Read control gear operating time successfully."))
        .field("lineEditControlgearOPTime").readButton("btnReadDriverOPTime").holdButtons(),
    item("startCounter").bank(205).at(8).width(3).label(L("Control gear start counter"))
        .reading(T("Reading control gear start counter..."))
        .readFailed(T("Read control gear start counter failed."))
        .readDone(T("Read control gear start counter successfully."))
        .field("lineEditControlGearStartCounter").readButton("btnReadDriverOPTime_2")
        .holdButtons(),
    item("supplyVoltage").bank(205).at(11).width(2).format(F::Tenths).unit("V")
        .label(L("AC voltage"))
        .reading(T("Reading control gear external supply voltage..."))
        .readFailed(T("Read control gear external supply voltage failed."))
        .readDone(T("Read control gear external supply voltage successfully."))
        .field("lineEditControlGearAC").readButton("btnReadACVoltage").holdButtons(),
    item("supplyFrequency").bank(205).at(13).width(1).unit("Hz").label(L("AC frequency"))
        .readFailed(T("Read control gear external supply voltage frequency failed."))
        .readDone(T("Read control gear external supply voltage frequency successfully."))
        .field("lineEditControlGearACFre").readButton("btnReadACFre"),
    item("powerFactor").bank(205).at(14).width(1).format(F::Hundredths).label(L("Power factor"))
        .readFailed(T("Read control gear power factor failed."))
        .readDone(T("Read control gear power factor successfully."))
        .field("lineEditControlGearPowerFactor").readButton("btnReadPF"),
    item("overallFailure").bank(205).at(15).width(1).label(L("Overrall failure condition"))
        .readFailed(T("Read control gear overall failure condition failed."))
        .readDone(T("Read control gear overall failure condition successfully."))
        .field("lineEditControlGearOverallFailureFlag")
        .readButton("btnReadDriverOverallFailureFlag"),
    item("overallFailureCounter").bank(205).at(16).width(1).label(L("Overrall failure count"))
        .readFailed(T("Read control gear overall failure condition counter failed."))
        .readDone(T("Read control gear overall failure condition counter successfully."))
        .field("lineEditControlGearFailureCnt").readButton("btnReadDriverOverallFailureCnt"),
    item("underVoltage").bank(205).at(17).width(1).label(L("AC voltage UVP"))
        .readFailed(T("Read control gear external supply under voltage failed."))
        .readDone(T("Read control gear external supply under voltage successfully."))
        .field("lineEditControlGearACUVPFlag").readButton("btnReadACUVP"),
    item("underVoltageCounter").bank(205).at(18).width(1).label(L("AC voltage UVP count"))
        .readFailed(T("Read control gear external supply under voltage counter failed."))
        .readDone(T("Read control gear external supply under voltage counter successfully."))
        .field("lineEditControlGearACUVPCnt").readButton("btnReadACUVPCnt"),
    item("overVoltage").bank(205).at(19).width(1).label(L("AC voltage OVP"))
        .readFailed(T("Read control gear external supply over voltage failed."))
        .readDone(T("Read control gear external supply over voltage successfully."))
        .field("lineEditControlGearACOVPFlag").readButton("btnReadAVOVP"),
    item("overVoltageCounter").bank(205).at(20).width(1).label(L("AC voltage OVP count"))
        .readFailed(T("Read control gear external supply over voltage counter failed."))
        .readDone(T("Read control gear external supply over voltage counter successfully."))
        .field("lineEditControlGearACOVPCnt").readButton("btnReadAVOVP_2"),
    item("powerLimitation").bank(205).at(21).width(1).label(L("Output power limitation"))
        .readFailed(T("Read control gear output power limitation failed."))
        .readDone(T("Read control gear output power limitation successfully."))
        .field("lineEditControlGearOutLimit").readButton("btnReadOPP"),
    item("powerLimitationCounter").bank(205).at(22).width(1)
        .label(L("Output power limitation count"))
        .readFailed(T("Read control gear output power limitation counter failed."))
        .readDone(T("Read control gear output power limitation counter successfully."))
        .field("lineEditControlGearOutLimitCnt").readButton("btnReadOPPCnt"),
    item("thermalDerating").bank(205).at(23).width(1).label(L("Thermal derating"))
        .readFailed(T("Read control gear thermal derating failed."))
        .readDone(T("Read control gear thermal derating successfully."))
        .field("lineEditControlGearTherDerat").readButton("btnReadThermalDerating"),
    item("thermalDeratingCounter").bank(205).at(24).width(1).label(L("Thermal derating count"))
        .readFailed(T("Read control gear thermal derating counter failed."))
        .readDone(T("Read control gear thermal derating counter successfully."))
        .field("lineEditControlGearTherDeratCnt").readButton("btnReadThermalDeratingCnt"),
    item("thermalShutdown").bank(205).at(25).width(1).label(L("Thermal shutdown"))
        .readFailed(T("Read control gear thermal shutdown failed."))
        .readDone(T("Read control gear thermal shutdown successfully."))
        .field("lineEditControlGearTherShutdown").readButton("btnReadThermalShutdown"),
    item("thermalShutdownCounter").bank(205).at(26).width(1).label(L("Thermal shutdown count"))
        .readFailed(T("Read control gear thermal shutdown counter failed."))
        .readDone(T("Read control gear thermal shutdown counter successfully."))
        .field("lineEditControlGearTherShutdownCnt").readButton("btnReadThermalShutdownCnt"),
    item("temperature").bank(205).at(27).width(1).format(F::Minus60).unit("\u00b0C")
        .label(L("Control gear supply temperature"))
        .readFailed(T("Read control gear temperature failed."))
        .readDone(T("Read control gear temperature successfully."))
        .field("lineEditControlGearSupTemp").readButton("btnReadCtrlTemp"),
    item("relativeOutputCurrent").bank(205).at(28).width(1).unit("%")
        .label(L("Control gear output percent"))
        .readFailed(T("Read control gear output current percent failed."))
        .readDone(T("Read control gear output current percent  successfully."))
        .field("lineEditControlGearOutCurrentPercent").readButton("btnReadCtrlOutputPercent"),

    // Bank 206: light source diagnostics; the resettable counters are writable.
    item("startCounterResettable").bank(206).at(4).width(3)
        .label(L("Light source start counter resettable"))
        .reading(T("Reading light source start counter resettable..."))
        .readFailed(T("Read light source start counter resettable failed."))
        .readDone(T("Read light source start counter resettable successfully."))
        .entry(E::Decimal)
        .refusal(T("The value for light source start counter resettable should be in format "
                   "decimal."))
        .writing(T("Writing light source start counter resettable..."))
        .writeFailed(T("Write light source start counter resettable failed."))
        .writeDone(T("Write light source start counter resettable successfully."))
        .field("lineEditLightSourceStartCntReset").readButton("btnReadLStartCounterResettable")
        .writeButton("btnWriteLStartCounterResettable").holdButtons(),
    item("startCounter").bank(206).at(7).width(3).label(L("Light source start counter"))
        .reading(T("Reading light source start counter..."))
        .readFailed(T("Read light source start counter failed."))
        .readDone(T("Read light source start counter successfully."))
        .field("lineEditLightSourceStartCnt").readButton("btnReadLStartCounter").holdButtons(),
    item("onTimeResettable").bank(206).at(10).width(4).unit("s")
        .label(L("Light source on time resettable"))
        .reading(T("Reading light source on time resettable..."))
        .readFailed(T("Read light source on time resettable failed."))
        .readDone(T("Read light source on time resettable successfully."))
        .entry(E::Decimal)
        .refusal(T("The value of light source on time should be in format decimal."))
        .writing(T("Writing light source on time resettable..."))
        .writeFailed(T("Write light source on time resettable failed."))
        .writeDone(T("Write light source on time resettable successfully."))
        .field("lineEditLightSourceOnTimeRest").readButton("btnReadLOnTimeResettable")
        .writeButton("btnWriteLOnTimeResettable").holdButtons(),
    item("onTime").bank(206).at(14).width(4).unit("s").label(L("Light source on time"))
        .reading(T("Reading light source on time..."))
        .readFailed(T("Read light source on time failed."))
        .readDone(T("Read light source on time successfully."))
        .field("lineEditLightSourceOnTime").readButton("btnReadLOnTime").holdButtons(),
    item("voltage").bank(206).at(18).width(2).format(F::Tenths).unit("V")
        .label(L("Light source voltage"))
        .reading(T("Reading light source voltage..."))
        .readFailed(T("Read light source voltage failed."))
        .readDone(T("Read light source voltage successfully."))
        .field("lineEditLightSourceVoltage").readButton("btnReadLVoltage"),
    item("current").bank(206).at(20).width(2).unit("mA").label(L("Light source current"))
        .reading(T("Reading light source current..."))
        .readFailed(T("Read light source current failed."))
        .readDone(T("Read light source current successfully."))
        .field("lineEditLightSourceCurrent").readButton("btnReadLCurrent"),
    item("overallFailure").bank(206).at(22).width(1)
        .label(L("Light source overrall failure condition"))
        .readFailed(T("Read light source overall failure condition failed."))
        .readDone(T("Read light source overall failure condition successfully."))
        .field("lineEditLightSourceOverallFailureCondition")
        .readButton("btnReadLOverrallFailureFlag"),
    item("overallFailureCounter").bank(206).at(23).width(1)
        .label(L("Light source overrall failure condition count"))
        .readFailed(T("Read light source overall failure condition counter failed."))
        .readDone(T("Read light source overall failure condition counter successfully."))
        .field("lineEditLightSourceOverallFailureConditionCnt")
        .readButton("btnReadLOverrallFailureFlag_2"),
    item("shortCircuit").bank(206).at(24).width(1).label(L("Short circuit"))
        .readFailed(T("Read light source short circuit failed."))
        .readDone(T("Read light source short circuit successfully."))
        .field("lineEditLightSourceShortCircuit").readButton("btnReadLSCP"),
    item("shortCircuitCounter").bank(206).at(25).width(1).label(L("Short circuit count"))
        .readFailed(T("Read light source short circuit counter failed."))
        .readDone(T("Read light source short circuit counter successfully."))
        .field("lineEditLightSourceShortCircuitCnt").readButton("btnReadLSCPCnt"),
    item("openCircuit").bank(206).at(26).width(1).label(L("Open circuit"))
        .readFailed(T("Read light source open circuit failed."))
        .readDone(T("Read light source open circuit successfully."))
        .field("lineEditLightSourceOpenCircuit").readButton("btnReadLOVP"),
    item("openCircuitCounter").bank(206).at(27).width(1).label(L("Open circuit count"))
        .readFailed(T("Read light source open circuit counter failed."))
        .readDone(T("Read light source open circuit counter successfully."))
        .field("lineEditLightSourceOpenCircuitCnt").readButton("btnReadLOVP_2"),
    item("thermalDerating").bank(206).at(28).width(1).label(L("Thermal derating"))
        .readFailed(T("Read light source thermal derating failed."))
        .readDone(T("Read light source thermal derating successfully."))
        .field("lineEditLightSourceThermalDerat").readButton("btnReadLThermalDerating"),
    item("thermalDeratingCounter").bank(206).at(29).width(1).label(L("Thermal derating count"))
        .readFailed(T("Read light source thermal derating counter failed."))
        .readDone(T("Read light source thermal derating counter successfully."))
        .field("lineEditLightSourceThermalDeratCnt").readButton("btnReadLThermalDerating_2"),
    item("thermalShutdown").bank(206).at(30).width(1).label(L("Thermal shutdown"))
        .readFailed(T("Read light source thermal shutdown failed."))
        .readDone(T("Read light source thermal shutdown successfully."))
        .field("lineEditLightSourceThermalShutdown").readButton("btnReadLThermalShutdown"),
    item("thermalShutdownCounter").bank(206).at(31).width(1).label(L("Thermal shutdown count"))
        .readFailed(T("Read light source thermal shutdown counter failed."))
        .readDone(T("Read light source thermal shutdown counter successfully."))
        .field("lineEditLightSourceThermalShutdownCnt").readButton("btnReadLThermalShutdownCnt"),
    item("temperature").bank(206).at(32).width(1).unit("\u00b0C")
        .label(L("Light source temperature"))
        .readFailed(T("Read light source temperature failed."))
        .readDone(T("Read light source temperature successfully."))
        .field("lineEditLightSourceTemp").readButton("btnReadLTemp"),

    // Bank 207: luminaire maintenance, all writable.
    item("ratedMedianUsefulLife").bank(207).at(4).width(1).unit("h")
        .label(L("Rated median useful life of luminaire"))
        .readFailed(T("Read rated median userful of luminaire failed."))
        .readDone(T("Read rated median useful of luminaire successfully."))
        .entry(E::LowByte)
        .refusal(T("The value of rated median useful of luminaire should be in format decima."))
        .writeFailed(T("Write rated median useful of luminaire failed."))
        .writeDone(T("Write rated median useful of luminaire successfully."))
        .field("lineEditLumiFeatureUsefulLife").readButton("btnReadRatedMedianUsefulLife")
        .writeButton("btnWriteRatedMedianUsefulLife"),
    item("internalReferenceTemperature").bank(207).at(5).width(1).format(F::Minus60)
        .unit("\u00b0C").label(L("Internal control gear reference temperature"))
        .readFailed(T("Read internal control gear reference temperature failed."))
        .readDone(T("Read internal control gear reference temperature successfully."))
        .entry(E::OffsetByte)
        .refusal(T("The value of internal control gear reference temperature should be in format "
                   "decimaL."))
        .outOfRange(T("The internal control gear reference temperature does not fit its byte (at "
                      "most 195); nothing was written."))
        .writeFailed(T("Write internal control gear reference temperature failed."))
        .writeDone(T("Write internal control gear reference temperature successfully."))
        .field("lineEditLumiFeatureReferenceTemp").readButton("btnReadInControlGearTemp")
        .writeButton("btnWriteInControlGearTemp"),
    item("ratedMedianUsefulLightSourceStarts").bank(207).at(6).width(2)
        .label(L("Rated median useful light source starts"))
        .reading(T("Reading rated median useful light source starts..."))
        .readFailed(T("Read rated median useful light source starts failed."))
        .readDone(T("Read rated median useful light source starts successfully."))
        .entry(E::Decimal)
        .refusal(T("The value of rated median useful light source should be in format decimal."))
        .writing(T("Writing rated median useful light source starts..."))
        .writeFailed(T("Write rated median useful light source failed."))
        .writeDone(T("Write rated median useful light source successfully."))
        .field("lineEditLumiFeatureUsefulLightStart").readButton("btnReadRatedMedianLStarts")
        .writeButton("btnWriteRatedMedianLStarts").holdButtons(),
};
// clang-format on

#undef T
#undef L
#pragma pop_macro("T")
#pragma pop_macro("L")

} // namespace Rows

using Rows::Table;

} // namespace BankItems
