/*
 * Builds fixed sample data, so that a test can compare what it reads back with known values.
 * makeRun() and makeRecord() fill whole structures and take as arguments just what tests vary; a
 * record is tied to its run by the run id passed in. countRow() and totalRow() build the expected
 * HTML text, to be matched character for character.
 */
#pragma once
// The production records of the suites that read them back: a run, a
// driver's record, and the yield report's count rows as the page writes them.

#include "production/recorddatabase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace RecordFixture {

// The fixed offset of 3600 s makes this 05:15 UTC whatever the machine's time zone.
inline const QDateTime Morning(QDate(2026, 3, 2), QTime(6, 15, 0), Qt::OffsetFromUTC, 3600);

inline RunInfo makeRun(const QString &order, const QStringList &stations = {"A", "B"})
{
    RunInfo run;
    run.start = Morning;
    run.host = "line-pc-3";
    run.programVersion = "0.1.0";
    run.operatorName = "M. Rossi";
    run.workOrder = order;
    run.profileFile = "configNELO_R3C.ini";
    // 64 characters, the length of a SHA-256 digest in hex.
    run.profileSha256 = QString(64, 'a');
    run.firmwareFile = "app.hex";
    run.firmwareSha256 = QString(64, 'b');
    run.firmwareChecksum = "0x1a2b3c";
    run.stations = stations;
    return run;
}

inline DriverRecord makeRecord(qint64 runId, const QString &station, const QDateTime &time, bool passed,
                        const QString &identification, const QString &step = QString())
{
    DriverRecord r;
    r.recordId = ProductionDatabase::newRecordId();
    r.runId = runId;
    r.station = station;
    r.time = time;
    r.family = "R3C";
    r.productIndex = "129";
    r.gtin = "4012345678901";
    r.identification = identification;
    r.firmwareVersion = "2.7";
    r.firmwareFileVersion = "2.7";
    // An empty identification makes a record whose identity is unknown.
    r.identityKnown = !identification.isEmpty();
    r.result = passed ? RecordResult::Pass : RecordResult::Fail;
    r.step = step;
    r.message = passed ? QString() : QStringLiteral("the driver did not keep the setting");
    r.seconds = 9.5;
    return r;
}

inline QString countRow(const QString &key, int drivers, int retests, const QString &firstPass,
                        const QString &finalPass, int passed, int failed, int stopped,
                        int faults = 0)
{
    QString row = "<tr><td>" + key + "</td>";
    // The list's order is the column order, faults last. The two pass rates come as finished text,
    // and neither they nor the key are escaped here.
    for (const QString &n : {QString::number(drivers), QString::number(retests), firstPass,
                             finalPass, QString::number(passed), QString::number(failed),
                             QString::number(stopped), QString::number(faults)})
        row += "<td class=\"n\">" + n + "</td>";
    return row + "</tr>";
}

inline QString totalRow(int drivers, int retests, const QString &firstPass,
                        const QString &finalPass, int passed, int failed, int stopped,
                        int faults = 0)
{
    // Only the opening tag matches, as the closing one has a slash after its bracket.
    return countRow("All", drivers, retests, firstPass, finalPass, passed, failed, stopped, faults)
        .replace("<tr>", "<tr class=\"total\">");
}

} // namespace RecordFixture
