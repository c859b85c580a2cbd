/*
 * Turns a driver report held as JSON into one self-contained HTML page, with style rules and SVG
 * charts inline. page() drives it: it writes the summary rows, then the known parts as name/value
 * tables, then the two step profiles with their charts, and last the objects it has no title for.
 * Values pass through cell(), so a JSON null reads as "failed" wherever it sits. The chart
 * functions read numbers back out of the same JSON, set up a Chart and hand it to svg() with the
 * points; an empty point list makes svg() print a note in place of the curve. Nothing is kept
 * between calls.
 */
#include "report/reporthtml.h"

#include "addon/profileseries.h"
#include "addon/stdbank.h"
#include "report/settingsreport.h"

#include <QPointF>
#include <QStringList>
#include <QTime>
#include <QVector>

namespace ReportHtml {

namespace {

// Escapes <, >, & and double quotes, so report text can stand between tags or inside a
// double-quoted attribute. Keys from the report need it as much as values do, since they become
// headings and row names.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A value as the text form shows it; a failed read is "failed".
QString shown(const QJsonValue &v)
{
    if (v.isNull())
        return QStringLiteral("failed");
    if (v.isBool())
        return v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    // Seventeen significant digits are enough to carry a double without loss, and the 'g' format
    // drops trailing zeros, so 42 prints as "42".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    // A value that is neither null, bool nor number ends here. toString() gives an empty string
    // for anything but a string, so an undefined value or an array leaves the text blank.
    return v.toString();
}

// Null is tested here as well as in shown() because a failed cell also needs the "failed" class,
// which the style rules in page() colour red. An undefined value is not null: it becomes an empty
// cell, so a missing member and a failed read look different.
QString cell(const QJsonValue &v)
{
    return v.isNull() ? QStringLiteral("<td class=\"failed\">failed</td>")
                      : QStringLiteral("<td>") + esc(shown(v)) + QStringLiteral("</td>");
}

// Rows of "name | value", a nested object's members named by their path.
void appendRows(QString *out, const QJsonObject &object, const QString &prefix = QString())
{
    // QJsonObject iterates in key order, so rows come out sorted by name and not in the order the
    // report was filled.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString name = prefix.isEmpty() ? it.key() : prefix + QStringLiteral(" / ") + it.key();
        if (it.value().isObject()) {
            // The joined name is the prefix for the next level: {"a": {"b": 1}} yields one row, "a
            // / b" with 1. An empty nested object yields no row.
            appendRows(out, it.value().toObject(), name);
            continue;
        }
        *out += QStringLiteral("<tr><th>") + esc(name) + QStringLiteral("</th>") + cell(it.value())
            + QStringLiteral("</tr>\n");
    }
}

// Rows are appended to one string through a pointer, so the recursion in appendRows() builds no
// partial tables. An empty object gives a table without rows.
QString table(const QJsonObject &object)
{
    QString out = QStringLiteral("<table>\n");
    appendRows(&out, object);
    return out + QStringLiteral("</table>\n");
}

// The profile steps, one row each, a column per member of a step.
QString stepTable(const QJsonObject &steps)
{
    // The columns are the union of the members of all steps, in the order first met. Steps {level,
    // time} and {level, note, time} give level, time, note; the first step then gets an empty cell
    // under note, because value() of an absent key is undefined.
    QStringList columns;
    for (const QJsonValue &step : steps) {
        for (const QString &key : step.toObject().keys()) {
            if (!columns.contains(key))
                columns.append(key);
        }
    }
    QString out = QStringLiteral("<table class=\"steps\">\n<tr><th>step</th>");
    for (const QString &c : columns)
        out += QStringLiteral("<th>") + esc(c) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    // step1 .. step8 sort as they count.
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        out += QStringLiteral("<tr><th>") + esc(it.key()) + QStringLiteral("</th>");
        const QJsonObject step = it.value().toObject();
        for (const QString &c : columns)
            out += cell(step.value(c));
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

// ---------------------------------------------------------------- charts

struct Tick
{
    qreal at;
    QString label;
};

// The axes of a chart in data units. svg() divides by xMax - xMin and yMax - yMin, so each maximum
// must be greater than its minimum.
struct Chart
{
    QString id;
    qreal xMin, xMax, yMin, yMax;
    QVector<Tick> xTicks, yTicks;
    QString xTitle, yTitle;
};

// Sizes in SVG units. The margins leave a plot of 520 - 56 - 16 = 448 by 280 - 14 - 52 = 214; the
// left and bottom ones hold the tick labels and axis titles.
constexpr int Width = 520, Height = 280;
constexpr int Left = 56, Right = 16, Top = 14, Bottom = 52;

// One decimal with a point whatever the user's locale, as SVG coordinates require; a decimal comma
// would be read as a separator.
QString num(qreal v)
{
    return QString::number(v, 'f', 1);
}

// Cuts the segment a-b to the chart's ranges (Liang-Barsky); false when
// nothing of it lies inside. The curve is cut here rather than by an SVG clip
// path, which not every viewer draws.
bool clipSegment(const Chart &c, QPointF *a, QPointF *b)
{
    const qreal dx = b->x() - a->x(), dy = b->y() - a->y();
    // The part kept runs from t0 to t1, as fractions of the way from a to b; each edge of the plot
    // can only narrow it. On ranges 0..255 by 50..150, the segment (0,40)-(100,60) meets the lower
    // edge at -10 / -20 = 0.5, so t0 becomes 0.5 and the result is (50,50)-(100,60).
    qreal t0 = 0, t1 = 1;
    const qreal p[4] = {-dx, dx, -dy, dy};
    const qreal q[4] = {a->x() - c.xMin, c.xMax - a->x(), a->y() - c.yMin, c.yMax - a->y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so there is no crossing to divide for: it is
        // either wholly outside or not limited by the edge. A segment of zero length takes this
        // branch for all four edges.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        // A negative p means the segment enters through this edge and may raise t0; a positive one
        // means it leaves and may lower t1.
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
    }
    // The points are still untouched on this return. Equal values pass, so a segment that just
    // touches a corner becomes a single point.
    if (t0 > t1)
        return false;
    // The start is saved because *a is overwritten before *b is computed from it.
    const QPointF start = *a;
    *a = start + QPointF(dx, dy) * t0;
    *b = start + QPointF(dx, dy) * t1;
    return true;
}

// An SVG line chart with the window's series colour; the curve is cut at the
// plot's edges as the chart's axes cut it.
QString svg(const Chart &c, const QVector<QPointF> &points, const QString &note)
{
    const qreal plotW = Width - Left - Right, plotH = Height - Top - Bottom;
    const auto x = [&](qreal v) { return Left + (v - c.xMin) / (c.xMax - c.xMin) * plotW; };
    // SVG's y grows downwards, hence yMax - v: on a 50..150 axis, 150 lands at 14, 100 at 121 and
    // 50 at 228.
    const auto y = [&](qreal v) { return Top + (c.yMax - v) / (c.yMax - c.yMin) * plotH; };
    // The id goes in unescaped and before the sizes, so it must be plain text without markup or %
    // placeholders. The labels further down use the multi-argument arg(), which replaces all
    // places in one pass and leaves a % in a label alone.
    QString out = QStringLiteral(
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"%1\" width=\"%2\" "
                      "height=\"%3\" viewBox=\"0 0 %2 %3\" font-family=\"Arial, sans-serif\">\n")
                      .arg(c.id)
                      .arg(Width)
                      .arg(Height);
    out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"white\" "
                          "stroke=\"#888\"/>\n")
               .arg(num(Left), num(Top), num(plotW), num(plotH));
    for (const Tick &t : c.xTicks) {
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#ddd\"/>"
                              "<text x=\"%1\" y=\"%4\" font-size=\"9\" text-anchor=\"middle\">"
                              "%5</text>\n")
                   .arg(num(x(t.at)), num(Top), num(Top + plotH), num(Top + plotH + 13),
                        esc(t.label));
    }
    for (const Tick &t : c.yTicks) {
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#ddd\"/>"
                              "<text x=\"%4\" y=\"%5\" font-size=\"9\" text-anchor=\"end\">"
                              "%6</text>\n")
                   .arg(num(Left), num(y(t.at)), num(Left + plotW), num(Left - 4),
                        num(y(t.at) + 3), esc(t.label));
    }
    out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"middle\">%3"
                          "</text>\n")
               .arg(num(Left + plotW / 2), num(Height - 10), esc(c.xTitle));
    out += QStringLiteral("<text x=\"14\" y=\"%1\" font-size=\"10\" text-anchor=\"middle\" "
                          "transform=\"rotate(-90 14 %1)\">%2</text>\n")
               .arg(num(Top + plotH / 2), esc(c.yTitle));
    if (!points.isEmpty()) {
        QString path;
        // NaN equals nothing, so the first visible segment is sure to start with a move command.
        QPointF last(qQNaN(), qQNaN());
        for (int i = 1; i < points.size(); ++i) {
            QPointF a = points.at(i - 1), b = points.at(i);
            if (!clipSegment(c, &a, &b))
                continue;
            const QPointF from(x(a.x()), y(a.y())), to(x(b.x()), y(b.y()));
            // Segments that join continue the line; after a stretch cut away outside the plot the
            // pen moves, so no false line bridges the gap. QPointF compares with a small
            // tolerance, which absorbs rounding from the clipping.
            if (from != last)
                path += QStringLiteral("M%1,%2 ").arg(num(from.x()), num(from.y()));
            path += QStringLiteral("L%1,%2 ").arg(num(to.x()), num(to.y()));
            last = to;
        }
        out += QStringLiteral("<path class=\"curve\" fill=\"none\" stroke=\"rgb(71,163,255)\" "
                              "stroke-width=\"2\" d=\"%1\"/>\n")
                   .arg(path.trimmed());
    } else {
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" text-anchor=\"middle\" "
                              "fill=\"#b00\">%3</text>\n")
                   .arg(num(Left + plotW / 2), num(Top + plotH / 2), esc(note));
    }
    return out + QStringLiteral("</svg>\n");
}

