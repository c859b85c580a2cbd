#include "production/recordexport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace RecordExport {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordExport", text);
}

QString timeText(const QDateTime &time)
{
    // With its UTC offset, also for a time taken in local time.
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)
                          : QString();
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray jsonRun(const StoredRun &run)
{
    return QJsonDocument(
               QJsonObject{
                   {"id", run.id},
                   {"start", timeText(run.info.start)},
                   {"end", run.end.isValid() ? QJsonValue(timeText(run.end)) : QJsonValue()},
                   {"host", run.info.host},
                   {"version", run.info.programVersion},
                   {"operator", run.info.operatorName},
                   {"workOrder", run.info.workOrder},
                   {"profile", run.info.profileFile},
                   {"profileSha256", run.info.profileSha256},
                   {"firmware", run.info.firmwareFile},
                   {"firmwareSha256", run.info.firmwareSha256},
                   {"firmwareChecksum", run.info.firmwareChecksum},
                   {"stations", QJsonArray::fromStringList(run.info.stations)},
               })
        .toJson(QJsonDocument::Compact);
}

// Runs a read inside one snapshot; false with *error empty when the sink
// stopped it.
bool reading(ProductionDatabase &db, QString *error, const std::function<bool(bool *)> &read)
{
    if (!db.beginReading(error))
        return false;
    bool sinkFailed = false;
    const bool ok = read(&sinkFailed);
    db.endReading();
    if (ok && sinkFailed)
        error->clear();
    return ok && !sinkFailed;
}

QString percent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return QStringLiteral("\u2013");
    return QString::number(100.0 * double(part) / double(whole), 'f', 1) + QStringLiteral(" %");
}

