#pragma once
// The points of the two profile charts, computed from the values the pages show.

#include <QList>
#include <QPointF>
#include <QTime>
#include <QVector>

namespace ProfileSeries {

constexpr int DayMinutes = 24 * 60;

// Constant lumen output: (thousands of hours, percent) for each step in
// step order.
QVector<QPointF> cloPoints(const QList<int> &hours, const QList<int> &percents);

// Smart timer dim as a staircase; x counts minutes from the start of the
// chart's day (StdBank::baseTime of the mode), y is the level in percent.
// Midnight centric mode reads the times as clock times on its 12:00 to 12:00
// day, level k holding from time k to time k + 1 and level 5 wrapping round
// to time 1. The other modes read them as durations that follow each other
// from 00:00, level 5 lasting to the end of the day. Points past the day are
// kept; the chart's axis leaves them out of sight.
QVector<QPointF> stdPoints(int modeIndex, const QList<QTime> &times, const QList<int> &levels);

} // namespace ProfileSeries
