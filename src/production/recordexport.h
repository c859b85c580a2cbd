#pragma once
// The production records as files: CSV and JSON for other programs, and the
// yield report, one self-contained HTML page a person reads.

#include "production/recorddatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace RecordExport {

// The records of an export with the runs they belong to.
struct Selection
{
    QVector<DriverRecord> records;
    QVector<StoredRun> runs;
    RecordFilter filter;

    const StoredRun *run(qint64 id) const;
};

// Reads what the filter selects. False with the reason in *error.
bool select(ProductionDatabase &db, const RecordFilter &filter, Selection *selection,
            QString *error);

QStringList csvHeader();
// The header and one line per record, each with its run's operator, work
// order and firmware file; fields quoted as RFC 4180 asks.
QByteArray csv(const Selection &selection);
// {"runs": [...], "records": [...]}, a record naming its run by "run".
QByteArray json(const Selection &selection);
// The yield report: passed, failed and yield per station, per hour and per
// work order; the failures by step as a bar chart (inline SVG); the
// duplicate identification numbers.
QString yieldReport(const Selection &selection, const QDateTime &made);
// The bar chart alone, one <svg> element.
QString failureChart(const Selection &selection);

} // namespace RecordExport