double share(qint64 part, qint64 whole)
{
    return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

// A slot's bucket: its sort key and its label.
QString bucketKey(const QString &slot, Bucket bucket)
{
    const QDate day = QDate::fromString(slot.left(10), Qt::ISODate);
    switch (bucket) {
    case Bucket::Hour:
        return slot.left(10) + QLatin1Char(' ') + slot.mid(11, 2) + QStringLiteral(":00");
    case Bucket::Week: {
        int year = 0;
        const int week = day.isValid() ? day.weekNumber(&year) : 0;
        return day.isValid() ? QStringLiteral("%1-W%2").arg(year).arg(week, 2, 10, QLatin1Char('0'))
                             : slot;
    }
    case Bucket::Month:
        return slot.left(7);
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return slot.left(10);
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
        return tr("per hour");
    case Bucket::Week:
        return tr("per week");
    case Bucket::Month:
        return tr("per month");
    case Bucket::Day:
    case Bucket::Auto:
        break;
    }
    return tr("per day");
}

// A short label under the trend's bars.
QString axisLabel(const QString &key, Bucket bucket)
{
    switch (bucket) {
    case Bucket::Hour:
        return key.mid(11, 5);
    case Bucket::Day:
        return key.mid(5);
    case Bucket::Week:
        return key.mid(5);
    case Bucket::Month:
    case Bucket::Auto:
        break;
    }
    return key;
}

const char *const Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"%1\" width=\"%2\" "
                        "height=\"%3\" viewBox=\"0 0 %2 %3\" font-family=\"Arial, sans-serif\" "
                        "font-size=\"12\">\n";

QString num(double value)
{
    return QString::number(value, 'f', 1);
}

// Yield per bucket (final as a line, first pass dashed) over the drivers
// per bucket as bars.
QString trendChart(const QVector<QPair<QString, YieldCount>> &buckets, Bucket bucket)
{
    const int width = 900, height = 310, left = 50, right = 60, top = 44, bottom = 40;
    const int plotW = width - left - right, plotH = height - top - bottom;
    QString out = QString::fromLatin1(Svg).arg(QStringLiteral("trend")).arg(width).arg(height);
    if (buckets.isEmpty())
        return out + QStringLiteral("<text x=\"0\" y=\"20\">%1</text>\n</svg>\n")
                         .arg(esc(tr("No drivers.")));
    qint64 most = 1;
    double lowest = 100;
    for (const auto &b : buckets) {
        most = std::max(most, b.second.drivers);
        if (b.second.drivers > 0)
            lowest = std::min(lowest, share(b.second.firstPass, b.second.drivers));
    }
    // The yield axis starts at the ten below the lowest yield, so a line
    // between 96 and 99 % is not flattened against the top.
    const double floorYield = std::min(90.0, std::floor(lowest / 10.0) * 10.0);
    const auto yOf = [&](double yield) {
        return top + plotH * (100.0 - yield) / (100.0 - floorYield);
    };
    const double slotW = double(plotW) / buckets.size();

    // Legend.
    out += QStringLiteral(
               "<rect x=\"%1\" y=\"6\" width=\"12\" height=\"12\" fill=\"#b0bec5\"/>"
               "<text x=\"%2\" y=\"16\">%3</text>\n"
               "<line x1=\"%4\" y1=\"12\" x2=\"%5\" y2=\"12\" stroke=\"#2e7d32\" "
               "stroke-width=\"2.5\"/><text x=\"%6\" y=\"16\">%7</text>\n"
               "<line x1=\"%8\" y1=\"12\" x2=\"%9\" y2=\"12\" stroke=\"#e65100\" "
               "stroke-width=\"2\" stroke-dasharray=\"5,3\"/><text x=\"%10\" y=\"16\">%11</text>\n")
               .arg(left)
               .arg(left + 16)
               .arg(esc(tr("drivers")))
               .arg(left + 90)
               .arg(left + 114)
               .arg(left + 118)
               .arg(esc(tr("final yield")))
               .arg(left + 220)
               .arg(left + 244)
               .arg(left + 248)
               .arg(esc(tr("first-pass yield")));
    // Grid and the yield axis on the left, drivers on the right.
    for (int i = 0; i <= 5; ++i) {
        const double yield = floorYield + (100.0 - floorYield) * i / 5.0;
        const double y = yOf(yield);
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#e0e0e0\"/>"
                              "<text x=\"%4\" y=\"%5\" text-anchor=\"end\">%6 %</text>"
                              "<text x=\"%7\" y=\"%5\">%8</text>\n")
                   .arg(left)
                   .arg(num(y))
                   .arg(left + plotW)
                   .arg(left - 6)
                   .arg(num(y + 4))
                   .arg(QString::number(yield, 'f', yield == std::floor(yield) ? 0 : 1))
                   .arg(left + plotW + 6)
                   .arg(qRound64(double(most) * i / 5.0));
    }
    out += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>\n")
               .arg(left + plotW + 6)
               .arg(top - 14)
               .arg(esc(tr("drivers")));
    const int labelEvery = std::max(1, int(std::ceil(buckets.size() / 14.0)));
    QString finalLine, firstLine;
    for (int i = 0; i < buckets.size(); ++i) {
        const YieldCount &c = buckets.at(i).second;
        const double x = left + slotW * i;
        const double h = double(plotH) * double(c.drivers) / double(most);
        out += QStringLiteral("<rect class=\"drivers\" x=\"%1\" y=\"%2\" width=\"%3\" "
                              "height=\"%4\" fill=\"#b0bec5\"><title>%5: %6 drivers, first "
                              "pass %7, final %8</title></rect>\n")
                   .arg(num(x + slotW * 0.15))
                   .arg(num(top + plotH - h))
                   .arg(num(std::max(1.0, slotW * 0.7)))
                   .arg(num(h))
                   .arg(esc(buckets.at(i).first))
                   .arg(c.drivers)
                   .arg(percent(c.firstPass, c.drivers), percent(c.finalPass, c.drivers));
        if (c.drivers > 0) {
            const double cx = x + slotW / 2;
            finalLine += QStringLiteral("%1,%2 ").arg(num(cx), num(yOf(share(c.finalPass, c.drivers))));
            firstLine += QStringLiteral("%1,%2 ").arg(num(cx), num(yOf(share(c.firstPass, c.drivers))));
        }
        if (i % labelEvery == 0) {
            out += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">%3</text>\n")
                       .arg(num(x + slotW / 2))
                       .arg(top + plotH + 16)
                       .arg(esc(axisLabel(buckets.at(i).first, bucket)));
        }
    }
    out += QStringLiteral("<polyline class=\"final\" points=\"%1\" fill=\"none\" stroke=\"#2e7d32\" "
                          "stroke-width=\"2.5\"/>\n<polyline class=\"first\" points=\"%2\" "
                          "fill=\"none\" stroke=\"#e65100\" stroke-width=\"2\" "
                          "stroke-dasharray=\"5,3\"/>\n")
               .arg(finalLine.trimmed(), firstLine.trimmed());
    out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#555\"/>\n")
               .arg(left)
               .arg(top + plotH)
               .arg(left + plotW);
    // The first and the last bucket named in full under the axis.
    out += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text><text x=\"%4\" y=\"%2\" "
                          "text-anchor=\"end\">%5</text>\n")
               .arg(left)
               .arg(height - 4)
               .arg(esc(buckets.first().first))
               .arg(left + plotW)
               .arg(esc(buckets.last().first));
    return out + QStringLiteral("</svg>\n");
}

