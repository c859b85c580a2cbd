#include "statusboard.h"

#include <QMutexLocker>

#include <cstdio>
#ifndef Q_OS_WIN
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// Bold on a full background: green for a pass, red for a failure, yellow
// while the station works, plain while it waits.
const char *colour(StatusBoard::Tone tone)
{
    switch (tone) {
    case StatusBoard::Tone::Pass:
        return "\x1b[1;97;42m";
    case StatusBoard::Tone::Fail:
        return "\x1b[1;97;41m";
    case StatusBoard::Tone::Working:
        return "\x1b[1;30;43m";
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

// Columns of the terminal on stdout; a line that wrapped would throw the
// cursor arithmetic of the redraw off.
int terminalWidth()
{
#ifndef Q_OS_WIN
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
#endif
    return 80;
}

} // namespace

StatusBoard::StatusBoard(bool terminal, const QStringList &stations)
    : m_out(stdout), m_terminal(terminal), m_names(stations)
{
    for (int i = 0; i < m_names.size(); ++i)
        m_lines.append(QString());
    if (m_terminal) {
        for (int i = 0; i < m_names.size(); ++i)
            m_out << '\n';
        m_out.flush();
    }
}

void StatusBoard::show(int station, Tone tone, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_terminal) {
        m_out << "station " << m_names.at(station) << ": " << text << '\n';
        m_out.flush();
        return;
    }
    // The badge takes 7 columns, the name and two blanks follow.
    const QString plain = m_names.at(station) + QStringLiteral("  ") + text;
    m_lines[station] = QString::fromLatin1(colour(tone)) + QString::fromLatin1(word(tone))
                       + QStringLiteral("\x1b[0m ") + plain.left(terminalWidth() - 8);
    redraw(station);
    if (tone == Tone::Pass || tone == Tone::Fail)
        m_out << '\a';
    m_out.flush();
}

void StatusBoard::note(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_out << text << '\n';
    m_out.flush();
    // The board stays where it is; the notes pile up below it.
    m_below += text.count(QLatin1Char('\n')) + 1;
}

void StatusBoard::redraw(int station)
{
    // The cursor rests below the board and its notes: up to the station's
    // line, clear it, write it, and back down.
    const int up = m_names.size() - station + m_below;
    m_out << "\x1b[" << up << "A\r\x1b[2K" << m_lines.at(station) << "\x1b[" << up << "B\r";
}
