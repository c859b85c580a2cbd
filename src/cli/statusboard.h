#pragma once
// What each station of the production line is doing, one line per station.
// On a terminal the lines stay at the foot of the screen and are redrawn in
// colour, large words first, so the operator reads them at a glance from a
// metre away, with each station's running counts and a total line below them,
// and a result rings the bell; notes (the whole text of a line that was cut,
// the summary) scroll above the board, wrapped as the terminal wraps them.
// Without colours (NO_COLOR) the board is the same, its badges told apart by
// their words. Without a terminal (a log, a pipe) every change is one plain
// "station NAME: ..." line.

#include "production/stationtool.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

class CliOutput;

class StatusBoard : public StationOutput
{
public:
    // `terminal`: the output's stdout is a terminal that takes cursor moves;
    // its columns come from the output. `colours`: the badges may be drawn
    // in colour.
    StatusBoard(CliOutput &output, bool terminal, const QStringList &stations,
                bool colours = true);
    void show(int station, Tone tone, const QString &text) override;
    void note(const QString &text) override;
    void counts(int station, int passed, int duplicates, int failed) override;
    bool holdsLines() const override { return m_terminal; }
    // A line of its own under the total while the line's records wait for
    // the plant's database.
    void databaseLine(const QString &text) override;

    // Whether the board may draw in colour: no NO_COLOR set.
    static bool coloursAllowed();

private:
    // The escapes that write `notes` (if any) where the board stood, and the
    // board under them.
    QString repaint(const QString &notes = QString());
    QString stationLine(int station) const;
    QString countsText(int passed, int duplicates, int failed) const;
    QString totalLine() const;

    QMutex m_mutex;
    CliOutput &m_out;
    bool m_terminal;
    bool m_colours;
    QStringList m_names;
    QVector<int> m_passed, m_duplicates, m_failed;
    QVector<Tone> m_tones;
    QVector<QString> m_texts;
    QVector<bool> m_rung; // the bell has rung for the result on the line
    int m_nameWidth = 0;
    int m_drawnRows = 0; // the board's lines on the terminal
    QString m_databaseLine;
};
