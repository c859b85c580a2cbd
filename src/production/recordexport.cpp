#include "production/recordexport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace RecordExport {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordExport", text);
}

QString csvField(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"'))
        && !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

// The steps in the order a driver goes through them; a step this list does
// not know follows them in the chart, by name.
const QStringList StepOrder = {
    QStringLiteral("detect"),   QStringLiteral("update-mode"), QStringLiteral("download"),
    QStringLiteral("firmware-info"), QStringLiteral("redetect"), QStringLiteral("apply"),
    QStringLiteral("verify"),   QStringLiteral("identity"),
};

struct Tally
{
    int passed = 0;
    int failed = 0;
    // A driver stopped by the operator is neither: it stays out of the yield.
    void add(const DriverRecord &r)
    {
        if (!r.stopped)
            r.passed ? ++passed : ++failed;
    }
};

QString yieldText(const Tally &t)
{
    const int all = t.passed + t.failed;
    if (all == 0)
        return QStringLiteral("\u2013");
    return QString::number(100.0 * t.passed / all, 'f', 1) + QStringLiteral(" %");
}

QString tallyTable(const QString &heading, const QString &keyTitle,
                   const QVector<QPair<QString, Tally>> &rows, const Tally &total)
{
    QString out = QStringLiteral("<h2>") + esc(heading) + QStringLiteral("</h2>\n<table>\n");
    out += QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>\n")
               .arg(esc(keyTitle), esc(tr("Passed")), esc(tr("Failed")), esc(tr("Yield")));
    const auto row = [](const QString &key, const Tally &t, const QString &cls) {
        return QStringLiteral("<tr%1><td>%2</td><td class=\"n\">%3</td><td class=\"n\">%4</td>"
                              "<td class=\"n\">%5</td></tr>\n")
            .arg(cls, esc(key))
            .arg(t.passed)
            .arg(t.failed)
            .arg(yieldText(t));
    };
    for (const auto &r : rows)
        out += row(r.first, r.second, QString());
    out += row(tr("All"), total, QStringLiteral(" class=\"total\""));
    return out + QStringLiteral("</table>\n");
}

template <typename KeyOf>
QVector<QPair<QString, Tally>> tallyBy(const Selection &s, KeyOf keyOf)
{
    QMap<QString, Tally> map;
    for (const DriverRecord &r : s.records)
        map[keyOf(r)].add(r);
    QVector<QPair<QString, Tally>> rows;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        rows.append({it.key(), it.value()});
    return rows;
}

} // namespace

