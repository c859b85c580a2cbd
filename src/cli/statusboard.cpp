#include "cli/statusboard.h"

#include "cli/clioutput.h"

#include <QMutexLocker>

#include <cstdlib>

namespace {

// Full backgrounds with a foreground that stays readable in the common
// palettes: bold white on green, red and magenta; black, not bold (bold
// black is grey in xterm), on bright yellow while the station works; plain
// bold while it waits.
const char *colour(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
        return "\x1b[1;97;42m";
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

const char *word(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
        return " PASS ";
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

} // namespace

bool StatusBoard::colourTerminal(bool stdoutIsTerminal)
{
    // https://no-color.org: set and not empty.
    const char *noColour = std::getenv("NO_COLOR");
    return stdoutIsTerminal && !(noColour && *noColour);
}

StatusBoard::StatusBoard(CliOutput &output, bool terminal, const QStringList &stations)
    : m_out(output), m_terminal(terminal), m_names(stations),
      m_passed(stations.size(), 0), m_failed(stations.size(), 0),
      m_tones(stations.size(), Tone::Idle), m_texts(stations.size()),
      m_rung(stations.size(), false)
{
    for (const QString &name : m_names) {
        m_lines.append(QString());
        m_nameWidth = qMax(m_nameWidth, name.size());
    }
    if (m_terminal) {
        // One line per station and the total.
        m_out.writeOut(QString(m_names.size() + 1, QLatin1Char('\n'))
                       + redraw(m_names.size(), totalLine()));
    }
}

QString StatusBoard::countsText(int passed, int failed) const
{
    return QStringLiteral("%1 passed %2 failed %3")
        .arg(passed, 4)
        .arg(failed, 4)
        .arg(yield(passed, failed), 6);
}

QString StatusBoard::totalLine() const
{
    int passed = 0, failed = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        passed += m_passed.at(i);
        failed += m_failed.at(i);
    }
    return QStringLiteral("\x1b[1m TOTAL \x1b[0m %1  %2")
        .arg(QString(m_nameWidth, QLatin1Char(' ')), countsText(passed, failed));
}

void StatusBoard::show(int station, Tone tone, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_terminal) {
        m_out.out() << "station " << m_names.at(station) << ": " << text << '\n';
        return;
    }
    // The badge takes 7 columns, the name, the counts and two blanks follow;
    // the text takes the rest, and a longer text is written out in full
    // below the board.
    const QString head = m_names.at(station).leftJustified(m_nameWidth) + QStringLiteral("  ")
                         + countsText(m_passed.at(station), m_failed.at(station))
                         + QStringLiteral("  ");
    const int width = m_out.columns();
    const int room = width - 8 - head.size();
    const bool cut = text.size() > room;
    const QString shown = cut ? text.left(qMax(0, room - 1)) + QChar(0x2026) : text;
    const bool changed = tone != m_tones.at(station) || text != m_texts.at(station);
    m_tones[station] = tone;
    m_texts[station] = text;
    m_lines[station] = QString::fromLatin1(colour(tone)) + QString::fromLatin1(word(tone))
                       + QStringLiteral("\x1b[0m ") + head + shown;
    QString written = redraw(station, m_lines.at(station));
    if (cut && changed) {
        const QString full = m_names.at(station) + QStringLiteral(": ") + text;
        written += full + QLatin1Char('\n');
        // The wrapped note takes as many rows as the terminal folds it into.
        m_below += (full.size() + width - 1) / width;
    }
    if ((tone == Tone::Pass || tone == Tone::Fail) && !m_rung[station]) {
        written += QLatin1Char('\a');
        m_rung[station] = true;
    } else if (tone != Tone::Pass && tone != Tone::Fail) {
        m_rung[station] = false;
    }
    m_out.writeOut(written);
}

void StatusBoard::counts(int station, int passed, int failed)
{
    QMutexLocker lock(&m_mutex);
    m_passed[station] = passed;
    m_failed[station] = failed;
    if (!m_terminal) {
        m_out.out() << "station " << m_names.at(station) << ": "
                    << QStringLiteral("%1 passed, %2 failed, yield %3")
                           .arg(passed)
                           .arg(failed)
                           .arg(yield(passed, failed))
                    << '\n';
        return;
    }
    m_out.writeOut(redraw(m_names.size(), totalLine()));
    lock.unlock();
    // The station's line with its new counts.
    show(station, m_tones.at(station), m_texts.at(station));
}

void StatusBoard::note(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_out.out() << text << '\n';
    // The board stays where it is; the notes pile up below it.
    if (m_terminal) {
        const int width = m_out.columns();
        for (const QString &line : text.split(QLatin1Char('\n')))
            m_below += qMax(1, (line.size() + width - 1) / width);
    }
}

QString StatusBoard::redraw(int line, const QString &text) const
{
    // The cursor rests below the board and its notes: up to the line, clear
    // it, write it, and back down.
    const int up = m_names.size() + 1 - line + m_below;
    return QStringLiteral("\x1b[%1A\r\x1b[2K").arg(up) + text
           + QStringLiteral("\x1b[%1B\r").arg(up);
}
