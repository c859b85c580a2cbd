/*
 * Turns a record into the log's CSV fields, an export line or a JSON object, driven by one
 * constant table of columns instead of code per column. The table is indexed by Id; the log and
 * the export pick their columns from it through lists of Ids, while the JSON walks it in table
 * order. A column whose value lies in RecordRow points at its member there, and its type decides
 * how that value is written. The stored texts of the results and the columns of a run are constant
 * tables too, so no call depends on an earlier one.
 */
#include "production/recordcolumns.h"

#include <cmath>
#include <iterator>

namespace RecordResults {

namespace {

// Indexed by the value of RecordResult, so the order must be the enum's. A reworded text would no
// longer match the rows already stored with the old one.
constexpr const char *Texts[] = {"pass", "fail", "stopped", "fault"};

} // namespace

QString text(RecordResult result)
{
    return QString::fromLatin1(Texts[int(result)]);
}

// Compares whole texts, case included: "fail" gives the value 1, "Fail" gives false and leaves
// *result as it was.
bool fromText(const QString &text, RecordResult *result)
{
    for (int i = 0; i < int(sizeof(Texts) / sizeof(Texts[0])); ++i) {
        if (text == QLatin1String(Texts[i])) {
            *result = RecordResult(i);
            return true;
        }
    }
    return false;
}

// The texts come in the enum's order, so a text's place in the list is the value of its result.
QStringList texts()
{
    QStringList all;
    for (const char *t : Texts)
        all.append(QString::fromLatin1(t));
    return all;
}

} // namespace RecordResults

