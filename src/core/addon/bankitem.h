#pragma once
// One memory-bank item of the add-on window and of the command-line report:
// where it lives, how it is shown, how an entry is taken, the texts of its
// reads and writes, its label and the window's widgets it binds to. The rows
// themselves are in core/addon/bankitemtable.h.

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

// The add-on window's widgets of an item, by their object names in its form;
// all null for an item no bank page shows.
struct BankWidgets
{
    const char *field;       // a QLineEdit, or a QTextEdit for a text item
    const char *readButton;
    const char *writeButton; // null for a read-only item
    bool holdButtons;        // both buttons are disabled while an operation of the item runs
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
    const char *label; // the name the report gives the item; translated in the report's context
    BankWidgets widgets;

    constexpr bool writable() const { return entry != EntryRule::None; }
    // A single byte is read and written in the window's thread; a longer
    // item by a worker thread.
    constexpr bool byWorker() const { return width > 1; }
    // Read and written as a run of bytes (a text block, or an energy value
    // with its scale byte) rather than as one number.
    constexpr bool asBytes() const
    {
        return format == BankFormat::Text || format == BankFormat::Energy;
    }
};
