#pragma once
// A driver's record as columns: one table names each column once, with its
// type and what it holds, and the CSV log, the export (CSV and JSON) and the
// database's records table all take their columns, names and values from it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A driver's result. `Stopped` and `Fault` are no verdict on the driver:
// the operator's stop left it unfinished, or its station's equipment (the
// tool, the records) failed under it; neither counts in any yield.
enum class RecordResult { Pass, Fail, Stopped, Fault };

namespace RecordResults {
// The text the log, the database and the exports store.
QString text(RecordResult result);
// The result a stored text names; false for a text no result has.
bool fromText(const QString &text, RecordResult *result);
// Every result's text, for an SQL list and the column's meaning.
QStringList texts();
} // namespace RecordResults

// What every form of a driver's record holds alike: the station's row for
// the log, the record written to the database and the record read back.
struct RecordFields
{
    QString station;
    QString family;
    QString productIndex;
    QString gtin;
    QString identification;
    QString firmwareVersion;     // as the driver reports it, "major.minor"
    QString firmwareFileVersion; // of the file flashed; empty without one
    bool identityKnown = false;  // false: the driver's identity could not be read
    QString step;                // the failing step; empty for a pass
    QString message;             // what went wrong
    double seconds = 0;
    bool duplicate = false;      // its identification number had passed before

    // Takes these fields of another form of the record; the form's own
    // fields (its time, its result) stay as they are.
    void copyFields(const RecordFields &other) { *this = other; }
};

// One record as it is written out: the stored texts as they are, with its
// run's operator, work order and firmware checksum.
struct RecordRow : RecordFields
{
    QString recordId;
    qint64 runId = 0;
    QString time;             // ISO 8601 with the offset it was taken in
    QString result;           // RecordResults::text()
    QString operatorName;
    QString workOrder;
    QString firmwareChecksum;
};

// One column of a driver's record.
struct RecordColumn
{
    // Every column, in the database's order (the JSON record's too).
    enum class Id {
        RecordId,
        Run,
        Station,
        Time,
        TimeUtc,
        Family,
        ProductIndex,
        Gtin,
        Identification,
        FirmwareVersion,
        FirmwareFileVersion,
        IdentityKnown,
        Result,
        Step,
        Message,
        Duration,
        Duplicate,
        Operator,
        WorkOrder,
        FirmwareChecksum,
    };
    enum class Type {
        Text,    // written as it is
        Flag,    // yes or no
        Seconds, // a duration, one decimal in CSV
        Number,  // a whole number (an id)
        UtcTime, // the record's time in UTC, kept for sorting and filtering only
    };
    // Where the database keeps the column.
    enum class Table { Records, Runs };

    Id id;
    const char *name;    // in the CSV header
    const char *sqlName; // in its table
    const char *jsonKey; // in the JSON record; nullptr: the record's run carries it
    Type type;
    Table table;
    // The SQL definition in the records table; %1 stands for the type of a
    // reference to a run.
    const char *definition;
    // The schema version that brought the column, and what a database of an
    // older version reads in its place.
    int since;
    const char *before;
    const char *meaning;
    // Where a RecordRow holds the value, the one of its type; none for
    // UtcTime, which is the database's own.
    QString RecordRow::*text;
    bool RecordRow::*flag;
    double RecordRow::*seconds;
    qint64 RecordRow::*number;
};

namespace RecordColumns {

using Id = RecordColumn::Id;

// Every column in the database's order.
const RecordColumn *begin();
const RecordColumn *end();
const RecordColumn &column(Id id);

// The CSV log's columns, in the order older logs have them: later columns
// only ever come at the end.
QStringList logHeader();
QStringList logFields(const RecordRow &row);
// The export's CSV columns, in the order spreadsheets read them.
QStringList exportHeader();
QByteArray exportLine(const RecordRow &row);
// The JSON record, one object on one line.
QByteArray jsonRecord(const RecordRow &row);

// RFC 4180: a field holding a separator, a quote or a line end is quoted,
// its quotes doubled.
QString csvField(const QString &field);
// One CSV line (without its end) of the fields, quoted where needed.
QString csvLine(const QStringList &fields);

} // namespace RecordColumns

// What one production run was made with: the run row.
struct RunInfo
{
    QDateTime start;
    QString host;
    QString programVersion;
    QString operatorName;
    QString workOrder;
    QString profileFile;      // the profile's file name
    QString profileSha256;    // of the profile's bytes, hex
    QString firmwareFile;     // empty without a firmware update
    QString firmwareSha256;
    QString firmwareChecksum; // the sum of the image's bytes, "0x..."
    QStringList stations;     // the stations' names
};

// A run row as stored.
struct StoredRun
{
    qint64 id = 0;
    RunInfo info;
    QDateTime end; // invalid while the run goes on (or when it never ended)
};

// One column of the runs table. Each column is declared once here: the
// table's creation, the run's insert and its reader take them from it.
struct RunColumn
{
    enum class Type {
        Key,   // the run's id, given by the database
        Start, // ISO 8601 with the offset it was taken in
        End,   // the same; NULL while the run goes on
        Text,  // a text of RunInfo
        Names, // a list of names as a JSON array
    };
    const char *sqlName;
    Type type;
    // The SQL definition after the name; %1 stands for the key's type.
    const char *definition;
    // Where RunInfo holds a Text column, or its list of Names.
    QString RunInfo::*text;
    QStringList RunInfo::*names;
};

namespace RunColumns {

// Every column in the table's order.
const RunColumn *begin();
const RunColumn *end();
// The names of every column, as a reader selects them: "id, started, ...".
QString selectList();

} // namespace RunColumns
