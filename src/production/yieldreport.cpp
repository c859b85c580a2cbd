// The yield report: one self-contained HTML page with its SVG charts, every
// name in it written through the markup writer, every time in the plant's
// local time (the zone of the computer that makes the report).

#include "production/recordexport.h"

#include "core/common/markup.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointF>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace RecordExport {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordExport", text);
}

QString num(double value)
{
    return Markup::num(value);
}

QString whole(qint64 value)
{
    return QString::number(value);
}

// A time that stands alone: local time with its offset.
QString localStamp(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Qt writes the offset in ISODate only for a time that carries one, so the local time is
    // converted to its own fixed offset: 14:30 in a zone two hours ahead reads 14:30:00+02:00, and
    // not a bare 14:30:00.
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString offsetText(int seconds)
{
    // The sign is taken from the seconds, as the hours alone can lose it: -1800 gives 30 minutes,
    // split into 0 and 30, and reads UTC-00:30; 19800 reads UTC+05:30.
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("UTC") + (seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString percent(qint64 part, qint64 whole)
{
    // Nothing to divide by: a dash tells an empty group from a real yield of 0.0 %. Otherwise 1 of
    // 3 reads 33.3 %.
    if (whole <= 0)
        return QStringLiteral("\u2013");
    return QString::number(100.0 * double(part) / double(whole), 'f', 1) + QStringLiteral(" %");
}

double share(qint64 part, qint64 whole)
{
    // The ratio of percent() as a number for drawing. An empty group gives 0 here, so a caller
    // that must tell it from a true zero looks at the count itself.
    return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

// Writes a translated sentence, its %1..%9 filled in one pass with the
// values (escaped, in <b> where `bold` says), so that nothing a value holds
// is ever read as a place to fill.
void fill(Markup &m, const QString &pattern, const QStringList &values,
          const QVector<bool> &bold = {})
{
    QString plain;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // One digit after the percent sign is read, so %12 is place 1 followed by a 2. The last
        // character, a non-digit, %0 and a number beyond the values all leave the sign as ordinary
        // text.
        const int n = i + 1 < pattern.size() ? pattern.at(i + 1).digitValue() : -1;
        if (c != QLatin1Char('%') || n < 1 || n > values.size()) {
            plain += c;
            continue;
        }
        m.text(plain);
        plain.clear();
        // QVector::value() gives false past the end, so a call without `bold`, or with a shorter
        // list, writes the remaining values plain.
        if (bold.value(n - 1))
            m.element("b", values.at(n - 1));
        else
            m.text(values.at(n - 1));
        ++i;
    }
    m.text(plain);
}

// A bucket: where it starts, in local time, and its key.
QDateTime bucketStart(const QDateTime &hour, Bucket bucket)
{
    // Converted first, since the date and hour that name a bucket are those of the plant's clock:
    // 23:30 UTC already belongs to the next day two hours east. Auto is treated as Day.
    const QDateTime local = hour.toLocalTime();
    const QDate day = local.date();
    switch (bucket) {
    case Bucket::Hour:
        return QDateTime(day, QTime(local.time().hour(), 0));
    case Bucket::Week:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Thursday goes back 1 - 4 = -3
        // days to its Monday. startOfDay() gives the first moment of the date, also where a clock
        // change skips midnight.
        return day.addDays(1 - day.dayOfWeek()).startOfDay();
    case Bucket::Month:
        return QDate(day.year(), day.month(), 1).startOfDay();
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return day.startOfDay();
}

QDateTime nextBucket(const QDateTime &start, Bucket bucket)
{
    // Each step has to land on a value bucketStart() can give, as bucketSlots() finds its counts
    // by equal start times. Days, weeks and months therefore go through the calendar date: a day
    // of 23 or 25 hours still ends where the next one starts.
    switch (bucket) {
    case Bucket::Hour:
        return start.addSecs(3600);
    case Bucket::Week:
        return start.date().addDays(7).startOfDay();
    case Bucket::Month:
        // The start is the first of a month, so addMonths() has no day 31 to shorten.
        return start.date().addMonths(1).startOfDay();
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return start.date().addDays(1).startOfDay();
}

QString bucketKey(const QDateTime &start, Bucket bucket)
{
    switch (bucket) {
    case Bucket::Hour:
        return start.toString(QStringLiteral("yyyy-MM-dd HH:00"));
    case Bucket::Week: {
        int year = 0;
        // ISO weeks belong to the year that holds their Thursday, so the year comes from
        // weekNumber() and not from the date: the week starting 2024-12-30 is 2025-W01.
        const int week = start.date().weekNumber(&year);
        return QString::number(year) + QStringLiteral("-W")
               + QStringLiteral("%1").arg(week, 2, 10, QLatin1Char('0'));
    }
    case Bucket::Month:
        return start.toString(QStringLiteral("yyyy-MM"));
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return start.toString(QStringLiteral("yyyy-MM-dd"));
}

QString bucketTitle(Bucket bucket)
{
    switch (bucket) {
    case Bucket::Hour:
        return tr("Hour");
    case Bucket::Week:
        return tr("Week");
    case Bucket::Month:
        return tr("Month");
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return tr("Day");
}

QString perBucketTitle(Bucket bucket)
{
    switch (bucket) {
    case Bucket::Hour:
        return tr("Yield per hour");
    case Bucket::Week:
        return tr("Yield per week");
    case Bucket::Month:
        return tr("Yield per month");
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return tr("Yield per day");
}

// A short label under the trend's bars.
QString axisLabel(const QString &key, Bucket bucket)
{
    switch (bucket) {
    case Bucket::Hour:
        // Cuts the label out of the text bucketKey() wrote, so both must change together:
        // 2024-05-06 14:00 gives 14:00.
        return key.mid(11, 5);
    case Bucket::Day:
    case Bucket::Week:
        // Drops the year: 2024-05-06 becomes 05-06 and 2024-W19 becomes W19.
        return key.mid(5);
    case Bucket::Month:
    case Bucket::Auto:
        break;
    }
    return key;
}

using Rows = QVector<QPair<QString, YieldCount>>;

void openSvg(Markup &m, const char *id, int width, int height)
{
    // Leaves the svg element open; the chart that calls this closes it on every way out. The
    // viewBox equals the size, so one unit in the charts is one pixel, and the namespace lets a
    // chart stand as a file of its own.
    m.open("svg", {{"xmlns", QStringLiteral("http://www.w3.org/2000/svg")},
                   {"id", QString::fromLatin1(id)},
                   {"width", whole(width)},
                   {"height", whole(height)},
                   {"viewBox", QStringLiteral("0 0 %1 %2").arg(width).arg(height)},
                   {"font-family", QStringLiteral("Arial, sans-serif")},
                   {"font-size", QStringLiteral("12")}})
        .line();
}

// A legend entry: a swatch (a box, or a line with its dash) and its text.
void legend(Markup &m, double x, double y, const char *colour, const char *dash,
            const QString &text, const char *width = "2")
{
    // `dash` chooses among three swatches: null draws a box, an empty text a solid line, and a
    // pattern such as 5,3 a dashed one. The line runs at y + 6, half the height of the 12-unit
    // box.
    if (dash) {
        Markup::Attributes line{{"x1", num(x)}, {"y1", num(y + 6)}, {"x2", num(x + 24)},
                                {"y2", num(y + 6)}, {"stroke", QString::fromLatin1(colour)},
                                {"stroke-width", QString::fromLatin1(width)}};
        if (*dash)
            line.append({"stroke-dasharray", QString::fromLatin1(dash)});
        m.empty("line", line);
        ChartAxis::label(m, x + 28, y + 10, text);
    } else {
        m.empty("rect", {{"x", num(x)}, {"y", num(y)}, {"width", QStringLiteral("12")},
                         {"height", QStringLiteral("12")}, {"fill", QString::fromLatin1(colour)}});
        ChartAxis::label(m, x + 16, y + 10, text);
    }
    m.line();
}

// A line through the points, broken where a bucket is empty; a point with
// no neighbour still shows as a dot.
void yieldLine(Markup &m, const char *cls, const char *colour, const char *dash,
               const char *width, const QVector<QPointF> &points, const QVector<bool> &present)
{
    // Builds the path's commands. With buckets present, present, empty, present it holds M, L and
    // M: the third bucket adds nothing, and the fourth starts afresh. `present` needs one entry
    // for each point.
    QString d;
    for (int i = 0; i < points.size(); ++i) {
        if (!present.at(i))
            continue;
        const bool joined = i > 0 && present.at(i - 1);
        d += (joined ? QStringLiteral("L") : QStringLiteral("M")) + num(points.at(i).x())
             + QLatin1Char(',') + num(points.at(i).y()) + QLatin1Char(' ');
        // A move without a line after it draws nothing, so a point with empty or no buckets on
        // both sides gets a circle of its own.
        const bool alone = !joined && (i + 1 >= points.size() || !present.at(i + 1));
        if (alone)
            m.empty("circle", {{"class", QString::fromLatin1(cls) + QStringLiteral("-point")},
                               {"cx", num(points.at(i).x())}, {"cy", num(points.at(i).y())},
                               {"r", QStringLiteral("3")}, {"fill", QString::fromLatin1(colour)}});
    }
    Markup::Attributes a{{"class", QString::fromLatin1(cls)}, {"d", d.trimmed()},
                         {"fill", QStringLiteral("none")}, {"stroke", QString::fromLatin1(colour)},
                         {"stroke-width", QString::fromLatin1(width)}};
    // `dash` must not be null here, unlike in legend(); a solid line passes an empty text.
    if (*dash)
        a.append({"stroke-dasharray", QString::fromLatin1(dash)});
    m.empty("path", a).line();
}

// Yield per bucket (final as a line, first pass dashed) over the drivers
// per bucket as bars; every bucket from the first to the last has its slot,
// an empty one a gap in the lines.
Markup trendChart(const Rows &slotRows, Bucket bucket)
{
    const int width = 900, height = 310, left = 50, right = 60, top = 44, bottom = 40;
    const int plotW = width - left - right, plotH = height - top - bottom;
    Markup m;
    openSvg(m, "trend", width, height);
    if (slotRows.isEmpty()) {
        ChartAxis::label(m, 0, 20, tr("No drivers."));
        return m.line().close("svg").line();
    }
    qint64 most = 0;
    double lowest = 100;
    for (const auto &b : slotRows) {
        most = std::max(most, b.second.drivers);
        // Empty buckets are left out; their share of 0 would pull the axis down to zero.
        if (b.second.drivers > 0)
            lowest = std::min(lowest, share(b.second.firstPass, b.second.drivers));
    }
    // The yield axis starts at the ten below the lowest yield, so a line
    // between 96 and 99 % is not flattened against the top.
    const double floorYield = std::min(90.0, std::floor(lowest / 10.0) * 10.0);
    // Turns a yield into a height on the page: with the floor at 90, 100 % lies at 44, 95 % at 157
    // and 90 % at 270. The cap of 90 on the floor keeps the divisor at 10 or more, also when each
    // yield is 100 %.
    const auto yOf = [&](double yield) {
        return top + plotH * (100.0 - yield) / (100.0 - floorYield);
    };
    // The last tick is the top of the drivers' scale, and the bars are measured against it, so it
    // has to be above zero and no lower than the fullest bucket.
    const QVector<qint64> ticks = ChartAxis::roundTicks(most, 6);
    const double driversTop = double(ticks.last());
    const double slotW = double(plotW) / slotRows.size();

    legend(m, left, 6, "#b0bec5", nullptr, tr("drivers"));
    legend(m, left + 90, 6, "#2e7d32", "", tr("final yield"), "2.5");
    legend(m, left + 220, 6, "#e65100", "5,3", tr("first-pass yield"));
    // The yield's grid and axis on the left, the drivers' round ticks on
    // the right.
    for (int i = 0; i <= 5; ++i) {
        // The floor is a multiple of ten, so the six lines fall on whole percentages: a floor of
        // 80 gives 80, 84, 88, 92, 96 and 100.
        const double yield = floorYield + (100.0 - floorYield) * i / 5.0;
        ChartAxis::gridY(m, left, left + plotW, yOf(yield), "#e0e0e0");
        ChartAxis::label(m, left - 6, yOf(yield) + 4,
                         QString::number(yield, 'f', yield == std::floor(yield) ? 0 : 1)
                             + QStringLiteral(" %"),
                         "end");
        m.line();
    }
    for (qint64 t : ticks) {
        const double y = top + plotH * (1.0 - double(t) / driversTop);
        ChartAxis::gridY(m, left + plotW, left + plotW + 4, y, "#555");
        ChartAxis::label(m, left + plotW + 6, y + 4, whole(t));
        m.line();
    }
    ChartAxis::label(m, left + plotW + 6, top - 14, tr("drivers"));
    m.line();
    // Thins the labels to at most 14: 50 slots give 50 / 14, rounded up to 4, so slots 0, 4, 8 and
    // on to 48 are named, 13 in all.
    const int labelEvery = std::max(1, int(std::ceil(slotRows.size() / 14.0)));
    QVector<QPointF> finals, firsts;
    QVector<bool> present;
    for (int i = 0; i < slotRows.size(); ++i) {
        const YieldCount &c = slotRows.at(i).second;
        const double x = left + slotW * i, cx = x + slotW / 2;
        if (c.drivers > 0) {
            const double h = plotH * double(c.drivers) / driversTop;
            m.open("rect", {{"class", QStringLiteral("drivers")}, {"x", num(x + slotW * 0.15)},
                            {"y", num(top + plotH - h)},
                            {"width", num(std::max(1.0, slotW * 0.7))}, {"height", num(h)},
                            {"fill", QStringLiteral("#b0bec5")}});
            // A title inside a shape is its tooltip in browsers. The four texts go in with one
            // arg() call, which does not look for places inside the values it has put in.
            m.element("title", tr("%1: %2 drivers, first pass %3, final %4")
                                   .arg(slotRows.at(i).first, whole(c.drivers),
                                        percent(c.firstPass, c.drivers),
                                        percent(c.finalPass, c.drivers)));
            m.close("rect").line();
        }
        // Empty slots are appended too, since yieldLine() matches points and `present` by index;
        // their points are not drawn.
        finals.append({cx, yOf(share(c.finalPass, c.drivers))});
        firsts.append({cx, yOf(share(c.firstPass, c.drivers))});
        present.append(c.drivers > 0);
        if (i % labelEvery == 0) {
            ChartAxis::label(m, cx, top + plotH + 16, axisLabel(slotRows.at(i).first, bucket),
                             "middle");
            m.line();
        }
    }
    yieldLine(m, "final", "#2e7d32", "", "2.5", finals, present);
    yieldLine(m, "first", "#e65100", "5,3", "2", firsts, present);
    ChartAxis::gridY(m, left, left + plotW, top + plotH, "#555");
    m.line();
    // The first and the last bucket named in full under the axis.
    ChartAxis::label(m, left, height - 4, slotRows.first().first);
    ChartAxis::label(m, left + plotW, height - 4, slotRows.last().first, "end");
    return m.line().close("svg").line();
}

// Failures by step as a Pareto chart: bars in descending order, the
// cumulative share as a line over them.
Markup failureSvg(const YieldTallies &tallies)
{
    QVector<QPair<QString, qint64>> steps = tallies.failuresByStep;
    for (auto &s : steps) {
        if (s.first.isEmpty())
            s.first = tr("(none)");
    }
    // Equal counts are ordered by name, so the same failures give the same chart. The empty step
    // has its replacement name by now and is placed by that.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const QPair<QString, qint64> &a, const QPair<QString, qint64> &b) {
                         return a.second != b.second ? a.second > b.second : a.first < b.first;
                     });
    qint64 all = 0;
    for (const auto &s : steps)
        all += s.second;
    const int width = 520, height = 280, left = 50, right = 50, top = 24, bottom = 44;
    const int plotW = width - left - right, plotH = height - top - bottom;
    Markup m;
    openSvg(m, "failures", width, height);
    if (steps.isEmpty()) {
        ChartAxis::label(m, 0, 20, tr("No failures."));
        return m.line().close("svg").line();
    }
    const qint64 most = steps.first().second;
    const double slotW = double(plotW) / steps.size();
    for (int i = 0; i <= 4; ++i) {
        // The grid belongs to the cumulative share, 0 to 100 % on the right. The bars have another
        // scale, the largest count, and so carry their counts as text.
        const double y = top + plotH * (1.0 - i / 4.0);
        ChartAxis::gridY(m, left, left + plotW, y, "#e0e0e0");
        ChartAxis::label(m, left + plotW + 6, y + 4, whole(25 * i) + QStringLiteral(" %"));
        m.line();
    }
    QString line;
    qint64 cumulative = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const qint64 count = steps.at(i).second;
        // Counts 6, 3 and 1 give bars of 212, 106 and 35.3 units, and a line through 60, 90 and
        // 100 %, at the heights 108.8, 45.2 and 24. The count is added before its point is placed,
        // so the last point reaches the top.
        cumulative += count;
        const double x = left + slotW * i, cx = x + slotW / 2;
        const double h = double(plotH) * double(count) / double(most);
        m.open("rect", {{"class", QStringLiteral("bar")}, {"x", num(x + slotW * 0.15)},
                        {"y", num(top + plotH - h)}, {"width", num(slotW * 0.7)},
                        {"height", num(h)}, {"fill", QStringLiteral("#c0392b")}});
        m.element("title", steps.at(i).first + QStringLiteral(": ") + whole(count));
        m.close("rect").line();
        ChartAxis::label(m, cx, top + plotH - h - 4, whole(count), "middle");
        m.line();
        ChartAxis::label(m, cx, top + plotH + 16, steps.at(i).first, "middle");
        m.line();
        const double y = top + plotH * (1.0 - double(cumulative) / double(all));
        line += num(cx) + QLatin1Char(',') + num(y) + QLatin1Char(' ');
        m.open("circle", {{"class", QStringLiteral("cumulative")}, {"cx", num(cx)},
                          {"cy", num(y)}, {"r", QStringLiteral("3")},
                          {"fill", QStringLiteral("#1f4e79")}});
        m.element("title", percent(cumulative, all)).close("circle").line();
    }
    m.empty("polyline", {{"points", line.trimmed()}, {"fill", QStringLiteral("none")},
                         {"stroke", QStringLiteral("#1f4e79")},
                         {"stroke-width", QStringLiteral("2")}})
        .line();
    ChartAxis::gridY(m, left, left + plotW, top + plotH, "#555");
    m.line();
    ChartAxis::label(m, left, height - 6, tr("failures by step; the line: their cumulative share"));
    return m.line().close("svg").line();
}

// Yield per station: final and first-pass yield as bars side by side.
Markup stationSvg(const YieldTallies &tallies)
{
    // Joins a station's cells, which are split by hour as well, into one count; the map also puts
    // the stations in order of name.
    QMap<QString, YieldCount> stations;
    for (const YieldTallies::Cell &cell : tallies.cells)
        stations[cell.station].add(cell.count);
    const int label = 110, barW = 300, rowH = 44, top = 26;
    const int width = label + barW + 70;
    const int height = top + std::max(1, int(stations.size())) * rowH + 8;
    Markup m;
    openSvg(m, "stations", width, height);
    legend(m, label, 4, "#2e7d32", nullptr, tr("final yield"));
    legend(m, label + 110, 4, "#e65100", nullptr, tr("first-pass yield"));
    int i = 0;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it, ++i) {
        const YieldCount &c = it.value();
        const int y = top + i * rowH;
        ChartAxis::label(m, label - 8, y + 21, it.key(), "end");
        m.line();
        const struct
        {
            qint64 part;
            const char *colour;
            QString what;
            int at;
        } bars[] = {{c.finalPass, "#2e7d32", tr("%1: final yield %2"), y + 2},
                    {c.firstPass, "#e65100", tr("%1: first-pass yield %2"), y + 20}};
        for (const auto &b : bars) {
            // A full yield is 300 units wide, 95 % is 285. A station without drivers gets a width
            // of 0 and a dash for its text.
            const double w = barW * share(b.part, c.drivers) / 100.0;
            const QString text = percent(b.part, c.drivers);
            m.open("rect", {{"x", whole(label)}, {"y", whole(b.at)}, {"width", num(w)},
                            {"height", QStringLiteral("16")},
                            {"fill", QString::fromLatin1(b.colour)}});
            // Both texts go in at once, so a station name that holds %2 stays as it is.
            m.element("title", b.what.arg(it.key(), text)).close("rect");
            ChartAxis::label(m, label + w + 5, b.at + 13, text);
            m.line();
        }
    }
    return m.close("svg").line();
}

void countRow(Markup &m, const QString &key, const YieldCount &c, bool total = false)
{
    m.open("tr", total ? Markup::Attributes{{"class", QStringLiteral("total")}}
                       : Markup::Attributes{});
    m.element("td", key);
    // The order has to match the titles countTable() writes; nothing else ties a number to its
    // column.
    for (const QString &n :
         {whole(c.drivers), whole(c.retests), percent(c.firstPass, c.drivers),
          percent(c.finalPass, c.drivers), whole(c.passed), whole(c.failed), whole(c.stopped),
          whole(c.faults)})
        m.element("td", n, {{"class", QStringLiteral("n")}});
    m.close("tr").line();
}

void headerRow(Markup &m, const QStringList &titles)
{
    m.open("tr");
    for (const QString &t : titles)
        m.element("th", t);
    m.close("tr").line();
}

void countTable(Markup &m, const char *id, const QString &keyTitle, const Rows &rows,
                const YieldCount &total)
{
    m.open("table", {{"id", QString::fromLatin1(id)}}).line();
    headerRow(m, {keyTitle, tr("Drivers"), tr("Retests"), tr("First-pass yield"),
                  tr("Final yield"), tr("Passed"), tr("Failed"), tr("Stopped"),
                  tr("Station faults")});
    for (const auto &r : rows)
        countRow(m, r.first, r.second);
    countRow(m, tr("All"), total, true);
    m.close("table").line();
}

// "NAME: N, ..." of the stations with a count, for the notes.
QString perStation(const Rows &stations, qint64 YieldCount::*count)
{
    // `count` is a pointer to a member of YieldCount, so one function serves the stopped drivers
    // and the faults. Stations with a count of 0 are left out: 2, 0 and 1 at A, B and C read "A:
    // 2, C: 1".
    QStringList where;
    for (const auto &s : stations) {
        if (s.second.*count > 0)
            where.append(s.first + QStringLiteral(": ") + whole(s.second.*count));
    }
    return where.join(QStringLiteral(", "));
}

// Written raw into the head, so that the page needs no other file for its looks. The selectors
// depend on the class names the functions here write: n, total, summary and charts.
const char *const Style =
    "<style>\n"
    "body { font-family: Arial, sans-serif; font-size: 10pt; margin: 1.5em; }\n"
    "table { border-collapse: collapse; margin-bottom: 1em; }\n"
    "th, td { border: 1px solid #bbb; padding: 2px 8px; text-align: left; }\n"
    "th { background: #eef2f6; font-weight: normal; }\n"
    "td.n { text-align: right; }\n"
    "tr.total td { font-weight: bold; }\n"
    "p.summary { font-size: 13pt; }\n"
    "p.summary b { font-size: 15pt; }\n"
    ".charts { display: flex; flex-wrap: wrap; gap: 2em; align-items: flex-start; }\n"
    "h2 { font-size: 12pt; margin: 1em 0 0.4em; }\n"
    "details summary { cursor: pointer; font-size: 12pt; margin: 0.6em 0; }\n"
    "</style>\n";

// The scope line: what was selected, how many, from when to when, and the
// zone every time of the page is in.
void scopeLine(Markup &m, const RecordSpan &span, const RecordFilter &filter,
               const QDateTime &made)
{
    QStringList scope;
    if (!filter.workOrder.isEmpty())
        scope.append(tr("work order %1").arg(filter.workOrder));
    if (!filter.station.isEmpty())
        scope.append(tr("station %1").arg(filter.station));
    if (filter.since.isValid())
        scope.append(tr("since %1").arg(localStamp(filter.since)));
    if (filter.until.isValid())
        scope.append(tr("until %1").arg(localStamp(filter.until)));
    // Begins with its own space, as %3 follows the word "records" directly. Without records it
    // stays empty and the span's times are not used.
    QString range;
    if (span.records > 0) {
        const QString minutes = QStringLiteral("yyyy-MM-dd HH:mm");
        range = tr(" from %1 to %2")
                    .arg(span.first.toLocalTime().toString(minutes),
                         span.last.toLocalTime().toString(minutes));
    }
    m.open("p");
    fill(m, tr("Records: %1; %2 records%3. Made %4."),
         {scope.isEmpty() ? tr("all") : scope.join(QStringLiteral(", ")), whole(span.records),
          range, localStamp(made)});
    m.close("p").line();
    const QDateTime local = made.toLocalTime();
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QString offset = offsetText(local.offsetFromUtc());
    m.open("p", {{"id", QStringLiteral("zone")}});
    // The zone's name is followed by the offset in brackets, as in Europe/Berlin (UTC+02:00). When
    // the system gives no name, or one equal to the offset, the offset stands alone.
    fill(m, tr("Times are the plant's local time, %1."),
         {zone.isEmpty() || zone == offset ? offset : zone + QStringLiteral(" (") + offset
                                                          + QLatin1Char(')')});
    m.close("p").line();
}

void summary(Markup &m, const YieldCount &total, const Rows &stations)
{
    m.open("p", {{"class", QStringLiteral("summary")}});
    fill(m, tr("%1 drivers: first-pass yield %2, final yield %3, %4 retested."),
         {whole(total.drivers), percent(total.firstPass, total.drivers),
          percent(total.finalPass, total.drivers), whole(total.retests)},
         {true, true, true, false});
    m.text(QStringLiteral(" "));
    fill(m, tr("%1 records passed, %2 failed."), {whole(total.passed), whole(total.failed)});
    if (total.stopped > 0) {
        m.raw(" ").open("span", {{"id", QStringLiteral("stopped")}});
        fill(m, tr("%1 drivers stopped by the operator (%2), counted in no yield."),
             {whole(total.stopped), perStation(stations, &YieldCount::stopped)});
        m.close("span");
    }
    if (total.faults > 0) {
        m.raw(" ").open("span", {{"id", QStringLiteral("faults")}});
        fill(m, tr("%1 drivers cut off by station faults (%2), counted in no yield."),
             {whole(total.faults), perStation(stations, &YieldCount::faults)});
        m.close("span");
    }
    m.close("p").line();
}

void orderTable(Markup &m, const Rows &orders)
{
    // A shift's few orders are open; a year's stay folded.
    m.open("details", orders.size() <= 24 ? Markup::Attributes{{"open", QStringLiteral("open")}}
                                          : Markup::Attributes{})
        .line();
    m.element("summary", tr("Per work order (%1 rows)").arg(orders.size())).line();
    m.open("table", {{"id", QStringLiteral("per-order")}}).line();
    headerRow(m, {tr("Work order"), tr("Passed"), tr("Failed"), tr("Yield of records"),
                  tr("Stopped"), tr("Station faults")});
    for (const auto &order : orders) {
        const YieldCount &c = order.second;
        m.open("tr").element("td", order.first.isEmpty() ? tr("(none)") : order.first);
        // Yield here is over records, passed / (passed + failed), not over drivers: 45 passed, 5
        // failed and 3 stopped give 90.0 %. An order with neither a pass nor a failure shows a
        // dash.
        for (const QString &n : {whole(c.passed), whole(c.failed),
                                 percent(c.passed, c.passed + c.failed), whole(c.stopped),
                                 whole(c.faults)})
            m.element("td", n, {{"class", QStringLiteral("n")}});
        m.close("tr").line();
    }
    m.close("table").line().close("details").line();
}

void duplicateList(Markup &m, const YieldTallies &tallies)
{
    m.element("h2", tr("Duplicates")).line();
    if (tallies.duplicates == 0) {
        m.element("p", tr("No identification number was recorded twice.")).line();
        return;
    }
    // The tallies hold the full number and a list that may be shorter. Only when it is shorter
    // does the text say how many are listed, so the table is not taken for the whole.
    const QString count =
        tallies.duplicates > tallies.firstDuplicates.size()
            ? tr("%1 records of an identification number that had passed before; the "
                 "first %2 are listed.")
                  .arg(whole(tallies.duplicates), whole(tallies.firstDuplicates.size()))
            : tr("%1 records of an identification number that had passed before.")
                  .arg(tallies.duplicates);
    m.element("p", count, {{"id", QStringLiteral("duplicate-count")}}).line();
    m.open("table", {{"id", QStringLiteral("duplicates")}}).line();
    headerRow(m, {tr("Time"), tr("Station"), tr("Identification"), tr("GTIN"), tr("Work order"),
                  tr("Result")});
    for (const RecordRow &r : tallies.firstDuplicates) {
        m.open("tr");
        for (const QString &cell :
             {localStamp(QDateTime::fromString(r.time, Qt::ISODate)), r.station,
              r.identification, r.gtin, r.workOrder, r.result})
            m.element("td", cell);
        m.close("tr").line();
    }
    m.close("table").line();
}

// Every bucket from the first with records to the last, empty ones too.
Rows bucketSlots(const YieldTallies &tallies, Bucket bucket, Rows *withRecords)
{
    // Cells of one bucket, whatever their station or hour, are added up under the bucket's start;
    // the map keeps the starts in order, which gives the range to walk.
    QMap<QDateTime, YieldCount> counted;
    for (const YieldTallies::Cell &cell : tallies.cells)
        counted[bucketStart(cell.hour, bucket)].add(cell.count);
    Rows slotRows;
    if (counted.isEmpty())
        return slotRows;
    const QDateTime last = counted.lastKey();
    // Walks the calendar rather than the map, so that a bucket without records still gets a slot:
    // Monday and Thursday by day give four slots, two of them empty. An invalid date ends the walk
    // too.
    for (QDateTime at = counted.firstKey(); at.isValid() && at <= last;
         at = nextBucket(at, bucket)) {
        const auto found = counted.constFind(at);
        slotRows.append({bucketKey(at, bucket),
                      found == counted.cend() ? YieldCount() : found.value()});
        // The table lists just these; the chart takes all slots. The rows are appended, so the
        // caller passes an empty list.
        if (found != counted.cend())
            withRecords->append(slotRows.last());
    }
    return slotRows;
}

} // namespace

Bucket bucketFor(const RecordSpan &span, const RecordFilter &filter)
{
    // A bound the filter sets is preferred to the first or last record, so a month asked for is
    // cut by days even when its records cover a few hours.
    const QDateTime from = filter.since.isValid() ? filter.since : span.first;
    const QDateTime to = filter.until.isValid() ? filter.until : span.last;
    if (!from.isValid() || !to.isValid())
        return Bucket::Hour;
    // Up to 172800 seconds (2 days) gives hours, up to 5356800 (62 days) gives days and more gives
    // weeks; Month is taken only when the caller asks for it. A span of 30 days is 2592000 seconds
    // and is shown by day.
    const qint64 seconds = from.secsTo(to);
    if (seconds <= 2 * 86400)
        return Bucket::Hour;
    if (seconds <= 62 * 86400)
        return Bucket::Day;
    return Bucket::Week;
}

QString failureChart(const YieldTallies &tallies)
{
    return failureSvg(tallies).result();
}

QString stationChart(const YieldTallies &tallies)
{
    return stationSvg(tallies).result();
}

QString yieldReport(const YieldTallies &tallies, const RecordSpan &span,
                    const RecordFilter &filter, Bucket bucket, const QDateTime &made)
{
    // Settled before use: the bucket functions would take Auto for Day, and axisLabel() would keep
    // the whole key.
    if (bucket == Bucket::Auto)
        bucket = bucketFor(span, filter);
    YieldCount total;
    QMap<QString, YieldCount> stations;
    for (const YieldTallies::Cell &cell : tallies.cells) {
        total.add(cell.count);
        stations[cell.station].add(cell.count);
    }
    Rows stationRows, bucketRows;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        stationRows.append({it.key(), it.value()});
    // One walk fills both lists: every slot for the chart, and in `bucketRows` those with records
    // for the table.
    const Rows slotRows = bucketSlots(tallies, bucket, &bucketRows);

    Markup m;
    const QString title = tr("Production yield");
    m.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    m.element("title", title).line().raw(Style).raw("</head>\n<body>\n");
    m.element("h1", title).line();
    scopeLine(m, span, filter, made);
    summary(m, total, stationRows);

    m.element("h2", perBucketTitle(bucket)).line().open("div", {{"class", QStringLiteral("chart")}});
    m.line().append(trendChart(slotRows, bucket)).close("div").line();
    m.open("div", {{"class", QStringLiteral("charts")}}).line().open("div").line();
    m.element("h2", tr("Failures by step")).line();
    m.append(failureSvg(tallies)).close("div").line().open("div").line();
    m.element("h2", tr("Yield per station")).line();
    m.append(stationSvg(tallies)).close("div").line().close("div").line();

    m.element("h2", tr("Per station")).line();
    countTable(m, "per-station", tr("Station"), stationRows, total);
    orderTable(m, tallies.workOrders);
    m.open("details", bucketRows.size() <= 24
                          ? Markup::Attributes{{"open", QStringLiteral("open")}}
                          : Markup::Attributes{})
        .line();
    m.element("summary", tr("Per %1 (%2 rows)")
                             .arg(bucketTitle(bucket).toLower(), whole(bucketRows.size())))
        .line();
    countTable(m, "per-bucket", bucketTitle(bucket), bucketRows, total);
    m.close("details").line();
    duplicateList(m, tallies);
    return m.raw("</body>\n</html>\n").result();
}

bool yieldReport(ProductionDatabase &db, const RecordFilter &filter, Bucket bucket,
                 const QDateTime &made, QString *page, qint64 *records, QString *error)
{
    *records = 0;
    // A failed start returns at once, without endReading(). *records is 0 by now, and *page stays
    // untouched on each failure.
    if (!db.beginReading(error))
        return false;
    RecordSpan span;
    YieldTallies tallies;
    // The span is read before the tallies because Auto needs its first and last time. After a
    // failure `ok` skips the later query, so the first error is kept.
    bool ok = db.span(filter, &span, error);
    if (ok && bucket == Bucket::Auto)
        bucket = bucketFor(span, filter);
    ok = ok && db.yieldTallies(filter, &tallies, error);
    // Reached on success and on failure alike, so that the reading begun above is ended before the
    // function returns.
    db.endReading();
    if (!ok)
        return false;
    // Adds up the four outcomes of every cell. This has to come before the page is made, as
    // scopeLine() prints the number and leaves out the time range when it is 0.
    for (const YieldTallies::Cell &cell : tallies.cells)
        span.records += cell.count.passed + cell.count.failed + cell.count.stopped
                        + cell.count.faults;
    *records = span.records;
    *page = yieldReport(tallies, span, filter, bucket, made);
    return true;
}

} // namespace RecordExport