QString countRow(const QString &key, const YieldCount &c, const QString &cls = QString())
{
    return QStringLiteral("<tr%1><td>%2</td><td class=\"n\">%3</td><td class=\"n\">%4</td>"
                          "<td class=\"n\">%5</td><td class=\"n\">%6</td><td class=\"n\">%7</td>"
                          "<td class=\"n\">%8</td><td class=\"n\">%9</td></tr>\n")
        .arg(cls, esc(key))
        .arg(c.drivers)
        .arg(c.retests)
        .arg(percent(c.firstPass, c.drivers), percent(c.finalPass, c.drivers))
        .arg(c.passed)
        .arg(c.failed)
        .arg(c.stopped);
}

QString countTable(const QString &id, const QString &keyTitle,
                   const QVector<QPair<QString, YieldCount>> &rows, const YieldCount &total)
{
    QString out = QStringLiteral("<table id=\"%1\">\n<tr><th>%2</th><th>%3</th><th>%4</th>"
                                 "<th>%5</th><th>%6</th><th>%7</th><th>%8</th><th>%9</th></tr>\n")
                      .arg(id, esc(keyTitle), esc(tr("Drivers")), esc(tr("Retests")),
                           esc(tr("First-pass yield")), esc(tr("Final yield")),
                           esc(tr("Passed")), esc(tr("Failed")), esc(tr("Stopped")));
    for (const auto &r : rows)
        out += countRow(r.first, r.second);
    out += countRow(tr("All"), total, QStringLiteral(" class=\"total\""));
    return out + QStringLiteral("</table>\n");
}

} // namespace

bool writeCsv(ProductionDatabase &db, const RecordFilter &filter, const Sink &sink,
              qint64 *records, QString *error)
{
    *records = 0;
    return reading(db, error, [&](bool *sinkFailed) {
        if (!sink(RecordColumns::exportHeader().join(QLatin1Char(',')).toUtf8() + '\n')) {
            *sinkFailed = true;
            return true;
        }
        return db.eachRecord(
            filter,
            [&](const RecordRow &r) {
                ++*records;
                return sink(RecordColumns::exportLine(r));
            },
            error, sinkFailed);
    });
}

