#pragma once
// Which lines of the communication log a technician asked to see: a text or a
// run of bytes to look for, and the directions of the lines.

#include "core/link/linkframe.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QStringMatcher>
#include <QVector>

// One line of the communication log with what the filter looks at besides its
// text: the record's kind and its bytes in full (the line cuts long runs).
struct LogLine
{
    QString text;
    QByteArray bytes;
    LinkFrame::Kind kind = LinkFrame::Sent;

    static LogLine of(const LinkFrame &frame);
};

// A line passes when its direction is one of those chosen and, for a
// pattern, the line holds the pattern's text (case aside) or the record's
// bytes hold the bytes the pattern spells in hex. The directions follow the
// log's direction column: TX, RX (late replies too) and "--", which marks a
// reply that did not come, a lost tool and an operation that sent nothing.
class FrameFilter
{
public:
    enum Direction {
        Sent = 0x1,
        Received = 0x2,
        Unanswered = 0x4,
    };
    Q_DECLARE_FLAGS(Directions, Direction)
    static constexpr Directions AllDirections = Directions(Sent | Received | Unanswered);

    FrameFilter() = default;
    FrameFilter(const QString &pattern, Directions directions);

    static Direction directionOf(LinkFrame::Kind kind);
    // The bytes a pattern spells in hex: pairs of hex digits, written
    // together or apart, each token perhaps with 0x ("a3 04", "A304",
    // "0xA3, 0x4"); a token of one digit is one byte. Empty when the pattern
    // is not hex.
    static QByteArray hexBytes(const QString &pattern);

    // True when every line passes.
    bool passesAll() const;
    bool matches(const LogLine &line) const;
    // The texts of the lines that pass, oldest first.
    QStringList select(const QVector<LogLine> &lines) const;
    // How many of the first `count` lines pass.
    int count(const QVector<LogLine> &lines, int count) const;

    const QString &pattern() const { return m_pattern; }
    Directions directions() const { return m_directions; }
    bool operator==(const FrameFilter &other) const
    {
        return m_pattern == other.m_pattern && m_directions == other.m_directions;
    }
    bool operator!=(const FrameFilter &other) const { return !(*this == other); }

private:
    QString m_pattern;
    QStringMatcher m_matcher;
    QByteArray m_bytes;
    Directions m_directions = AllDirections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FrameFilter::Directions)
