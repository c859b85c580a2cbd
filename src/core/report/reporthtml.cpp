/*
 * Turns a report's JSON into one complete HTML page, with the profile charts drawn as SVG text.
 * page() writes the head, heading, note and count of failed values, then a values table for each
 * section that ReportLayout returns; a section with step columns also gets a steps table and a
 * chart. The Flavour is handed down because a browser page embeds the SVG and relies on CSS, while
 * a Document page needs table attributes and names the chart by address. The helpers append to the
 * Markup they are given, so the order of calls is the order of the output.
 */
#include "core/report/reporthtml.h"

#include "core/addon/profileseries.h"
#include "core/addon/stdbank.h"
#include "core/common/markup.h"
#include "core/report/reportlayout.h"
#include "core/report/settingsreport.h"

#include <QCoreApplication>

#include <QPointF>
#include <QStringList>
#include <QTime>
#include <QVector>

namespace ReportHtml {

namespace {

// ---------------------------------------------------------------- charts

struct Tick
{
    // In the chart's own units (thousand hours, or minutes from the start of the chart's day), not
    // pixels; svg() converts it.
    qreal at;
    QString label;
};

// What svg() needs besides the points. It divides by xMax - xMin and yMax - yMin, so neither range
// may be empty.
struct Chart
{
    QString id;
    qreal xMin, xMax, yMin, yMax;
    QVector<Tick> xTicks, yTicks;
    QString xTitle, yTitle;
};

// Large enough to read on A4 (the page's width at 96 px to the inch).
constexpr int Width = 680, Height = 360;
// Room for the tick labels and axis titles; it leaves a plot of 680 - 64 - 20 = 596 by 360 - 16 -
// 56 = 288 pixels.
constexpr int Left = 64, Right = 20, Top = 16, Bottom = 56;

QString num(qreal v)
{
    return Markup::num(v);
}

// Cuts the segment a-b to the chart's ranges (Liang-Barsky); false when
// nothing of it lies inside. The curve is cut here rather than by an SVG clip
// path, which not every viewer draws.
bool clipSegment(const Chart &c, QPointF *a, QPointF *b)
{
    const qreal dx = b->x() - a->x(), dy = b->y() - a->y();
    // The part still inside runs from t0 to t1, as fractions of the segment; an edge can only
    // shorten it.
    qreal t0 = 0, t1 = 1;
    // One entry per edge: left, right, lowest y, highest y. A negative p means the segment runs
    // inwards across that edge, a negative q that its start lies outside it.
    const qreal p[4] = {-dx, dx, -dy, dy};
    const qreal q[4] = {a->x() - c.xMin, c.xMax - a->x(), a->y() - c.yMin, c.yMax - a->y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment lies wholly beyond it, or the edge cuts nothing.
        // There is no crossing to divide for.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // With x from 0 to 100, a segment from x = -50 to 150 gives -50 / -200 = 0.25 at the left
        // edge and 150 / 200 = 0.75 at the right, which leaves x = 0 to 100.
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
    }
    // It leaves across one edge before it enters across another, so it misses the chart. Equal
    // values mean a single point, which is kept.
    if (t0 > t1)
        return false;
    // Both new ends are measured from the old start, which the next line overwrites.
    const QPointF start = *a;
    *a = start + QPointF(dx, dy) * t0;
    *b = start + QPointF(dx, dy) * t1;
    return true;
}

// The curve as an SVG path, cut to the chart.
template <typename X, typename Y>
QString curvePath(const Chart &c, const QVector<QPointF> &points, const X &x, const Y &y)
{
    QString path;
    // NaN compares equal to nothing, so the first piece drawn begins with a move command.
    QPointF last(qQNaN(), qQNaN());
    for (int i = 1; i < points.size(); ++i) {
        QPointF a = points.at(i - 1), b = points.at(i);
        if (!clipSegment(c, &a, &b))
            continue;
        const QPointF from(x(a.x()), y(a.y())), to(x(b.x()), y(b.y()));
        // A move is written only where a piece does not start at the end of the one before, as
        // after a stretch that was cut away. A curve wholly inside is one M followed by L
        // commands.
        if (from != last)
            path += QLatin1Char('M') + num(from.x()) + QLatin1Char(',') + num(from.y())
                    + QLatin1Char(' ');
        path += QLatin1Char('L') + num(to.x()) + QLatin1Char(',') + num(to.y()) + QLatin1Char(' ');
        last = to;
    }
    return path.trimmed();
}

// An SVG line chart with the window's series colour; the curve is cut at the
// plot's edges as the chart's axes cut it.
Markup svg(const Chart &c, const QVector<QPointF> &points, const QString &note)
{
    const qreal plotW = Width - Left - Right, plotH = Height - Top - Bottom;
    const auto x = [&](qreal v) { return Left + (v - c.xMin) / (c.xMax - c.xMin) * plotW; };
    // SVG counts y downwards, so yMax goes to the top: with levels from 50 to 150, 150 lies at 16,
    // 100 at 16 + 0.5 * 288 = 160 and 50 at 304.
    const auto y = [&](qreal v) { return Top + (c.yMax - v) / (c.yMax - c.yMin) * plotH; };
    const QString width = QString::number(Width), height = QString::number(Height);
    const Markup::Attributes small{{"font-size", QStringLiteral("12")}};
    const Markup::Attributes large{{"font-size", QStringLiteral("13")}};
    Markup m;
    // The namespace lets the same text stand as an SVG document of its own, as cloChart() and
    // stdChart() return it.
    m.open("svg", {{"xmlns", QStringLiteral("http://www.w3.org/2000/svg")},
                   {"id", c.id},
                   {"width", width},
                   {"height", height},
                   {"viewBox", QStringLiteral("0 0 ") + width + QLatin1Char(' ') + height},
                   {"font-family", QStringLiteral("Arial, sans-serif")}})
        .line();
    m.empty("rect", {{"x", num(Left)},
                     {"y", num(Top)},
                     {"width", num(plotW)},
                     {"height", num(plotH)},
                     {"fill", QStringLiteral("white")},
                     {"stroke", QStringLiteral("#888")}})
        .line();
    // Frame and grid come before the curve, because SVG paints in document order and later
    // elements cover earlier ones.
    for (const Tick &t : c.xTicks) {
        ChartAxis::gridX(m, x(t.at), Top, Top + plotH, "#ddd");
        ChartAxis::label(m, x(t.at), Top + plotH + 17, t.label, "middle", small);
        m.line();
    }
    for (const Tick &t : c.yTicks) {
        ChartAxis::gridY(m, Left, Left + plotW, y(t.at), "#ddd");
        // The text ends 6 pixels left of the plot. SVG places text by its baseline, so the 4
        // pixels down centre the digits on the grid line.
        ChartAxis::label(m, Left - 6, y(t.at) + 4, t.label, "end", small);
        m.line();
    }
    ChartAxis::label(m, Left + plotW / 2, Height - 10, c.xTitle, "middle", large);
    m.line();
    const QString middle = num(Top + plotH / 2);
    // Rotated about its own anchor (18, 160), so the title reads upwards and stays centred on the
    // plot's height.
    m.element("text", c.yTitle,
              {{"x", QStringLiteral("18")},
               {"y", middle},
               {"font-size", QStringLiteral("13")},
               {"text-anchor", QStringLiteral("middle")},
               {"transform", QStringLiteral("rotate(-90 18 ") + middle + QLatin1Char(')')}})
        .line();
    // Without points the axes and grid still appear, with the note in the middle of the plot.
    if (!points.isEmpty()) {
        m.empty("path", {{"class", QStringLiteral("curve")},
                         {"fill", QStringLiteral("none")},
                         {"stroke", QStringLiteral("rgb(71,163,255)")},
                         {"stroke-width", QStringLiteral("2")},
                         {"d", curvePath(c, points, x, y)}})
            .line();
    } else {
        m.element("text", note,
                  {{"x", num(Left + plotW / 2)},
                   {"y", num(Top + plotH / 2)},
                   {"font-size", QStringLiteral("13")},
                   {"text-anchor", QStringLiteral("middle")},
                   {"fill", QStringLiteral("#b00")}})
            .line();
    }
    return m.close("svg").line();
}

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
    // A JSON object yields its members in key order, so lists read from the same steps under
    // different keys match by index.
    for (const QJsonValue &step : steps) {
        const QJsonValue v = step.toObject().value(key);
        // A missing or non-numeric value ends the reading. The list then holds just the steps
        // before it, and the callers leave it unused.
        if (!v.isDouble())
            return false;
        values->append(v.toInt());
    }
    return !values->isEmpty();
}

// Shown whenever a chart has no points, so also for a profile without steps or with a mode that
// has no index.
const QString NoCurve = QStringLiteral("no curve: a value of the profile failed");

} // namespace

