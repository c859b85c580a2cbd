#pragma once
// Memory bank 1, the luminaire information bank: the right-aligned text
// blocks of the colour and the identification string. Where each item lives
// is the item table's (addon/bankitems.h).

#include "core/addon/bankitems.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace LuminaireBank {

constexpr int Bank = 1;

using MemBankIO::TextBlock;
// The colour's block, as the item table has it.
inline constexpr TextBlock Colour =
    BankItems::textBlock(BankItems::Table[BankItems::index(Bank, "luminaireColour")]);

// A text that fits: at most block.size characters, every one ASCII (1 to 127).
enum class TextFit { Fits, TooLong, NotAscii };
// Judges the characters that would be written: the first block.size of them.
TextFit checkText(const QString &text, const TextBlock &block);
// The block's bytes: zero bytes first, then the codes of the text's first
// block.size characters. Only for a text whose kept part is ASCII.
QByteArray encodeText(const QString &text, const TextBlock &block);

struct DecodedText
{
    QString text;
    bool droppedNonAscii = false; // a byte of 128 or more was left out
};
// Keeps every byte from 1 to 127 as one character; the zero bytes are the
// block's padding and are skipped.
DecodedText decodeText(const QVector<int> &bytes);

} // namespace LuminaireBank
