#pragma once
// The memory-bank items of the add-on window and of the command-line report,
// one row per item: where it lives, how it is shown, how an entry is taken,
// and the texts of its reads and writes. The window's pages and `nelo-cli
// read --all` both read this table, and so do the item workers: the table is
// the one place where an item's location is written.

#include "core/addon/membankio.h"

#include <QString>
#include <QVector>

// How an item's stored bytes are shown.
enum class BankFormat {
    Plain,      // the unsigned number
    Tenths,     // tenths: 2305 -> "230.5"
    Hundredths, // hundredths: 95 -> "0.95"
    Minus60,    // a temperature stored with an offset of 60
    Energy,     // a scale byte, then the value (energy reporting)
    Text,       // a right-aligned ASCII block
};

// How an entered value is taken before it is written.
enum class EntryRule {
    None,           // read-only
    Decimal,        // a decimal number, written with the item's width
    Byte,           // a decimal number from 0 to 255, with an advised range
    LowByte,        // a decimal number whose low eight bits are written
    OffsetByte,     // a decimal number plus 60, refused above a byte
    Text,           // ASCII text, cut to the block
};

// Progress, failure and success texts of one operation; null where the
// window shows none. Untranslated: pass them through BankItems::text().
struct BankTexts
{
    const char *progress;
    const char *failure;
    const char *success;
};

// One memory-bank item.
struct BankItem
{
    const char *key; // the report's name
    int bank;
    int location;
    int width; // bytes; an energy value counts its scale byte
    BankFormat format;
    const char *unit; // of the shown value; empty when it has none
    BankTexts read;
    BankTexts write; // all null for a read-only item
    EntryRule entry;
    const char *refusal;     // an entry that is not a decimal number (or not ASCII text)
    bool refusalInBox;       // the refusal is also shown in a "Tip" box
    const char *outOfRange;  // an entry that does not fit; nothing is written
    const char *advice;      // a notice that does not stop the write (range, cut text)
    int adviseLow;
    int adviseHigh;
    int pauseMs;   // before every access (the paced identity numbers)
    bool lowFirst; // written least significant byte first

    bool writable() const { return entry != EntryRule::None; }
};

namespace BankItems {

// Every item, grouped by bank in the order 0, 1, 202, 203, 205, 206, 207 and
// by location within a bank.
const QVector<BankItem> &all();
// The items of one bank, in location order.
QVector<BankItem> ofBank(int bank);
// The item of a bank by its key; null when there is none.
const BankItem *find(int bank, const char *key);
// The item of a bank by its key, for code that names an item of the table;
// a key the table lacks is a programming error and stops the program.
const BankItem &item(int bank, const char *key);
// Where a number item lives, with its pacing and byte order: the place its
// read and write workers use.
MemBankIO::BankNumber number(int bank, const char *key);
// The block of a text item.
MemBankIO::TextBlock textBlock(const BankItem &item);
MemBankIO::TextBlock textBlock(int bank, const char *key);

// A catalogue text in the program's language.
QString text(const char *source);
// Told when an entered number does not fit in 64 bits.
extern const char *const TooLarge;
// Told when a text read held bytes above 127, which were left out.
extern const char *const DroppedNonAscii;

} // namespace BankItems
