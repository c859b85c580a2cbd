#pragma once
// The production records as files: CSV and JSON for other programs, and the
// yield report, one self-contained HTML page a person reads. The exports
// stream: each record is written on as the database hands it over, and the
// report's tallies are the database's, so neither grows with the records.

#include "production/recorddatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace RecordExport {

// Takes the next piece of an export; false when it cannot be written, which
// ends the export.
using Sink = std::function<bool(const QByteArray &)>;

// The header and one line per record, each with its run's operator, work
// order and firmware checksum. *records: how many were written. False with
// the reason in *error when the database fails; false with *error empty
// when the sink refused a piece.
bool writeCsv(ProductionDatabase &db, const RecordFilter &filter, const Sink &sink,
              qint64 *records, QString *error);
// {"runs": [...], "records": [...]}, a record naming its run by "run"; one
// run or record per line.
bool writeJson(ProductionDatabase &db, const RecordFilter &filter, const Sink &sink,
               qint64 *records, QString *error);

// The time slots of the report's trend.
enum class Bucket { Auto, Hour, Day, Week, Month };
// Hours for up to two days, days for up to two months, ISO weeks beyond;
// the range is the filter's where it gives one, the records' otherwise.
Bucket bucketFor(const RecordSpan &span, const RecordFilter &filter);

// The report's page from the database's tallies.
QString yieldReport(const YieldTallies &tallies, const RecordSpan &span,
                    const RecordFilter &filter, Bucket bucket, const QDateTime &made);
// Reads the tallies (slots of the bucket, Auto chosen by bucketFor) and
// makes the page. *records: how many records it covers.
bool yieldReport(ProductionDatabase &db, const RecordFilter &filter, Bucket bucket,
                 const QDateTime &made, QString *page, qint64 *records, QString *error);
// The charts alone, one <svg> element each: failures by step as a Pareto
// chart (bars in descending order, the cumulative share as a line), and
// yield per station.
QString failureChart(const YieldTallies &tallies);
QString stationChart(const YieldTallies &tallies);

// A --since or --until value: a whole ISO 8601 date ("2026-03-02", its
// local midnight) or date and time ("2026-03-02T06:00", seconds and
// fractions optional, local time unless it ends in Z or an offset). False
// for anything else, trailing text included. *dateOnly tells a whole date.
bool parseTime(const QString &text, QDateTime *time, bool *dateOnly = nullptr);

} // namespace RecordExport