namespace RecordColumns {

namespace {

using Type = RecordColumn::Type;
using Table = RecordColumn::Table;

// A text column of the records table, there from the first schema.
constexpr RecordColumn text(Id id, const char *name, const char *jsonKey,
                            QString RecordRow::*field, const char *meaning)
{
    // One name fills both name places; a column whose two names differ, as run and run_id do, is
    // written out in full. Of the four member pointers at the end only the first, for text, is
    // set.
    return {id,      name,    name,  jsonKey, Type::Text, Table::Records, "TEXT NOT NULL", 1,
            nullptr, meaning, field, nullptr, nullptr,    nullptr};
}

// A text column of the record's run.
constexpr RecordColumn runText(Id id, const char *name, QString RecordRow::*field,
                               const char *meaning)
{
    // The null JSON key keeps these columns out of jsonRecord(). The null definition is allowed
    // because the column is not in the records table; wellFormed() demands one only there.
    return {id,      name,    name,  nullptr, Type::Text, Table::Runs, nullptr, 1,
            nullptr, meaning, field, nullptr, nullptr,    nullptr};
}

// The table. A column added later takes the next schema version, with what
// an older database reads in its place, and goes at the end of the log.
constexpr RecordColumn Columns[] = {
    {Id::RecordId, "record_id", "record_id", "id", Type::Text, Table::Records,
     "TEXT NOT NULL UNIQUE", 1, nullptr, "the record's own id, made once per driver",
     &RecordRow::recordId, nullptr, nullptr, nullptr},
    {Id::Run, "run", "run_id", "run", Type::Number, Table::Records,
     "%1 NOT NULL REFERENCES runs(id)", 1, nullptr, "the run it belongs to", nullptr, nullptr,
     nullptr, &RecordRow::runId},
    text(Id::Station, "station", "station", &RecordRow::station, "the station's name"),
    text(Id::Time, "time", "time", &RecordRow::time,
         "start of the driver's programming, ISO 8601 with the offset it was taken in"),
    {Id::TimeUtc, "time_utc", "time_utc", nullptr, Type::UtcTime, Table::Records,
     "TEXT NOT NULL", 1, nullptr, "the same time in UTC, for sorting and filtering", nullptr,
     nullptr, nullptr, nullptr},
    text(Id::Family, "family", "family", &RecordRow::family,
         "the family detected; empty when detection failed"),
    text(Id::ProductIndex, "product_index", "productIndex", &RecordRow::productIndex,
         "the driver's product index"),
    text(Id::Gtin, "gtin", "gtin", &RecordRow::gtin, "the driver's GTIN"),
    text(Id::Identification, "identification", "identification", &RecordRow::identification,
         "the driver's identification number"),
    text(Id::FirmwareVersion, "firmware_version", "firmwareVersion",
         &RecordRow::firmwareVersion, "the firmware version the driver reports"),
    {Id::FirmwareFileVersion, "firmware_file_version", "firmware_file_version",
     "firmwareFileVersion", Type::Text, Table::Records, "TEXT NOT NULL DEFAULT ''", 2, "''",
     "the version of the firmware file flashed; empty without one",
     &RecordRow::firmwareFileVersion, nullptr, nullptr, nullptr},
    {Id::IdentityKnown, "identity_known", "identity_known", "identityKnown", Type::Flag,
     Table::Records, "INTEGER NOT NULL DEFAULT 0", 2,
     "CASE WHEN r.identification <> '' THEN 1 ELSE 0 END",
     "whether the driver's identity could be read", nullptr, &RecordRow::identityKnown, nullptr,
     nullptr},
    text(Id::Result, "result", "result", &RecordRow::result,
         "pass, fail, stopped (by the operator) or fault (cut off by the station's tool or "
         "records)"),
    text(Id::Step, "step", "step", &RecordRow::step,
         "the failing step, the one a stopped driver did not begin, or the one a fault "
         "cut off; empty for a pass"),
    text(Id::Message, "message", "message", &RecordRow::message, "what went wrong"),
    {Id::Duration, "duration_s", "duration_s", "durationSeconds", Type::Seconds, Table::Records,
     "DOUBLE PRECISION NOT NULL", 1, nullptr, "seconds from detection to the record", nullptr,
     nullptr, &RecordRow::seconds, nullptr},
    {Id::Duplicate, "duplicate", "duplicate", "duplicate", Type::Flag, Table::Records,
     "INTEGER NOT NULL DEFAULT 0", 1, nullptr,
     "whether its identification number had passed before", nullptr, &RecordRow::duplicate,
     nullptr, nullptr},
    runText(Id::Operator, "operator", &RecordRow::operatorName, "the run's operator"),
    runText(Id::WorkOrder, "work_order", &RecordRow::workOrder, "the run's work order"),
    runText(Id::FirmwareChecksum, "firmware_checksum", &RecordRow::firmwareChecksum,
            "the sum of the flashed file's application bytes; empty without one"),
};

constexpr int ColumnCount = int(sizeof(Columns) / sizeof(Columns[0]));

// Each row stands at its Id's place and names where a RecordRow holds a
// value of its type (and nothing else), so no writer reads a null field.
constexpr bool wellFormed()
{
    // FirmwareChecksum stands for the last Id: its value is 19, so the table must have 20 rows. A
    // column added behind it must take its place here, or the build stops.
    if (ColumnCount != int(Id::FirmwareChecksum) + 1)
        return false;
    for (int i = 0; i < ColumnCount; ++i) {
        const RecordColumn &c = Columns[i];
        // Each comparison counts as 0 or 1, so the sum is the number of member pointers the row
        // has set.
        const int fields = (c.text != nullptr) + (c.flag != nullptr) + (c.seconds != nullptr)
                           + (c.number != nullptr);
        // The type must agree with the pointer that is set, since the writers choose the pointer
        // by the type alone. A UTC time has no member in RecordRow, so it must have none set.
        const bool typed = (c.type == Type::Text && c.text) || (c.type == Type::Flag && c.flag)
                           || (c.type == Type::Seconds && c.seconds)
                           || (c.type == Type::Number && c.number)
                           || (c.type == Type::UtcTime && fields == 0);
        // A column newer than schema 1 must say what an older database gives in its place, and one
        // in the records table must have its SQL definition.
        if (int(c.id) != i || !typed || fields > 1 || (c.since > 1 && !c.before)
            || (c.table == Table::Records && !c.definition))
            return false;
    }
    return true;
}
static_assert(wellFormed(), "one row per column, in order, each with its field");

// The log is appended to across runs and gets its header only while empty, so moving or inserting
// a column here would put new values under the wrong headings of an existing file. The record's
// id, its run and the UTC time are left out.
const Id LogOrder[] = {Id::Time,
                       Id::Station,
                       Id::Family,
                       Id::ProductIndex,
                       Id::Gtin,
                       Id::Identification,
                       Id::FirmwareVersion,
                       Id::FirmwareChecksum,
                       Id::Result,
                       Id::Step,
                       Id::Message,
                       Id::Duration,
                       Id::FirmwareFileVersion,
                       Id::IdentityKnown,
                       Id::Duplicate,
                       Id::Operator,
                       Id::WorkOrder};

// Unlike the log, an export line carries the run and the record's id, at its end. Only the UTC
// time is missing, so 19 of the 20 columns appear.
const Id ExportOrder[] = {Id::Time,
                          Id::Station,
                          Id::Family,
                          Id::ProductIndex,
                          Id::Gtin,
                          Id::Identification,
                          Id::FirmwareVersion,
                          Id::FirmwareFileVersion,
                          Id::FirmwareChecksum,
                          Id::Result,
                          Id::Step,
                          Id::Message,
                          Id::Duration,
                          Id::Duplicate,
                          Id::IdentityKnown,
                          Id::Operator,
                          Id::WorkOrder,
                          Id::Run,
                          Id::RecordId};

// N is deduced from the array, so a list can grow without a count to keep in step.
template <std::size_t N>
QStringList header(const Id (&order)[N])
{
    QStringList names;
    names.reserve(int(N));
    for (const Id id : order)
        names.append(QLatin1String(column(id).name));
    return names;
}

// A column's CSV text; the log writes a flag as 1 or 0, the export as yes
// or no.
QString csvText(const RecordColumn &c, const RecordRow &row, const char *yes, const char *no)
{
    switch (c.type) {
    case Type::Text:
        // The dot binds tighter than .*, so the member pointer is taken from the column first and
        // then applied to the row.
        return row.*c.text;
    case Type::Flag:
        return QLatin1String(row.*c.flag ? yes : no);
    case Type::Seconds:
        // One decimal, with a point whatever the locale, so 12.34 becomes 12.3 and no decimal
        // comma can split the field.
        return QString::number(row.*c.seconds, 'f', 1);
    case Type::Number:
        return QString::number(row.*c.number);
    // RecordRow has no member for this type, so it gives an empty text; neither order lists such a
    // column.
    case Type::UtcTime:
        break;
    }
    return QString();
}

// A JSON string, quoted and escaped.
void appendJsonString(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    out += '"';
    for (const char c : bytes) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass for
        // control characters below 0x20; as unsigned they are 0x80 or more and go out unchanged as
        // UTF-8.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

const RecordColumn *begin()
{
    return Columns;
}

const RecordColumn *end()
{
    return Columns + ColumnCount;
}

const RecordColumn &column(Id id)
{
    // Plain indexing works because wellFormed() has proved that every row stands at its Id's
    // place; the id itself is not checked.
    return Columns[int(id)];
}

QString csvField(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"'))
        && !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    // Quotes inside are doubled before the outer ones are added, or those would be doubled too:
    // a"b becomes "a""b".
    QString quoted = field;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList &fields)
{
    QString line;
    line.reserve(256);
    for (const QString &f : fields) {
        if (!line.isEmpty())
            line += QLatin1Char(',');
        line += csvField(f);
    }
    return line;
}

QStringList logHeader()
{
    return header(LogOrder);
}

// The values are still unquoted here; csvLine() quotes them when it joins the line.
QStringList logFields(const RecordRow &row)
{
    QStringList fields;
    fields.reserve(int(sizeof(LogOrder) / sizeof(LogOrder[0])));
    for (const Id id : LogOrder)
        fields.append(csvText(column(id), row, "1", "0"));
    return fields;
}

QStringList exportHeader()
{
    return header(ExportOrder);
}

QByteArray exportLine(const RecordRow &row)
{
    QString line;
    line.reserve(256);
    bool first = true;
    for (const Id id : ExportOrder) {
        // A flag of its own decides on the comma, so the separator does not depend on what the
        // fields before it held.
        if (!first)
            line += QLatin1Char(',');
        first = false;
        line += csvField(csvText(column(id), row, "yes", "no"));
    }
    line += QLatin1Char('\n');
    return line.toUtf8();
}

QByteArray jsonRecord(const RecordRow &row)
{
    QByteArray out;
    out.reserve(512);
    out += '{';
    bool first = true;
    for (const RecordColumn &c : Columns) {
        // Columns without a key stay out of the object: the UTC time, the operator, the work order
        // and the firmware checksum.
        if (!c.jsonKey)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += '"';
        // The keys go out unescaped, so a key in the table must hold no quote, backslash or
        // control character.
        out += c.jsonKey;
        out += "\":";
        switch (c.type) {
        case Type::Text:
            appendJsonString(out, row.*c.text);
            break;
        case Type::Flag:
            out += row.*c.flag ? "true" : "false";
            break;
        case Type::Seconds: {
            const double seconds = row.*c.seconds;
            // JSON has no infinity or NaN, so these become null. Other values keep up to 15
            // significant digits, not the single decimal of the CSV.
            out += std::isfinite(seconds) ? QByteArray::number(seconds, 'g', 15) : "null";
            break;
        }
        case Type::Number:
            out += QByteArray::number(row.*c.number);
            break;
        // Not reached while the UTC time has no JSON key; with one, the object would get a key
        // without a value.
        case Type::UtcTime:
            break;
        }
    }
    out += '}';
    return out;
}

} // namespace RecordColumns

namespace RunColumns {

namespace {

using Type = RunColumn::Type;

// For text the single member pointer is set and the list pointer stays null; stations is the
// reverse, and id, started and ended have neither, so a reader must look at the type before using
// a pointer.
constexpr RunColumn text(const char *name, QString RunInfo::*field)
{
    return {name, Type::Text, "TEXT NOT NULL", field, nullptr};
}

// The ended column may be null, unlike started, so a run can have its row before its end is known.
constexpr RunColumn Table[] = {
    {"id", Type::Key, "%1", nullptr, nullptr},
    {"started", Type::Start, "TEXT NOT NULL", nullptr, nullptr},
    {"ended", Type::End, "TEXT", nullptr, nullptr},
    text("host", &RunInfo::host),
    text("program_version", &RunInfo::programVersion),
    text("operator", &RunInfo::operatorName),
    text("work_order", &RunInfo::workOrder),
    text("profile_file", &RunInfo::profileFile),
    text("profile_sha256", &RunInfo::profileSha256),
    text("firmware_file", &RunInfo::firmwareFile),
    text("firmware_sha256", &RunInfo::firmwareSha256),
    text("firmware_checksum", &RunInfo::firmwareChecksum),
    {"stations", Type::Names, "TEXT NOT NULL", nullptr, &RunInfo::stations},
};

} // namespace

const RunColumn *begin()
{
    return std::begin(Table);
}

const RunColumn *end()
{
    return std::end(Table);
}

// The names stand in the same order as begin() to end(), so a query's result columns can be
// matched to the table by position: id is 0, started 1, ended 2.
QString selectList()
{
    QStringList names;
    for (const RunColumn &c : Table)
        names.append(QLatin1String(c.sqlName));
    return names.join(QStringLiteral(", "));
}

} // namespace RunColumns
