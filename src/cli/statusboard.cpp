#include "cli/statusboard.h"

#include "cli/clioutput.h"

#include <QMutexLocker>

#include <cstdlib>

namespace {

// Full backgrounds with a foreground that stays readable in the common
// palettes: bold white on green, blue (a duplicate: a pass, but not the
// pass's green), red and magenta; black, not bold (bold black is grey in
// xterm), on bright yellow while the station works; plain bold while it
// waits.
const char *colour(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
        return "\x1b[1;97;42m";
    case StatusBoard::Tone::Duplicate:
        return "\x1b[1;97;44m";
    case StatusBoard::Tone::Fail:
        return "\x1b[1;97;41m";
    case StatusBoard::Tone::Working:
        return "\x1b[22;30;103m";
    case StatusBoard::Tone::Ended:
        return "\x1b[1;97;45m";
    case StatusBoard::Tone::Idle:
        break;
    }
    return "\x1b[1m";
}

// Without colours a result still stands out from a metre away as a block
// (reverse video, which swaps the terminal's own two colours); the rest is
// bold, as with colours.
const char *monochrome(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
    case StatusBoard::Tone::Duplicate:
    case StatusBoard::Tone::Fail:
    case StatusBoard::Tone::Ended:
        return "\x1b[1;7m";
    case StatusBoard::Tone::Working:
    case StatusBoard::Tone::Idle:
        break;
    }
    return "\x1b[1m";
}

const char *word(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
        return " PASS ";
    case StatusBoard::Tone::Duplicate:
        return " DUP  ";
    case StatusBoard::Tone::Fail:
        return " FAIL ";
    case StatusBoard::Tone::Working:
        return " BUSY ";
    case StatusBoard::Tone::Ended:
        return " STOP ";
    case StatusBoard::Tone::Idle:
        break;
    }
    return " WAIT ";
}

QString yield(int passed, int failed)
{
    const int all = passed + failed;
    return all == 0 ? QStringLiteral("-")
                    : QStringLiteral("%1%").arg(100.0 * passed / all, 0, 'f', 1);
}

// A station's text without the operator's hint that ends it (" - remove the
// driver").
QString withoutHint(const QString &text)
{
    const int hint = text.lastIndexOf(QLatin1String(" - "));
    return hint < 0 ? text : text.left(hint);
}

} // namespace

bool StatusBoard::coloursAllowed()
{
    // https://no-color.org: set and not empty.
    const char *noColour = std::getenv("NO_COLOR");
    return !(noColour && *noColour);
}

StatusBoard::StatusBoard(CliOutput &output, bool terminal, const QStringList &stations,
                         bool colours)
    : m_out(output), m_terminal(terminal), m_colours(colours), m_names(stations),
      m_passed(stations.size(), 0), m_duplicates(stations.size(), 0),
      m_failed(stations.size(), 0),
      m_tones(stations.size(), Tone::Idle), m_texts(stations.size()),
      m_rung(stations.size(), false)
{
    for (const QString &name : m_names)
        m_nameWidth = qMax(m_nameWidth, name.size());
}

QString StatusBoard::countsText(int passed, int duplicates, int failed) const
{
    return QStringLiteral("%1 pass %2 dup %3 fail %4")
        .arg(passed, 4)
        .arg(duplicates, 3)
        .arg(failed, 4)
        .arg(yield(passed, failed), 6);
}

QString StatusBoard::totalLine() const
{
    int passed = 0, duplicates = 0, failed = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        passed += m_passed.at(i);
        duplicates += m_duplicates.at(i);
        failed += m_failed.at(i);
    }
    return QStringLiteral("\x1b[1m TOTAL \x1b[0m%1  %2")
        .arg(QString(m_nameWidth, QLatin1Char(' ')), countsText(passed, duplicates, failed));
}

