#pragma once
// Download progress on stdout: a bar redrawn in place on a terminal, one
// plain line per change otherwise (logs and pipes).

class CliOutput;

class ProgressReport
{
public:
    explicit ProgressReport(CliOutput &output);
    void show(int percent);
    // Ends the bar's line on a terminal.
    void finish();

private:
    CliOutput &m_out;
    bool m_terminal;
    int m_last = -1;
};
