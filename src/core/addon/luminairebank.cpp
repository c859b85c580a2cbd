#include "core/addon/luminairebank.h"

namespace LuminaireBank {

namespace {

constexpr int FirstNonAscii = 128;

bool isAscii(QChar c) { return c.unicode() != 0 && c.unicode() < FirstNonAscii; }

} // namespace

TextFit checkText(const QString &text, const TextBlock &block)
{
    // Characters past the block are cut anyway; only the kept ones matter.
    // A byte above 127 would be dropped again by every read, and a code above
    // 255 does not fit a byte at all, so such text is refused, not altered.
    for (const QChar c : text.left(block.size))
        if (!isAscii(c))
            return TextFit::NotAscii;
    return text.size() > block.size ? TextFit::TooLong : TextFit::Fits;
}

QByteArray encodeText(const QString &text, const TextBlock &block)
{
    const QString kept = text.left(block.size);
    QByteArray bytes(block.size - kept.size(), '\0');
    for (const QChar c : kept)
        bytes.append(char(c.unicode()));
    return bytes;
}

DecodedText decodeText(const QVector<int> &bytes)
{
    DecodedText decoded;
    for (const int byte : bytes) {
        if (byte >= FirstNonAscii)
            decoded.droppedNonAscii = true;
        else if (byte != 0)
            decoded.text.append(QChar(byte));
    }
    return decoded;
}

} // namespace LuminaireBank