QString StatusBoard::stationLine(int station) const
{
    // The badge takes 7 columns, the name, the counts and two blanks follow;
    // the text takes the rest short of the last column, so no line of the
    // board ever wraps. A longer text is cut here and written out in full as
    // a note.
    const QString head = m_names.at(station).leftJustified(m_nameWidth) + QStringLiteral("  ")
                         + countsText(m_passed.at(station), m_duplicates.at(station),
                                      m_failed.at(station))
                         + QStringLiteral("  ");
    const QString &text = m_texts.at(station);
    const int room = m_out.columns() - 8 - head.size();
    const QString shown =
        text.size() > room ? text.left(qMax(0, room - 1)) + QChar(0x2026) : text;
    const Tone tone = m_tones.at(station);
    return QString::fromLatin1(m_colours ? colour(tone) : monochrome(tone))
           + QString::fromLatin1(word(tone))
           + QStringLiteral("\x1b[0m ") + head + shown;
}

void StatusBoard::show(int station, Tone tone, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_terminal) {
        m_out.out() << "station " << m_names.at(station) << ": " << text << '\n';
        return;
    }
    // A result keeps its text while the hint after it changes ("remove the
    // driver", then "put the next driver on"): written out once.
    const bool changed =
        tone != m_tones.at(station) || withoutHint(text) != withoutHint(m_texts.at(station));
    m_tones[station] = tone;
    m_texts[station] = text;
    const QString head = m_names.at(station).leftJustified(m_nameWidth) + QStringLiteral("  ")
                         + countsText(m_passed.at(station), m_duplicates.at(station),
                                      m_failed.at(station))
                         + QStringLiteral("  ");
    const bool cut = text.size() > m_out.columns() - 8 - head.size();
    QString written =
        repaint(cut && changed ? m_names.at(station) + QStringLiteral(": ") + text : QString());
    const bool result = tone == Tone::Pass || tone == Tone::Duplicate || tone == Tone::Fail;
    if (result && !m_rung[station]) {
        written += QLatin1Char('\a');
        m_rung[station] = true;
    } else if (!result) {
        m_rung[station] = false;
    }
    m_out.writeOut(written);
}

void StatusBoard::counts(int station, int passed, int duplicates, int failed)
{
    QMutexLocker lock(&m_mutex);
    m_passed[station] = passed;
    m_duplicates[station] = duplicates;
    m_failed[station] = failed;
    if (!m_terminal) {
        m_out.out() << "station " << m_names.at(station) << ": "
                    << QStringLiteral("%1 passed%2, %3 failed, yield %4")
                           .arg(passed)
                           .arg(duplicates > 0
                                    ? QStringLiteral(" (%1 duplicate)").arg(duplicates)
                                    : QString())
                           .arg(failed)
                           .arg(yield(passed, failed))
                    << '\n';
        return;
    }
    m_out.writeOut(repaint());
}

void StatusBoard::note(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_out.writeOut(m_terminal ? repaint(text) : text + QLatin1Char('\n'));
}

QString StatusBoard::repaint(const QString &notes)
{
    // The cursor rests on the line under the board: up to its first line,
    // clear from there down, write the notes (the terminal wraps and scrolls
    // them as it does any text), then the board again under them. The board
    // stays at the foot of what was written, however many notes came.
    const int rows = m_names.size() + 1 + (m_databaseLine.isEmpty() ? 0 : 1);
    QString written;
    if (m_drawnRows == 0) {
        // Room for one line per station and the total, made when the board
        // first shows something: what the run said on stderr before it
        // (the files it records to, a refusal) stays above it.
        written = QString(rows, QLatin1Char('\n'));
        m_drawnRows = rows;
    }
    written += QStringLiteral("\x1b[%1A\r\x1b[J").arg(m_drawnRows);
    m_drawnRows = rows;
    if (!notes.isEmpty())
        written += notes + QLatin1Char('\n');
    for (int i = 0; i < m_names.size(); ++i)
        written += stationLine(i) + QLatin1Char('\n');
    written += totalLine() + QLatin1Char('\n');
    // Bold yellow: the line goes on, but its records are not in the plant.
    if (!m_databaseLine.isEmpty())
        written += QStringLiteral("\x1b[1;33m") + m_databaseLine.left(m_out.columns() - 1)
                   + QStringLiteral("\x1b[0m\n");
    return written;
}

void StatusBoard::databaseLine(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (text == m_databaseLine)
        return;
    m_databaseLine = text;
    if (!m_terminal) {
        if (!text.isEmpty())
            m_out.out() << text << '\n';
        return;
    }
    m_out.writeOut(repaint());
}
