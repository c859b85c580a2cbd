#include "core/report/reporthtml.h"

#include "core/addon/profileseries.h"
#include "core/addon/stdbank.h"
#include "core/report/reportlayout.h"
#include "core/report/settingsreport.h"

#include <QCoreApplication>

#include <QPointF>
#include <QStringList>
#include <QTime>
#include <QVector>

namespace ReportHtml {

namespace {

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// ---------------------------------------------------------------- charts

struct Tick
{
    qreal at;
    QString label;
};

struct Chart
{
    QString id;
    qreal xMin, xMax, yMin, yMax;
    QVector<Tick> xTicks, yTicks;
    QString xTitle, yTitle;
};

// Large enough to read on A4 (the page's width at 96 px to the inch).
constexpr int Width = 680, Height = 360;
constexpr int Left = 64, Right = 20, Top = 16, Bottom = 56;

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
    qreal t0 = 0, t1 = 1;
    const qreal p[4] = {-dx, dx, -dy, dy};
    const qreal q[4] = {a->x() - c.xMin, c.xMax - a->x(), a->y() - c.yMin, c.yMax - a->y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
    }
    if (t0 > t1)
        return false;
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
    const auto y = [&](qreal v) { return Top + (c.yMax - v) / (c.yMax - c.yMin) * plotH; };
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
                              "<text x=\"%1\" y=\"%4\" font-size=\"12\" text-anchor=\"middle\">"
                              "%5</text>\n")
                   .arg(num(x(t.at)), num(Top), num(Top + plotH), num(Top + plotH + 17),
                        esc(t.label));
    }
    for (const Tick &t : c.yTicks) {
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#ddd\"/>"
                              "<text x=\"%4\" y=\"%5\" font-size=\"12\" text-anchor=\"end\">"
                              "%6</text>\n")
                   .arg(num(Left), num(y(t.at)), num(Left + plotW), num(Left - 6),
                        num(y(t.at) + 4), esc(t.label));
    }
    out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"13\" text-anchor=\"middle\">%3"
                          "</text>\n")
               .arg(num(Left + plotW / 2), num(Height - 10), esc(c.xTitle));
    out += QStringLiteral("<text x=\"18\" y=\"%1\" font-size=\"13\" text-anchor=\"middle\" "
                          "transform=\"rotate(-90 18 %1)\">%2</text>\n")
               .arg(num(Top + plotH / 2), esc(c.yTitle));
    if (!points.isEmpty()) {
        QString path;
        QPointF last(qQNaN(), qQNaN());
        for (int i = 1; i < points.size(); ++i) {
            QPointF a = points.at(i - 1), b = points.at(i);
            if (!clipSegment(c, &a, &b))
                continue;
            const QPointF from(x(a.x()), y(a.y())), to(x(b.x()), y(b.y()));
            if (from != last)
                path += QStringLiteral("M%1,%2 ").arg(num(from.x()), num(from.y()));
            path += QStringLiteral("L%1,%2 ").arg(num(to.x()), num(to.y()));
            last = to;
        }
        out += QStringLiteral("<path class=\"curve\" fill=\"none\" stroke=\"rgb(71,163,255)\" "
                              "stroke-width=\"2\" d=\"%1\"/>\n")
                   .arg(path.trimmed());
    } else {
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"13\" text-anchor=\"middle\" "
                              "fill=\"#b00\">%3</text>\n")
                   .arg(num(Left + plotW / 2), num(Top + plotH / 2), esc(note));
    }
    return out + QStringLiteral("</svg>\n");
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
    for (const QJsonValue &step : steps) {
        const QJsonValue v = step.toObject().value(key);
        if (!v.isDouble())
            return false;
        values->append(v.toInt());
    }
    return !values->isEmpty();
}

const QString NoCurve = QStringLiteral("no curve: a value of the profile failed");

} // namespace

