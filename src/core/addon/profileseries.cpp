/*
 * Turns the step values of the two profiles into chart points. Lists of unequal length are cut to
 * the shorter one, and the dimming staircase puts two points at the same x wherever the level
 * changes.
 */
#include "core/addon/profileseries.h"

#include "core/addon/stdbank.h"

namespace ProfileSeries {

QVector<QPointF> cloPoints(const QList<int> &hours, const QList<int> &percents)
{
    QVector<QPointF> points;
    const int n = qMin(hours.size(), percents.size());
    for (int k = 0; k < n; ++k)
        points.append(QPointF(hours[k], percents[k]));
    return points;
}

QVector<QPointF> stdPoints(int modeIndex, const QList<QTime> &times, const QList<int> &levels)
{
    QVector<QPointF> points;
    const int n = qMin(times.size(), levels.size());
    // Without this return, levels[n - 1] below would read before the list.
    if (n == 0)
        return points;
    const auto minutes = [](const QTime &t) { return t.hour() * 60 + t.minute(); };

    if (modeIndex == StdBank::MidnightCentricIndex) {
        const int startMinutes = minutes(StdBank::baseTime(modeIndex));
        const qreal last = levels[n - 1];
        points.append(QPointF(0, last));
        for (int k = 0; k < n; ++k) {
            // Adding a day keeps the remainder non-negative: 1:00 gives 60 - 720 + 1440 = 780,
            // while 16:00 gives 1680, which wraps to 240.
            const int at = (minutes(times[k]) - startMinutes + DayMinutes) % DayMinutes;
            points.append(QPointF(at, k == 0 ? last : levels[k - 1]));
            points.append(QPointF(at, levels[k]));
        }
        points.append(QPointF(DayMinutes, last));
        return points;
    }

    int end = 0;
    points.append(QPointF(0, levels[0]));
    for (int k = 0; k < n; ++k) {
        // Durations add up, so 2:00 followed by 5:00 puts the steps' ends at 120 and 420.
        end += minutes(times[k]);
        points.append(QPointF(end, levels[k]));
        if (k + 1 < n)
            points.append(QPointF(end, levels[k + 1]));
    }
    points.append(QPointF(DayMinutes, levels[n - 1]));
    return points;
}

} // namespace ProfileSeries