// Ticks labelled with their own value, for axes whose marks are plain integers and need not be
// evenly spaced.
QVector<Tick> marks(const QList<int> &values)
{
    QVector<Tick> ticks;
    for (int v : values)
        ticks.append({qreal(v), QString::number(v)});
    return ticks;
}

// The integers of a profile's steps under `key`, false when one failed.
bool stepNumbers(const QJsonObject &steps, const QString &key, QList<int> *values)
{
    // On failure the list may already hold the steps before the bad one, so callers must drop it
    // when this returns false. A missing member counts as failed, and so does a profile without
    // steps.
    for (const QJsonValue &step : steps) {
        const QJsonValue v = step.toObject().value(key);
        if (!v.isDouble())
            return false;
        values->append(v.toInt());
    }
    return !values->isEmpty();
}

const QString NoCurve = QStringLiteral("no curve: a value of the profile failed");

QString section(const QString &title, const QString &body)
{
    return QStringLiteral("<h2>") + esc(title) + QStringLiteral("</h2>\n") + body;
}

// A profile: its values, its steps and its chart.
QString profileSection(const QString &title, const QJsonObject &profile, const QString &chart)
{
    // Works on a copy: the steps have a table of their own and would otherwise appear a second
    // time as "steps / ..." rows.
    QJsonObject values = profile;
    values.remove(QStringLiteral("steps"));
    return section(title, table(values) + stepTable(profile.value("steps").toObject())
                              + QStringLiteral("<div class=\"chart\">\n") + chart
                              + QStringLiteral("</div>\n"));
}

} // namespace

