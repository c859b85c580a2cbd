#pragma once
// Download progress on stdout: a bar redrawn in place on a terminal, one
// plain line per change otherwise (logs and pipes).

#include <QTextStream>

class ProgressReport
{
public:
    explicit ProgressReport(bool terminal);
    // Whether stdout is a terminal (bars and colour) or a log or pipe.
    static bool stdoutIsTerminal();
    void show(int percent);
    // Ends the bar's line on a terminal.
    void finish();

private:
    QTextStream m_out;
    bool m_terminal;
    int m_last = -1;
};