const StoredRun *Selection::run(qint64 id) const
{
    for (const StoredRun &r : runs) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

bool select(ProductionDatabase &db, const RecordFilter &filter, Selection *selection,
            QString *error)
{
    selection->filter = filter;
    if (!db.records(filter, &selection->records, error))
        return false;
    QVector<qint64> ids;
    QSet<qint64> seen;
    for (const DriverRecord &r : selection->records) {
        if (!seen.contains(r.runId)) {
            seen.insert(r.runId);
            ids.append(r.runId);
        }
    }
    return db.runs(ids, &selection->runs, error);
}

QStringList csvHeader()
{
    return {"time",          "station",         "family",           "product_index",
            "gtin",          "identification",  "firmware_version", "firmware_file_version",
            "firmware_checksum", "result",      "step",             "message",
            "duration_s",    "duplicate",       "identity_known",   "operator",
            "work_order",    "run",             "record_id"};
}

QByteArray csv(const Selection &selection)
{
    QString out = csvHeader().join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const DriverRecord &r : selection.records) {
        const StoredRun *run = selection.run(r.runId);
        const QStringList fields = {
            timeText(r.time),
            r.station,
            r.family,
            r.productIndex,
            r.gtin,
            r.identification,
            r.firmwareVersion,
            r.firmwareFileVersion,
            run ? run->info.firmwareChecksum : QString(),
            r.result(),
            r.step,
            r.message,
            QString::number(r.seconds, 'f', 1),
            r.duplicate ? QStringLiteral("yes") : QStringLiteral("no"),
            r.identityKnown ? QStringLiteral("yes") : QStringLiteral("no"),
            run ? run->info.operatorName : QString(),
            run ? run->info.workOrder : QString(),
            QString::number(r.runId),
            r.recordId,
        };
        QStringList quoted;
        for (const QString &f : fields)
            quoted.append(csvField(f));
        out += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray json(const Selection &selection)
{
    QJsonArray runs;
    for (const StoredRun &run : selection.runs) {
        runs.append(QJsonObject{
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
        });
    }
    QJsonArray records;
    for (const DriverRecord &r : selection.records) {
        records.append(QJsonObject{
            {"id", r.recordId},
            {"run", r.runId},
            {"station", r.station},
            {"time", timeText(r.time)},
            {"family", r.family},
            {"productIndex", r.productIndex},
            {"gtin", r.gtin},
            {"identification", r.identification},
            {"firmwareVersion", r.firmwareVersion},
            {"firmwareFileVersion", r.firmwareFileVersion},
            {"identityKnown", r.identityKnown},
            {"result", r.result()},
            {"step", r.step},
            {"message", r.message},
            {"durationSeconds", r.seconds},
            {"duplicate", r.duplicate},
        });
    }
    return QJsonDocument(QJsonObject{{"runs", runs}, {"records", records}})
        .toJson(QJsonDocument::Indented);
}

QString failureChart(const Selection &selection)
{
    QMap<QString, int> byStep;
    for (const DriverRecord &r : selection.records) {
        if (!r.passed && !r.stopped)
            ++byStep[r.step.isEmpty() ? tr("(none)") : r.step];
    }
    QStringList steps = byStep.keys();
    std::stable_sort(steps.begin(), steps.end(), [](const QString &a, const QString &b) {
        const int ia = StepOrder.indexOf(a), ib = StepOrder.indexOf(b);
        return (ia < 0 ? StepOrder.size() : ia) < (ib < 0 ? StepOrder.size() : ib);
    });
    int most = 0;
    for (int n : byStep)
        most = std::max(most, n);

    const int label = 130, barWidth = 420, rowHeight = 26, top = 10;
    const int width = label + barWidth + 60;
    const int height = top * 2 + std::max(1, int(steps.size())) * rowHeight;
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"failures\" "
                                 "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                                 "font-family=\"Arial, sans-serif\" font-size=\"12\">\n")
                      .arg(width)
                      .arg(height);
    if (steps.isEmpty()) {
        out += QStringLiteral("<text x=\"0\" y=\"%1\">%2</text>\n")
                   .arg(top + 16)
                   .arg(esc(tr("No failures.")));
    }
    for (int i = 0; i < steps.size(); ++i) {
        const int count = byStep.value(steps.at(i));
        const int y = top + i * rowHeight;
        const int w = most > 0 ? std::max(2, barWidth * count / most) : 0;
        out += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>\n")
                   .arg(label - 8)
                   .arg(y + 16)
                   .arg(esc(steps.at(i)));
        out += QStringLiteral("<rect class=\"bar\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"18\" "
                              "fill=\"#c0392b\"><title>%4: %5</title></rect>\n")
                   .arg(label)
                   .arg(y + 3)
                   .arg(w)
                   .arg(esc(steps.at(i)))
                   .arg(count);
        out += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>\n")
                   .arg(label + w + 6)
                   .arg(y + 16)
                   .arg(count);
    }
    return out + QStringLiteral("</svg>\n");
}

QString yieldReport(const Selection &selection, const QDateTime &made)
{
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
        "p.summary { font-size: 12pt; }\n"
        "</style>\n</head>\n<body>\n");
    out += QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n");

    Tally total;
    for (const DriverRecord &r : selection.records)
        total.add(r);
    QStringList scope;
    if (!selection.filter.workOrder.isEmpty())
        scope.append(tr("work order %1").arg(selection.filter.workOrder));
    if (selection.filter.since.isValid())
        scope.append(tr("since %1").arg(timeText(selection.filter.since)));
    out += QStringLiteral("<p>") + esc(tr("Records: %1. Made %2.")
                                           .arg(scope.isEmpty() ? tr("all") : scope.join(", "),
                                                timeText(made)))
           + QStringLiteral("</p>\n");
    out += QStringLiteral("<p class=\"summary\">")
           + esc(tr("%1 passed, %2 failed, yield %3")
                     .arg(total.passed)
                     .arg(total.failed)
                     .arg(yieldText(total)))
           + QStringLiteral("</p>\n");

    out += tallyTable(tr("Per station"), tr("Station"),
                      tallyBy(selection, [](const DriverRecord &r) { return r.station; }), total);
    out += tallyTable(tr("Per hour"), tr("Hour"),
                      tallyBy(selection,
                              [](const DriverRecord &r) {
                                  return r.time.toString(QStringLiteral("yyyy-MM-dd HH:00"));
                              }),
                      total);
    out += tallyTable(tr("Per work order"), tr("Work order"),
                      tallyBy(selection,
                              [&selection](const DriverRecord &r) {
                                  const StoredRun *run = selection.run(r.runId);
                                  return run && !run->info.workOrder.isEmpty()
                                             ? run->info.workOrder
                                             : tr("(none)");
                              }),
                      total);

    out += QStringLiteral("<h2>") + esc(tr("Failures by step")) + QStringLiteral("</h2>\n");
    out += QStringLiteral("<div class=\"chart\">\n") + failureChart(selection)
           + QStringLiteral("</div>\n");

    out += QStringLiteral("<h2>") + esc(tr("Duplicates")) + QStringLiteral("</h2>\n");
    QString rows;
    for (const DriverRecord &r : selection.records) {
        if (!r.duplicate)
            continue;
        const StoredRun *run = selection.run(r.runId);
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td></tr>\n")
                    .arg(esc(timeText(r.time)), esc(r.station), esc(r.identification),
                         esc(r.gtin), esc(run ? run->info.workOrder : QString()),
                         esc(r.result()));
    }
    if (rows.isEmpty()) {
        out += QStringLiteral("<p>") + esc(tr("No identification number was recorded twice."))
               + QStringLiteral("</p>\n");
    } else {
        out += QStringLiteral("<table id=\"duplicates\">\n<tr><th>%1</th><th>%2</th><th>%3</th>"
                              "<th>%4</th><th>%5</th><th>%6</th></tr>\n")
                   .arg(esc(tr("Time")), esc(tr("Station")), esc(tr("Identification")),
                        esc(tr("GTIN")), esc(tr("Work order")), esc(tr("Result")))
               + rows + QStringLiteral("</table>\n");
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

} // namespace RecordExport