// Draws the curve when both number lists are complete; otherwise the points stay empty and the
// axes appear with the note.
QString cloChart(const QJsonObject &clo)
{
    // As the page's chart: 0 to 255 thousand hours in ten steps, level marks
    // from 50 to 150 %.
    Chart c{QStringLiteral("clo-chart"), 0, 255, 50, 150, {}, marks({50, 60, 80, 100, 120, 140, 150}),
            QStringLiteral("Operation Time (K Hours)"), QStringLiteral("Output Level (%)")};
    // The mark sits at the exact tenth while its label drops the fraction: for i = 1 the line is
    // at 25.5 and reads "25".
    for (int i = 0; i <= 10; ++i)
        c.xTicks.append({255.0 * i / 10, QString::number(int(255.0 * i / 10))});
    const QJsonObject steps = clo.value("steps").toObject();
    QList<int> hours, percents;
    QVector<QPointF> points;
    if (stepNumbers(steps, QStringLiteral("timeKHours"), &hours)
        && stepNumbers(steps, QStringLiteral("levelPercent"), &percents))
        points = ProfileSeries::cloPoints(hours, percents);
    return svg(c, points, NoCurve);
}

QString stdChart(const QJsonObject &std)
{
    // A negative index stands for a mode that is not known. The axis then borrows the base time of
    // mode 0 so that it can still be labelled, but no curve is drawn.
    const int mode = SettingsReport::stdModeIndex(std.value("mode").toString());
    // The chart's day starts at the mode's base: 24 hours in two-hour ticks.
    const QTime base = StdBank::baseTime(qMax(mode, 0));
    Chart c{QStringLiteral("std-chart"), 0, ProfileSeries::DayMinutes, 0, 100, {},
            marks({0, 20, 40, 60, 80, 100}), QStringLiteral("Operation Time (HH:MM)"),
            QStringLiteral("Output Level (%)")};
    // Positions are minutes from the base, labels are clock times. addSecs() wraps at midnight, so
    // with a base of 15:00 the tick for i = 5 stands at 600 and reads 01:00.
    for (int i = 0; i <= 12; ++i)
        c.xTicks.append({qreal(i * 120), base.addSecs(i * 7200).toString(QStringLiteral("hh:mm"))});

    const QJsonObject steps = std.value("steps").toObject();
    QList<QTime> times;
    QList<int> levels;
    // The three conditions for a curve gather in this flag: a known mode, a number for each level
    // and a valid time for each step.
    bool whole = mode >= 0 && stepNumbers(steps, QStringLiteral("levelPercent"), &levels);
    for (const QJsonValue &step : steps) {
        const QTime t = QTime::fromString(step.toObject().value("time").toString(),
                                          QStringLiteral("hh:mm"));
        whole = whole && t.isValid();
        // Invalid times are appended too, which is harmless since the list is used only if the
        // flag held. Both lists follow the key order of the steps, so equal indexes belong to the
        // same step.
        times.append(t);
    }
    QVector<QPointF> points;
    if (whole)
        points = ProfileSeries::stdPoints(mode, times, levels);
    return svg(c, points, NoCurve);
}