bool writeJson(ProductionDatabase &db, const RecordFilter &filter, const Sink &sink,
               qint64 *records, QString *error)
{
    *records = 0;
    return reading(db, error, [&](bool *sinkFailed) {
        if (!sink("{\n\"runs\": [\n")) {
            *sinkFailed = true;
            return true;
        }
        bool first = true;
        if (!db.eachRun(
                filter,
                [&](const StoredRun &run) {
                    const QByteArray line = (first ? QByteArray() : QByteArray(",\n")) + jsonRun(run);
                    first = false;
                    return sink(line);
                },
                error, sinkFailed))
            return false;
        if (*sinkFailed)
            return true;
        if (!sink("\n],\n\"records\": [\n")) {
            *sinkFailed = true;
            return true;
        }
        first = true;
        if (!db.eachRecord(
                filter,
                [&](const RecordRow &r) {
                    ++*records;
                    const QByteArray line = (first ? QByteArray() : QByteArray(",\n"))
                                            + RecordColumns::jsonRecord(r);
                    first = false;
                    return sink(line);
                },
                error, sinkFailed))
            return false;
        if (!*sinkFailed && !sink("\n]\n}\n"))
            *sinkFailed = true;
        return true;
    });
}

Bucket bucketFor(const RecordSpan &span, const RecordFilter &filter)
{
    const QDateTime from = filter.since.isValid() ? filter.since : span.first;
    const QDateTime to = filter.until.isValid() ? filter.until : span.last;
    if (!from.isValid() || !to.isValid())
        return Bucket::Hour;
    const qint64 seconds = from.secsTo(to);
    if (seconds <= 2 * 86400)
        return Bucket::Hour;
    if (seconds <= 62 * 86400)
        return Bucket::Day;
    return Bucket::Week;
}

QString failureChart(const YieldTallies &tallies)
{
    QVector<QPair<QString, qint64>> steps = tallies.failuresByStep;
    for (auto &s : steps) {
        if (s.first.isEmpty())
            s.first = tr("(none)");
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const QPair<QString, qint64> &a, const QPair<QString, qint64> &b) {
                         return a.second != b.second ? a.second > b.second : a.first < b.first;
                     });
    qint64 all = 0;
    for (const auto &s : steps)
        all += s.second;
    const int width = 520, height = 280, left = 50, right = 50, top = 24, bottom = 44;
    const int plotW = width - left - right, plotH = height - top - bottom;
    QString out = QString::fromLatin1(Svg).arg(QStringLiteral("failures")).arg(width).arg(height);
    if (steps.isEmpty())
        return out + QStringLiteral("<text x=\"0\" y=\"20\">%1</text>\n</svg>\n")
                         .arg(esc(tr("No failures.")));
    const qint64 most = steps.first().second;
    const double slotW = double(plotW) / steps.size();
    for (int i = 0; i <= 4; ++i) {
        const double y = top + plotH * (1.0 - i / 4.0);
        out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#e0e0e0\"/>"
                              "<text x=\"%4\" y=\"%5\">%6 %</text>\n")
                   .arg(left)
                   .arg(num(y))
                   .arg(left + plotW)
                   .arg(left + plotW + 6)
                   .arg(num(y + 4))
                   .arg(25 * i);
    }
    QString line;
    qint64 cumulative = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const qint64 count = steps.at(i).second;
        cumulative += count;
        const double x = left + slotW * i;
        const double h = double(plotH) * double(count) / double(most);
        out += QStringLiteral("<rect class=\"bar\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                              "fill=\"#c0392b\"><title>%5: %6</title></rect>\n"
                              "<text x=\"%7\" y=\"%8\" text-anchor=\"middle\">%6</text>\n"
                              "<text x=\"%7\" y=\"%9\" text-anchor=\"middle\">%5</text>\n")
                   .arg(num(x + slotW * 0.15))
                   .arg(num(top + plotH - h))
                   .arg(num(slotW * 0.7))
                   .arg(num(h))
                   .arg(esc(steps.at(i).first))
                   .arg(count)
                   .arg(num(x + slotW / 2))
                   .arg(num(top + plotH - h - 4))
                   .arg(top + plotH + 16);
        const double y = top + plotH * (1.0 - double(cumulative) / double(all));
        line += QStringLiteral("%1,%2 ").arg(num(x + slotW / 2), num(y));
        out += QStringLiteral("<circle class=\"cumulative\" cx=\"%1\" cy=\"%2\" r=\"3\" "
                              "fill=\"#1f4e79\"><title>%3</title></circle>\n")
                   .arg(num(x + slotW / 2), num(y), percent(cumulative, all));
    }
    out += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"#1f4e79\" "
                          "stroke-width=\"2\"/>\n")
               .arg(line.trimmed());
    out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#555\"/>\n"
                          "<text x=\"%1\" y=\"%4\">%5</text>\n")
               .arg(left)
               .arg(top + plotH)
               .arg(left + plotW)
               .arg(height - 6)
               .arg(esc(tr("failures by step; the line: their cumulative share")));
    return out + QStringLiteral("</svg>\n");
}

