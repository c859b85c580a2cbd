#pragma once
// The memory-bank items of the add-on window and of the command-line report,
// one row per item (core/addon/bankitemtable.h), and the ways to look one up.
// The window's pages, `nelo-cli read --all`, the report and the generic item
// workers all read the table: a row is the one place where an item is written.

#include "core/addon/bankitemtable.h"
#include "core/addon/membankio.h"

#include <QString>
#include <QVector>

#include <string_view>

namespace BankItems {

constexpr int TableSize = int(sizeof(Table) / sizeof(Table[0]));

namespace Detail {
// Not constexpr: naming an item the table lacks stops the build.
inline int noSuchItem() { return -1; }
} // namespace Detail

// The row number of item (bank, key). Use it where a constant is needed (a
// template argument, a constexpr variable), so that a key the table lacks
// fails the build instead of the program.
constexpr int index(int bank, const char *key)
{
    for (int i = 0; i < TableSize; ++i) {
        if (Table[i].bank == bank && std::string_view(Table[i].key) == key)
            return i;
    }
    return Detail::noSuchItem();
}

// The items of one bank, in location order.
QVector<BankItem> ofBank(int bank);

// Where a number item lives, with its pacing and byte order: the place its
// read and write workers use.
constexpr MemBankIO::BankNumber number(const BankItem &item)
{
    return {item.bank, item.location, item.width, item.pauseMs, item.lowFirst};
}
// The block of a text item.
constexpr MemBankIO::TextBlock textBlock(const BankItem &item)
{
    return {item.location, item.width};
}

// A catalogue text in the program's language.
QString text(const char *source);
// Told when an entered number does not fit in 64 bits.
extern const char *const TooLarge;
// Told when a text read held bytes above 127, which were left out.
extern const char *const DroppedNonAscii;

} // namespace BankItems