QString page(const QJsonObject &report)
{
    const QString family = report.value("family").toString();
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    out += QStringLiteral("<title>Driver report ") + esc(family) + QStringLiteral("</title>\n");
    out += QStringLiteral(
        "<style>\n"
        "body { font-family: Arial, sans-serif; font-size: 10pt; margin: 1.5em; }\n"
        "table { border-collapse: collapse; margin-bottom: 1em; }\n"
        "th, td { border: 1px solid #bbb; padding: 2px 8px; text-align: left; }\n"
        "th { background: #eef2f6; font-weight: normal; }\n"
        "td.failed { color: #b00; font-weight: bold; }\n"
        ".chart { margin-bottom: 1.5em; }\n"
        "</style>\n</head>\n<body>\n");
    out += QStringLiteral("<h1>Driver report ") + esc(family) + QStringLiteral("</h1>\n");

    // What the report is of, and how much of it could not be read.
    out += QStringLiteral("<table>\n");
    // A key that is absent gets no row, while one present with null shows as failed. The array
    // fixes the order of the rows, which would otherwise be alphabetical.
    for (const char *key : {"family", "port", "time", "version", "failedCount"}) {
        if (report.contains(QLatin1String(key)))
            out += QStringLiteral("<tr><th>") + QLatin1String(key) + QStringLiteral("</th>")
                + cell(report.value(QLatin1String(key))) + QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    // toInt() gives 0 when the count is missing, and then no warning is printed.
    const int failed = report.value("failedCount").toInt();
    if (failed > 0)
        out += QStringLiteral("<p class=\"failed\">%1 value(s) could not be read; they show as "
                              "failed.</p>\n")
                   .arg(failed);

    // Sets both the order and the headings of the sections. A part that is missing or is not an
    // object is skipped without a heading.
    const QList<QPair<QString, QString>> parts = {
        {"settings", "Driver settings"},
        {"daliConfiguration", "DALI configuration and status"},
        {"bank0", "Bank 0: identity"},
        {"bank1", "Bank 1: luminaire information"},
        {"bank202", "Bank 202: active energy and power"},
        {"bank203", "Bank 203: apparent energy and power"},
        {"bank205", "Bank 205: control gear diagnostics"},
        {"bank206", "Bank 206: light source diagnostics"},
        {"bank207", "Bank 207: luminaire maintenance"},
    };
    // Keys that have their place on the page, so the closing loop does not print them again.
    QStringList done;
    for (const auto &part : parts) {
        done.append(part.first);
        if (report.value(part.first).isObject())
            out += section(part.second, table(report.value(part.first).toObject()));
    }
    // A missing profile becomes an empty object here, so its section still appears, with empty
    // tables and the note in the chart.
    const QJsonObject clo = report.value("clo").toObject();
    const QJsonObject std = report.value("std").toObject();
    out += profileSection(QStringLiteral("Constant lumen output (bank 5)"), clo, cloChart(clo));
    out += profileSection(QStringLiteral("Smart timer dim (bank 6)"), std, stdChart(std));
    done << QStringLiteral("clo") << QStringLiteral("std");
    // Parts a later program adds still show.
    for (auto it = report.begin(); it != report.end(); ++it) {
        // Other objects get their raw key as heading. Top-level values that are not objects are
        // passed over here; the summary table shows the ones it names.
        if (it.value().isObject() && !done.contains(it.key()))
            out += section(it.key(), table(it.value().toObject()));
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

} // namespace ReportHtml