QString stationChart(const YieldTallies &tallies)
{
    QMap<QString, YieldCount> stations;
    for (const YieldTallies::Cell &cell : tallies.cells)
        stations[cell.station].add(cell.count);
    const int label = 110, barW = 300, rowH = 44, top = 26;
    const int width = label + barW + 70;
    const int height = top + std::max(1, int(stations.size())) * rowH + 8;
    QString out = QString::fromLatin1(Svg).arg(QStringLiteral("stations")).arg(width).arg(height);
    out += QStringLiteral("<rect x=\"%1\" y=\"4\" width=\"12\" height=\"12\" fill=\"#2e7d32\"/>"
                          "<text x=\"%2\" y=\"14\">%3</text>"
                          "<rect x=\"%4\" y=\"4\" width=\"12\" height=\"12\" fill=\"#e65100\"/>"
                          "<text x=\"%5\" y=\"14\">%6</text>\n")
               .arg(label)
               .arg(label + 16)
               .arg(esc(tr("final yield")))
               .arg(label + 110)
               .arg(label + 126)
               .arg(esc(tr("first-pass yield")));
    int i = 0;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it, ++i) {
        const YieldCount &c = it.value();
        const int y = top + i * rowH;
        const double finalW = barW * share(c.finalPass, c.drivers) / 100.0;
        const double firstW = barW * share(c.firstPass, c.drivers) / 100.0;
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>\n"
                              "<rect x=\"%4\" y=\"%5\" width=\"%6\" height=\"16\" fill=\"#2e7d32\">"
                              "<title>%3: final yield %7</title></rect>"
                              "<text x=\"%8\" y=\"%9\">%7</text>\n"
                              "<rect x=\"%4\" y=\"%10\" width=\"%11\" height=\"16\" fill=\"#e65100\">"
                              "<title>%3: first-pass yield %12</title></rect>"
                              "<text x=\"%13\" y=\"%14\">%12</text>\n")
                   .arg(label - 8)
                   .arg(y + 21)
                   .arg(esc(it.key()))
                   .arg(label)
                   .arg(y + 2)
                   .arg(num(finalW))
                   .arg(percent(c.finalPass, c.drivers))
                   .arg(num(label + finalW + 5))
                   .arg(y + 15)
                   .arg(y + 20)
                   .arg(num(firstW))
                   .arg(percent(c.firstPass, c.drivers))
                   .arg(num(label + firstW + 5))
                   .arg(y + 33);
    }
    return out + QStringLiteral("</svg>\n");
}

