#pragma once
// Memory bank 1, the luminaire information bank: where each item lives, and
// the right-aligned text blocks of the colour and the identification string.

#include "addon/membankio.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace LuminaireBank {

constexpr int Bank = 1;
constexpr int PauseMs = 100;

using MemBankIO::BankNumber;
// The two identity numbers go out least significant byte first, paced.
constexpr BankNumber Gtin{Bank, 3, 6, PauseMs, true};
constexpr BankNumber Identification{Bank, 9, 8, PauseMs, true};
constexpr BankNumber ContentFormatId{Bank, 17, 2};
constexpr BankNumber InputPower{Bank, 21, 2};
constexpr BankNumber MinDimPower{Bank, 23, 2};
constexpr BankNumber MinAcMains{Bank, 25, 2};
constexpr BankNumber MaxAcMains{Bank, 27, 2};
constexpr BankNumber LightOutput{Bank, 29, 3};
constexpr BankNumber Cct{Bank, 33, 2};

// Single bytes, read and written in the window's thread.
constexpr int YearLocation = 19;
constexpr int WeekLocation = 20;
constexpr int CriLocation = 32;
constexpr int DistributionTypeLocation = 35;

struct TextBlock
{
    int first;
    int size;
};
constexpr TextBlock Colour{36, 24};
constexpr TextBlock IdString{60, 60};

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
