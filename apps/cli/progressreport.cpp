/*
 * Prints a percentage to stdout when it changes, redrawing one line on a terminal and adding lines
 * elsewhere.
 */
#include "progressreport.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int BarWidth = 40;
}

ProgressReport::ProgressReport(bool terminal) : m_out(stdout), m_terminal(terminal)
{
}

void ProgressReport::show(int percent)
{
    if (percent == m_last)
        return;
    m_last = percent;
    if (!m_terminal) {
        m_out << "progress " << percent << "%\n";
        m_out.flush();
        return;
    }
    // Only the bar is clamped, keeping both fill lengths non-negative: 50 fills 20 cells, 99 fills
    // 39.
    const int filled = BarWidth * qBound(0, percent, 100) / 100;
    m_out << "\r[" << QString(filled, QLatin1Char('#'))
          << QString(BarWidth - filled, QLatin1Char(' ')) << "] " << percent << " %";
    m_out.flush();
}

void ProgressReport::finish()
{
    // Nothing shown yet means no line to end.
    if (m_terminal && m_last >= 0) {
        m_out << '\n';
        m_out.flush();
    }
}

bool ProgressReport::stdoutIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}