namespace {

Markup cloSvg(const QJsonObject &clo)
{
    const QJsonObject steps = clo.value("steps").toObject();
    QList<int> hours, percents;
    QVector<QPointF> points;
    if (stepNumbers(steps, QStringLiteral("time"), &hours)
        && stepNumbers(steps, QStringLiteral("level"), &percents))
        points = ProfileSeries::cloPoints(hours, percents);
    // The time axis runs a round step past the last time, so that the curve
    // fills the chart; without a curve it spans what a step can hold (0 to
    // 255 thousand hours). Levels from 50 to 150 %, as on the window.
    int last = 0;
    // The largest time is taken, so the axis does not depend on the order of the points.
    for (const QPointF &p : points)
        last = qMax(last, int(p.x()));
    const int span = points.isEmpty() ? 250 : last;
    // The tick divides span and advances the loop below, so it has to be at least 1.
    const int tick = int(ChartAxis::roundStep(span, 10));
    // The division drops the remainder before 1 is added: with a tick of 10, a last time of 95
    // gives (9 + 1) * 10 = 100, and 100 gives 110.
    const int end = points.isEmpty() ? 255 : (span / tick + 1) * tick;
    QList<int> xMarks;
    for (int at = 0; at <= end; at += tick)
        xMarks.append(at);
    Chart c{QStringLiteral("clo-chart"), 0, qreal(end), 50, 150, marks(xMarks),
            marks({50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}),
            QStringLiteral("Operation Time (K Hours)"), QStringLiteral("Output Level (%)")};
    return svg(c, points, NoCurve);
}

Markup stdSvg(const QJsonObject &std)
{
    // A negative index means no usable mode. The axis is then labelled from the base of mode 0,
    // and the check of mode below keeps the curve out.
    const int mode = SettingsReport::stdModeIndex(std.value("mode").toString());
    // The chart's day starts at the mode's base: 24 hours in two-hour ticks.
    const QTime base = StdBank::baseTime(qMax(mode, 0));
    Chart c{QStringLiteral("std-chart"), 0, ProfileSeries::DayMinutes, 0, 100, {},
            marks({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}),
            QStringLiteral("Operation Time (HH:MM)"),
            QStringLiteral("Output Level (%)")};
    // Thirteen marks, 120 minutes apart on the axis and 7200 seconds apart in the labels. QTime
    // wraps at midnight, so with a base of 18:00 the fourth mark reads 00:00 and the last 18:00
    // again.
    for (int i = 0; i <= 12; ++i)
        c.xTicks.append({qreal(i * 120), base.addSecs(i * 7200).toString(QStringLiteral("hh:mm"))});

    const QJsonObject steps = std.value("steps").toObject();
    QList<QTime> times;
    QList<int> levels;
    bool whole = mode >= 0 && stepNumbers(steps, QStringLiteral("level"), &levels);
    for (const QJsonValue &step : steps) {
        const QTime t = QTime::fromString(step.toObject().value("time").toString(),
                                          QStringLiteral("hh:mm"));
        // A missing or malformed time parses as invalid, and one such time rules out the whole
        // curve: times and levels are passed on as parallel lists.
        whole = whole && t.isValid();
        times.append(t);
    }
    QVector<QPointF> points;
    if (whole)
        points = ProfileSeries::stdPoints(mode, times, levels);
    return svg(c, points, NoCurve);
}

// The functions here belong to no QObject, so the translation context is named explicitly.
QString tr(const char *text)
{
    return QCoreApplication::translate("ReportHtml", text);
}

void td(Markup &m, const ReportLayout::Row &r)
{
    // The word replaces the value, so a failed reading cannot be mistaken for one.
    if (r.failed)
        m.element("td", QStringLiteral("failed"), {{"class", QStringLiteral("failed")}});
    else
        m.element("td", r.value);
}

// A table's opening tag: Qt's rich text takes its borders and widths from
// attributes, a browser from the style.
void openTable(Markup &m, const char *cls, Flavour flavour, bool fullWidth)
{
    Markup::Attributes a{{"class", QString::fromLatin1(cls)}};
    if (flavour == Flavour::Document) {
        // Only this flavour needs fullWidth; in a browser the style makes tables 100% wide and
        // lets table.steps shrink to its content.
        if (fullWidth)
            a.append({"width", QStringLiteral("100%")});
        a += {{"border", QStringLiteral("1")},
              {"cellspacing", QStringLiteral("0")},
              {"cellpadding", QStringLiteral("3")}};
    }
    m.open("table", a).line();
}

// A values table: label | value | unit | meaning.
void valuesTable(Markup &m, const QVector<ReportLayout::Row> &rows, Flavour flavour)
{
    openTable(m, "values", flavour, true);
    m.raw("<thead><tr>");
    // These widths count in Qt's rich text. In a browser a style rule wins over the attribute, so
    // the value column gets 16% there, not 20%.
    m.element("th", tr("Item"),
              {{"class", QStringLiteral("label")}, {"width", QStringLiteral("38%")}});
    m.element("th", tr("Value"),
              {{"class", QStringLiteral("value")}, {"width", QStringLiteral("20%")}});
    m.element("th", tr("Unit"),
              {{"class", QStringLiteral("unit")}, {"width", QStringLiteral("7%")}});
    m.element("th", tr("Meaning")).raw("</tr></thead>\n<tbody>\n");
    for (const ReportLayout::Row &r : rows) {
        m.open("tr").element("th", r.label);
        td(m, r);
        m.element("td", r.unit, {{"class", QStringLiteral("unit")}});
        m.element("td", r.meaning).close("tr").line();
    }
    m.raw("</tbody></table>\n");
}

void stepsTable(Markup &m, const ReportLayout::StepTable &t, Flavour flavour)
{
    openTable(m, "steps", flavour, false);
    m.raw("<thead><tr>").element("th", tr("Step"));
    for (const QString &c : t.columns)
        m.element("th", c);
    m.raw("</tr></thead>\n<tbody>\n");
    for (const QVector<ReportLayout::Row> &cells : t.rows) {
        // The first cell gives only its label, as the name of the row; the cells from index 1 fill
        // the columns. A row therefore needs at least one cell, and one more than t.columns to
        // line up with the header.
        m.open("tr").element("th", cells.first().label);
        for (int i = 1; i < cells.size(); ++i)
            td(m, cells.at(i));
        m.close("tr").line();
    }
    m.raw("</tbody></table>\n");
}

void chartOf(Markup &m, const QString &id, const QJsonObject &report, Flavour flavour)
{
    if (flavour == Flavour::Document) {
        m.open("p", {{"class", QStringLiteral("chart")}});
        // Qt's rich text draws no inline SVG, so the page holds just an address such as chart:clo,
        // which whoever displays the document must resolve to a picture. An img element has no
        // closing tag in HTML.
        m.open("img", {{"src", ChartScheme + id},
                       {"width", QString::number(Width)},
                       {"height", QString::number(Height)}});
        m.close("p").line();
        return;
    }
    const QJsonObject profile = report.value(id).toObject();
    m.open("div", {{"class", QStringLiteral("chart")}}).line();
    // The id is both the key of the profile in the report and the choice of chart; an id other
    // than clo is drawn as std.
    m.append(id == QLatin1String("clo") ? cloSvg(profile) : stdSvg(profile));
    m.close("div").line();
}

// Besides the looks, this governs printing: the break rules keep headings with their tables and
// stop rows, charts and profiles from splitting across pages. Each is given under its newer and
// its older name, since browsers differ in which they follow.
const char *const BrowserStyle =
    "@page { size: A4 portrait; margin: 14mm 12mm 16mm 12mm;\n"
    "  @bottom-right { content: \"Page \" counter(page) \" of \" counter(pages);\n"
    "                  font: 8pt Arial, sans-serif; color: #555; } }\n"
    "body { font-family: Arial, 'Liberation Sans', sans-serif; font-size: 10pt; color: #111;\n"
    "       max-width: 186mm; margin: 1em auto; }\n"
    "h1 { font-size: 17pt; margin: 0 0 2pt 0; }\n"
    "h2 { font-size: 12pt; margin: 14pt 0 4pt 0; border-bottom: 1.5pt solid #2a5d8f;\n"
    "     color: #2a5d8f; break-after: avoid; page-break-after: avoid; }\n"
    "p.subtitle { margin: 0 0 8pt 0; color: #444; }\n"
    "table { border-collapse: collapse; width: 100%; margin-bottom: 6pt;\n"
    "        break-inside: avoid; page-break-inside: avoid; }\n"
    "tr { break-inside: avoid; page-break-inside: avoid; }\n"
    "th, td { border: 0.5pt solid #aab; padding: 2pt 5pt; text-align: left;\n"
    "         vertical-align: top; }\n"
    "thead th { background: #2a5d8f; color: white; font-weight: bold; }\n"
    "tbody th { background: #eef2f6; font-weight: normal; width: 42%; }\n"
    "th.value { width: 16%; } th.unit, td.unit { width: 7%; }\n"
    "table.heading th { width: 22%; } table.heading td { width: 28%; }\n"
    "table.steps { width: auto; } table.steps th, table.steps td { min-width: 22mm; }\n"
    "td.failed, p.failed { color: #b00; font-weight: bold; }\n"
    "p.notelabel { margin: 8pt 0 2pt 0; }\n"
    "p.note { margin: 0 0 8pt 0; padding: 3pt 5pt; border: 0.5pt solid #aab;\n"
    "         overflow-wrap: anywhere; }\n"
    ".chart { break-inside: avoid; page-break-inside: avoid; margin: 4pt 0 10pt 0; }\n"
    ".chart svg { width: 100%; height: auto; }\n"
    ".profile { break-inside: avoid; page-break-inside: avoid; }\n"
    "@media print { body { margin: 0; max-width: none; } }\n";

// What Qt's rich text takes of the style above.
const char *const DocumentStyle =
    "body { font-family: Arial, 'Liberation Sans', sans-serif; font-size: 9pt; }\n"
    "h1 { font-size: 16pt; }\n"
    "h2 { font-size: 12pt; color: #2a5d8f; margin-top: 14px; margin-bottom: 4px; }\n"
    "thead th { background-color: #2a5d8f; color: white; font-weight: bold; }\n"
    "th { background-color: #eef2f6; font-weight: normal; text-align: left; }\n"
    "td.failed, p.failed { color: #b00; font-weight: bold; }\n";

} // namespace

