/*
 * Writes a percentage only when it changes; the last value kept also tells finish() whether a bar
 * was drawn.
 */
#include "cli/progressreport.h"

#include "cli/clioutput.h"

namespace {
constexpr int BarWidth = 40;
}

ProgressReport::ProgressReport(CliOutput &output)
    : m_out(output), m_terminal(output.outIsTerminal())
{
}

void ProgressReport::show(int percent)
{
    if (percent == m_last)
        return;
    m_last = percent;
    if (!m_terminal) {
        m_out.out() << "progress " << percent << "%\n";
        return;
    }
    // The clamp keeps both string lengths from going negative; 33 percent gives 40 * 33 / 100 = 13
    // marks.
    const int filled = BarWidth * qBound(0, percent, 100) / 100;
    m_out.out() << "\r[" << QString(filled, QLatin1Char('#'))
                << QString(BarWidth - filled, QLatin1Char(' ')) << "] " << percent << " %";
}

void ProgressReport::finish()
{
    if (m_terminal && m_last >= 0)
        m_out.out() << '\n';
}