QString cloChart(const QJsonObject &clo)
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
    for (const QPointF &p : points)
        last = qMax(last, int(p.x()));
    const int span = points.isEmpty() ? 250 : last;
    int tick = 1;
    for (int step : {1, 2, 5, 10, 20, 25, 50}) {
        tick = step;
        if (span / step < 10)
            break;
    }
    const int end = points.isEmpty() ? 255 : (span / tick + 1) * tick;
    QList<int> xMarks;
    for (int at = 0; at <= end; at += tick)
        xMarks.append(at);
    Chart c{QStringLiteral("clo-chart"), 0, qreal(end), 50, 150, marks(xMarks),
            marks({50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}),
            QStringLiteral("Operation Time (K Hours)"), QStringLiteral("Output Level (%)")};
    return svg(c, points, NoCurve);
}

QString stdChart(const QJsonObject &std)
{
    const int mode = SettingsReport::stdModeIndex(std.value("mode").toString());
    // The chart's day starts at the mode's base: 24 hours in two-hour ticks.
    const QTime base = StdBank::baseTime(qMax(mode, 0));
    Chart c{QStringLiteral("std-chart"), 0, ProfileSeries::DayMinutes, 0, 100, {},
            marks({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}),
            QStringLiteral("Operation Time (HH:MM)"),
            QStringLiteral("Output Level (%)")};
    for (int i = 0; i <= 12; ++i)
        c.xTicks.append({qreal(i * 120), base.addSecs(i * 7200).toString(QStringLiteral("hh:mm"))});

    const QJsonObject steps = std.value("steps").toObject();
    QList<QTime> times;
    QList<int> levels;
    bool whole = mode >= 0 && stepNumbers(steps, QStringLiteral("level"), &levels);
    for (const QJsonValue &step : steps) {
        const QTime t = QTime::fromString(step.toObject().value("time").toString(),
                                          QStringLiteral("hh:mm"));
        whole = whole && t.isValid();
        times.append(t);
    }
    QVector<QPointF> points;
    if (whole)
        points = ProfileSeries::stdPoints(mode, times, levels);
    return svg(c, points, NoCurve);
}