// Followed by the section's id, it forms the picture addresses that chartOf() writes.
const QString ChartScheme = QStringLiteral("chart:");

// The same drawing that a browser page embeds, so both flavours can show an identical chart.
QString cloChart(const QJsonObject &clo)
{
    return cloSvg(clo).result();
}

QString stdChart(const QJsonObject &std)
{
    return stdSvg(std).result();
}

namespace {

// The heading in two columns of label and value.
void heading(Markup &m, const QJsonObject &report, Flavour flavour)
{
    const QVector<ReportLayout::Row> heading = ReportLayout::heading(report);
    openTable(m, "heading", flavour, true);
    // Rounded up, so the left column takes the odd row. Rows run down the columns: of 7, the first
    // line holds 0 and 4, and the last holds 3 and an empty pair that keeps the table's shape.
    const int half = (heading.size() + 1) / 2;
    for (int i = 0; i < half; ++i) {
        m.open("tr");
        for (int j : {i, i + half}) {
            if (j < heading.size()) {
                m.element("th", heading.at(j).label);
                td(m, heading.at(j));
            } else {
                m.raw("<th></th><td></td>");
            }
        }
        m.close("tr").line();
    }
    m.close("table").line();
}

// The note as the technician wrote it, line by line, as wide as the page.
void note(Markup &m, const QJsonObject &report)
{
    const QString note = ReportLayout::note(report);
    // A note of nothing but white space leaves out the label and the box as well.
    if (note.trimmed().isEmpty())
        return;
    m.open("p", {{"class", QStringLiteral("notelabel")}}).element("b", tr("Note"));
    m.close("p").line();
    m.open("p", {{"class", QStringLiteral("note")}});
    const QStringList lines = note.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // The break goes between lines, not after the last one; empty lines stay in the list and
        // so keep their height on the page.
        if (i > 0)
            m.raw("<br>\n");
        m.text(lines.at(i));
    }
    m.close("p").line();
}

} // namespace