QString yieldReport(const YieldTallies &tallies, const RecordSpan &span,
                    const RecordFilter &filter, Bucket bucket, const QDateTime &made)
{
    if (bucket == Bucket::Auto)
        bucket = bucketFor(span, filter);
    YieldCount total;
    QMap<QString, YieldCount> stations, buckets, stoppedAt;
    for (const YieldTallies::Cell &cell : tallies.cells) {
        total.add(cell.count);
        stations[cell.station].add(cell.count);
        buckets[bucketKey(cell.slot, bucket)].add(cell.count);
    }
    QVector<QPair<QString, YieldCount>> stationRows, bucketRows;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        stationRows.append({it.key(), it.value()});
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        bucketRows.append({it.key(), it.value()});

    const QString title = tr("Production yield");
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    out += QStringLiteral("<title>") + esc(title) + QStringLiteral("</title>\n");
    out += QStringLiteral(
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
        "</style>\n</head>\n<body>\n");
    out += QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n");

    QStringList scope;
    if (!filter.workOrder.isEmpty())
        scope.append(tr("work order %1").arg(filter.workOrder));
    if (!filter.station.isEmpty())
        scope.append(tr("station %1").arg(filter.station));
    if (filter.since.isValid())
        scope.append(tr("since %1").arg(timeText(filter.since)));
    if (filter.until.isValid())
        scope.append(tr("until %1").arg(timeText(filter.until)));
    QString range;
    if (span.records > 0) {
        range = tr(" from %1 to %2")
                    .arg(span.first.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         span.last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    out += QStringLiteral("<p>")
           + esc(tr("Records: %1; %2 records%3. Made %4.")
                     .arg(scope.isEmpty() ? tr("all") : scope.join(QStringLiteral(", ")))
                     .arg(span.records)
                     .arg(range, timeText(made)))
           + QStringLiteral("</p>\n");
    out += QStringLiteral("<p class=\"summary\">")
           + tr("<b>%1</b> drivers: first-pass yield <b>%2</b>, final yield <b>%3</b>, "
                "%4 retested.")
                 .arg(total.drivers)
                 .arg(esc(percent(total.firstPass, total.drivers)),
                      esc(percent(total.finalPass, total.drivers)))
                 .arg(total.retests)
           + QStringLiteral(" ")
           + esc(tr("%1 records passed, %2 failed.").arg(total.passed).arg(total.failed));
    if (total.stopped > 0) {
        QStringList where;
        for (const auto &s : stationRows) {
            if (s.second.stopped > 0)
                where.append(QStringLiteral("%1: %2").arg(s.first).arg(s.second.stopped));
        }
        out += QStringLiteral(" <span id=\"stopped\">")
               + esc(tr("%1 drivers stopped by the operator (%2), counted in no yield.")
                         .arg(total.stopped)
                         .arg(where.join(QStringLiteral(", "))))
               + QStringLiteral("</span>");
    }
    out += QStringLiteral("</p>\n");

    out += QStringLiteral("<h2>") + esc(tr("Yield %1").arg(perBucketTitle(bucket)))
           + QStringLiteral("</h2>\n<div class=\"chart\">\n") + trendChart(bucketRows, bucket)
           + QStringLiteral("</div>\n");
    out += QStringLiteral("<div class=\"charts\">\n<div>\n<h2>") + esc(tr("Failures by step"))
           + QStringLiteral("</h2>\n") + failureChart(tallies)
           + QStringLiteral("</div>\n<div>\n<h2>") + esc(tr("Yield per station"))
           + QStringLiteral("</h2>\n") + stationChart(tallies)
           + QStringLiteral("</div>\n</div>\n");

    out += QStringLiteral("<h2>") + esc(tr("Per station")) + QStringLiteral("</h2>\n");
    out += countTable(QStringLiteral("per-station"), tr("Station"), stationRows, total);

    // A shift's few orders and hours are open; a year's stay folded.
    out += QStringLiteral("<details%1>\n<summary>%2</summary>\n")
               .arg(tallies.workOrders.size() <= 24 ? QStringLiteral(" open") : QString())
               .arg(esc(tr("Per work order (%1 rows)").arg(tallies.workOrders.size())));
    out += QStringLiteral("<table id=\"per-order\">\n<tr><th>%1</th><th>%2</th><th>%3</th>"
                          "<th>%4</th><th>%5</th></tr>\n")
               .arg(esc(tr("Work order")), esc(tr("Passed")), esc(tr("Failed")),
                    esc(tr("Yield of records")), esc(tr("Stopped")));
    for (const auto &order : tallies.workOrders) {
        const YieldCount &c = order.second;
        out += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td class=\"n\">%3</td>"
                              "<td class=\"n\">%4</td><td class=\"n\">%5</td></tr>\n")
                   .arg(esc(order.first.isEmpty() ? tr("(none)") : order.first))
                   .arg(c.passed)
                   .arg(c.failed)
                   .arg(percent(c.passed, c.passed + c.failed))
                   .arg(c.stopped);
    }
    out += QStringLiteral("</table>\n</details>\n");

    out += QStringLiteral("<details%1>\n<summary>%2</summary>\n")
               .arg(bucketRows.size() <= 24 ? QStringLiteral(" open") : QString())
               .arg(esc(tr("Per %1 (%2 rows)")
                            .arg(bucketTitle(bucket).toLower())
                            .arg(bucketRows.size())));
    out += countTable(QStringLiteral("per-bucket"), bucketTitle(bucket), bucketRows, total);
    out += QStringLiteral("</details>\n");

    out += QStringLiteral("<h2>") + esc(tr("Duplicates")) + QStringLiteral("</h2>\n");
    if (tallies.duplicates == 0) {
        out += QStringLiteral("<p>") + esc(tr("No identification number was recorded twice."))
               + QStringLiteral("</p>\n");
    } else {
        const QString count =
            tallies.duplicates > tallies.firstDuplicates.size()
                ? tr("%1 records of an identification number that had passed before; the "
                     "first %2 are listed.")
                      .arg(tallies.duplicates)
                      .arg(tallies.firstDuplicates.size())
                : tr("%1 records of an identification number that had passed before.")
                      .arg(tallies.duplicates);
        out += QStringLiteral("<p id=\"duplicate-count\">") + esc(count) + QStringLiteral("</p>\n");
        out += QStringLiteral("<table id=\"duplicates\">\n<tr><th>%1</th><th>%2</th><th>%3</th>"
                              "<th>%4</th><th>%5</th><th>%6</th></tr>\n")
                   .arg(esc(tr("Time")), esc(tr("Station")), esc(tr("Identification")),
                        esc(tr("GTIN")), esc(tr("Work order")), esc(tr("Result")));
        for (const RecordRow &r : tallies.firstDuplicates) {
            out += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                                  "<td>%6</td></tr>\n")
                       .arg(esc(r.time), esc(r.station), esc(r.identification), esc(r.gtin),
                            esc(r.workOrder), esc(r.result));
        }
        out += QStringLiteral("</table>\n");
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

bool yieldReport(ProductionDatabase &db, const RecordFilter &filter, Bucket bucket,
                 const QDateTime &made, QString *page, qint64 *records, QString *error)
{
    *records = 0;
    if (!db.beginReading(error))
        return false;
    RecordSpan span;
    YieldTallies tallies;
    bool ok = db.span(filter, &span, error);
    if (ok && bucket == Bucket::Auto)
        bucket = bucketFor(span, filter);
    ok = ok && db.yieldTallies(filter, &tallies, error);
    db.endReading();
    if (!ok)
        return false;
    for (const YieldTallies::Cell &cell : tallies.cells)
        span.records += cell.count.passed + cell.count.failed + cell.count.stopped;
    *records = span.records;
    *page = yieldReport(tallies, span, filter, bucket, made);
    return true;
}

bool parseTime(const QString &text, QDateTime *time, bool *dateOnly)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?"
        "(Z|[+-][0-9]{2}:?[0-9]{2}|[+-][0-9]{2})?)?\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    if (m.capturedLength(4) == 0) {
        *time = date.startOfDay();
        if (dateOnly)
            *dateOnly = true;
        return time->isValid();
    }
    const QString fraction = m.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
    const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                      fraction.toInt());
    if (!clock.isValid())
        return false;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        *time = QDateTime(date, clock, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        *time = QDateTime(date, clock, Qt::UTC);
    } else {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 14 || minutes > 59)
            return false;
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith('-') ? -1 : 1);
        *time = QDateTime(date, clock, Qt::OffsetFromUTC, offset);
    }
    if (dateOnly)
        *dateOnly = false;
    return time->isValid();
}

} // namespace RecordExport
