#pragma once
// What each station of the production line is doing, one line per station.
// On a terminal the lines stay in place and are redrawn in colour, large
// words first, so the operator reads them at a glance from a metre away, and
// a result rings the bell; otherwise (a log, a pipe) every change is one
// plain "station PORT: ..." line.

#include "production/stationtool.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTextStream>

class StatusBoard : public StationOutput
{
public:
    StatusBoard(bool terminal, const QStringList &stations);
    void show(int station, Tone tone, const QString &text) override;
    void note(const QString &text) override;

private:
    void redraw(int station);

    QMutex m_mutex;
    QTextStream m_out;
    bool m_terminal;
    QStringList m_names;
    QStringList m_lines;
    int m_below = 0; // lines written under the board since it was drawn
};