QString page(const QJsonObject &report, Flavour flavour)
{
    const QString family = report.value("family").toString();
    Markup m;
    m.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    const QString title = tr("Driver report %1").arg(family);
    m.element("title", title).line().raw("<style>\n");
    // Goes in unescaped, since the quotes and signs in the CSS must reach the style element as
    // they are.
    m.raw(flavour == Flavour::Browser ? BrowserStyle : DocumentStyle);
    m.raw("</style>\n</head>\n<body>\n").element("h1", title).line();
    m.element("p",
              tr("What the driver held when it was read, for the customer's records."),
              {{"class", QStringLiteral("subtitle")}})
        .line();
    heading(m, report, flavour);
    note(m, report);
    const int failed = report.value("failedCount").toInt();
    if (failed > 0)
        m.element("p", tr("%1 value(s) could not be read; they show as failed.").arg(failed),
                  {{"class", QStringLiteral("failed")}})
            .line();

    for (const ReportLayout::Section &section : ReportLayout::sections(report)) {
        // Only a section with step columns has a curve to draw.
        const bool profile = !section.steps.columns.isEmpty();
        // The wrapper keeps title, tables and chart on one printed page through the .profile rule,
        // which only the browser style has. The closing tag below depends on the same two
        // conditions, so change them together.
        if (profile && flavour == Flavour::Browser)
            m.open("div", {{"class", QStringLiteral("profile")}}).line();
        m.element("h2", section.title).line();
        valuesTable(m, section.rows, flavour);
        if (profile) {
            stepsTable(m, section.steps, flavour);
            chartOf(m, section.id, report, flavour);
            if (flavour == Flavour::Browser)
                m.close("div").line();
        }
    }
    return m.raw("</body>\n</html>\n").result();
}

} // namespace ReportHtml