namespace {

QString td(const ReportLayout::Row &r)
{
    return r.failed ? QStringLiteral("<td class=\"failed\">failed</td>")
                    : QStringLiteral("<td>") + esc(r.value) + QStringLiteral("</td>");
}

// A values table: label | value | unit | meaning.
QString valuesTable(const QVector<ReportLayout::Row> &rows, Flavour flavour)
{
    QString out = flavour == Flavour::Document
                      ? QStringLiteral("<table class=\"values\" width=\"100%\" border=\"1\" "
                                       "cellspacing=\"0\" cellpadding=\"3\">\n")
                      : QStringLiteral("<table class=\"values\">\n");
    out += QStringLiteral("<thead><tr><th class=\"label\" width=\"38%\">%1</th>"
                          "<th class=\"value\" width=\"20%\">%2</th>"
                          "<th class=\"unit\" width=\"7%\">%3</th><th>%4</th></tr></thead>\n"
                          "<tbody>\n")
               .arg(esc(QCoreApplication::translate("ReportHtml", "Item")),
                    esc(QCoreApplication::translate("ReportHtml", "Value")),
                    esc(QCoreApplication::translate("ReportHtml", "Unit")),
                    esc(QCoreApplication::translate("ReportHtml", "Meaning")));
    for (const ReportLayout::Row &r : rows)
        out += QStringLiteral("<tr><th>") + esc(r.label) + QStringLiteral("</th>") + td(r)
            + QStringLiteral("<td class=\"unit\">") + esc(r.unit)
            + QStringLiteral("</td><td>") + esc(r.meaning) + QStringLiteral("</td></tr>\n");
    return out + QStringLiteral("</tbody></table>\n");
}

QString stepsTable(const ReportLayout::StepTable &t, Flavour flavour)
{
    QString out = flavour == Flavour::Document
                      ? QStringLiteral("<table class=\"steps\" border=\"1\" cellspacing=\"0\" "
                                       "cellpadding=\"3\">\n")
                      : QStringLiteral("<table class=\"steps\">\n");
    out += QStringLiteral("<thead><tr><th>")
        + esc(QCoreApplication::translate("ReportHtml", "Step")) + QStringLiteral("</th>");
    for (const QString &c : t.columns)
        out += QStringLiteral("<th>") + esc(c) + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const QVector<ReportLayout::Row> &cells : t.rows) {
        out += QStringLiteral("<tr><th>") + esc(cells.first().label) + QStringLiteral("</th>");
        for (int i = 1; i < cells.size(); ++i)
            out += td(cells.at(i));
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</tbody></table>\n");
}

QString chartOf(const QString &id, const QJsonObject &report, Flavour flavour)
{
    if (flavour == Flavour::Document)
        return QStringLiteral("<p class=\"chart\"><img src=\"%1%2\" width=\"%3\" height=\"%4\">"
                              "</p>\n")
            .arg(ChartScheme, id)
            .arg(Width)
            .arg(Height);
    const QJsonObject profile = report.value(id).toObject();
    return QStringLiteral("<div class=\"chart\">\n")
        + (id == QLatin1String("clo") ? cloChart(profile) : stdChart(profile))
        + QStringLiteral("</div>\n");
}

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

const QString ChartScheme = QStringLiteral("chart:");

QString page(const QJsonObject &report, Flavour flavour)
{
    const QString family = report.value("family").toString();
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    const QString title = QCoreApplication::translate("ReportHtml", "Driver report %1").arg(family);
    out += QStringLiteral("<title>") + esc(title) + QStringLiteral("</title>\n<style>\n");
    out += QLatin1String(flavour == Flavour::Browser ? BrowserStyle : DocumentStyle);
    out += QStringLiteral("</style>\n</head>\n<body>\n");
    out += QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n");
    out += QStringLiteral("<p class=\"subtitle\">")
        + esc(QCoreApplication::translate("ReportHtml",
                                          "What the driver held when it was read, for the "
                                          "customer's records."))
        + QStringLiteral("</p>\n");

    // The heading in two columns of label and value.
    const QVector<ReportLayout::Row> heading = ReportLayout::heading(report);
    out += flavour == Flavour::Document
               ? QStringLiteral("<table class=\"heading\" width=\"100%\" border=\"1\" "
                                "cellspacing=\"0\" cellpadding=\"3\">\n")
               : QStringLiteral("<table class=\"heading\">\n");
    const int half = (heading.size() + 1) / 2;
    for (int i = 0; i < half; ++i) {
        out += QStringLiteral("<tr>");
        for (int j : {i, i + half}) {
            if (j < heading.size())
                out += QStringLiteral("<th>") + esc(heading.at(j).label) + QStringLiteral("</th>")
                    + td(heading.at(j));
            else
                out += QStringLiteral("<th></th><td></td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    // The note as the technician wrote it, line by line, as wide as the page.
    const QString note = ReportLayout::note(report);
    if (!note.trimmed().isEmpty()) {
        out += QStringLiteral("<p class=\"notelabel\"><b>")
            + esc(QCoreApplication::translate("ReportHtml", "Note")) + QStringLiteral("</b></p>\n");
        out += QStringLiteral("<p class=\"note\">")
            + esc(note).replace(QLatin1Char('\n'), QLatin1String("<br>\n"))
            + QStringLiteral("</p>\n");
    }
    const int failed = report.value("failedCount").toInt();
    if (failed > 0)
        out += QStringLiteral("<p class=\"failed\">")
            + esc(QCoreApplication::translate("ReportHtml",
                                              "%1 value(s) could not be read; they show as "
                                              "failed.")
                      .arg(failed))
            + QStringLiteral("</p>\n");

    for (const ReportLayout::Section &section : ReportLayout::sections(report)) {
        const bool profile = !section.steps.columns.isEmpty();
        if (profile && flavour == Flavour::Browser)
            out += QStringLiteral("<div class=\"profile\">\n");
        out += QStringLiteral("<h2>") + esc(section.title) + QStringLiteral("</h2>\n");
        out += valuesTable(section.rows, flavour);
        if (profile) {
            out += stepsTable(section.steps, flavour);
            out += chartOf(section.id, report, flavour);
            if (flavour == Flavour::Browser)
                out += QStringLiteral("</div>\n");
        }
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

} // namespace ReportHtml
