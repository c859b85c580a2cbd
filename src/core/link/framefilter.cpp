/*
 * Decides which communication log lines are shown. LogLine::of pairs a record's decoded text with
 * its uncut bytes, and matches() tests the direction, then the bytes, then the text, so a hex
 * pattern also finds bytes the text leaves out.
 */
#include "core/link/framefilter.h"

#include "core/link/framedecoder.h"

#include <QRegularExpression>
#include <QStringList>

LogLine LogLine::of(const LinkFrame &frame)
{
    return {FrameDecoder::line(frame), frame.bytes, frame.kind};
}

// Bytes and matcher both derive from the pattern, so operator== need not compare them.
FrameFilter::FrameFilter(const QString &pattern, Directions directions)
    : m_pattern(pattern), m_bytes(hexBytes(pattern)), m_directions(directions)
{
    m_matcher.setPattern(pattern);
    m_matcher.setCaseSensitivity(Qt::CaseInsensitive);
}

FrameFilter::Direction FrameFilter::directionOf(LinkFrame::Kind kind)
{
    switch (kind) {
    case LinkFrame::Sent:
        return Sent;
    case LinkFrame::Reply:
    case LinkFrame::Late:
        return Received;
    case LinkFrame::NoReply:
    case LinkFrame::Lost:
    case LinkFrame::NotSent:
        return Unanswered;
    }
    // A Note has no case above and counts as Unanswered.
    return Unanswered;
}

QByteArray FrameFilter::hexBytes(const QString &pattern)
{
    static const QRegularExpression apart(QStringLiteral("[\\s,]+"));
    static const QRegularExpression token(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]+)$"));
    QByteArray bytes;
    for (const QString &part : pattern.split(apart, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = token.match(part);
        // One token that is not hex empties the whole result, leaving a text search only.
        if (!m.hasMatch())
            return QByteArray();
        QString digits = m.captured(1);
        if (digits.size() == 1)
            digits.prepend(QLatin1Char('0'));
        // "0x4" was padded to 04 above, but "A30" has no clear byte split and makes the pattern
        // plain text.
        if (digits.size() % 2 != 0)
            return QByteArray();
        bytes += QByteArray::fromHex(digits.toLatin1());
    }
    return bytes;
}

bool FrameFilter::passesAll() const
{
    return m_pattern.isEmpty() && m_directions == AllDirections;
}

bool FrameFilter::matches(const LogLine &line) const
{
    if (!m_directions.testFlag(directionOf(line.kind)))
        return false;
    if (m_pattern.isEmpty())
        return true;
    // An empty byte array is contained in every other, so without the first test a plain-text
    // pattern would match every line.
    if (!m_bytes.isEmpty() && line.bytes.contains(m_bytes))
        return true;
    return m_matcher.indexIn(line.text) >= 0;
}

QStringList FrameFilter::select(const QVector<LogLine> &lines) const
{
    QStringList out;
    out.reserve(lines.size());
    for (const LogLine &line : lines) {
        if (matches(line))
            out.append(line.text);
    }
    return out;
}

int FrameFilter::count(const QVector<LogLine> &lines, int count) const
{
    int passing = 0;
    // A count beyond the list stops at its end; a negative one gives 0.
    for (int i = 0; i < qMin(count, lines.size()); ++i)
        passing += matches(lines.at(i)) ? 1 : 0;
    return passing;
}
