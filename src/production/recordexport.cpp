/*
 * Streams the selected runs and records as CSV or JSON text to a sink, one piece at a time, and
 * parses the time bounds of a filter. Both writers run inside reading(), which holds one database
 * snapshot around the whole export. A refused piece travels as a flag beside a true result, a
 * database failure as false with its reason; reading() turns both into the false the caller sees.
 */
#include "production/recordexport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace RecordExport {

namespace {

QString timeText(const QDateTime &time)
{
    // With its UTC offset, also for a time taken in local time.
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)
                          : QString();
}

// A run without a valid end time gets a JSON null for "end", so a reader can tell it from a
// finished one.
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
    // The callback returns false for a database failure alone. When the sink refuses a piece it
    // returns true and sets this flag.
    bool sinkFailed = false;
    const bool ok = read(&sinkFailed);
    // Ends the snapshot on success and failure alike, before the result is judged.
    db.endReading();
    if (ok && sinkFailed)
        error->clear();
    return ok && !sinkFailed;
}

} // namespace

bool writeCsv(ProductionDatabase &db, const RecordFilter &filter, const Sink &sink,
              qint64 *records, QString *error)
{
    *records = 0;
    return reading(db, error, [&](bool *sinkFailed) {
        // The header goes out before the first record is read, so an empty selection still gives a
        // CSV file with its column names. It is not counted in *records.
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
                    // The comma goes in front of an element, not behind it, because a forward-only
                    // read cannot tell which element is the last. With two runs the pieces are "A"
                    // and ",\nB".
                    const QByteArray line = (first ? QByteArray() : QByteArray(",\n")) + jsonRun(run);
                    first = false;
                    return sink(line);
                },
                error, sinkFailed))
            return false;
        // eachRun() also returns true when the sink stopped it, so the flag must be looked at
        // before more is written.
        if (*sinkFailed)
            return true;
        if (!sink("\n],\n\"records\": [\n")) {
            *sinkFailed = true;
            return true;
        }
        // The second array starts over, or its first record would follow a stray comma.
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

bool parseTime(const QString &text, QDateTime *time, bool *dateOnly)
{
    // Groups 1 to 3 are the date, 4 and 5 hour and minute, 6 seconds, 7 the fraction, 8 the zone.
    // The zone sits inside the optional time part, so a date alone cannot carry one. \z matches at
    // the very end, where $ would let a trailing line break through.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?"
        "(Z|[+-][0-9]{2}:?[0-9]{2}|[+-][0-9]{2})?)?\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // The pattern checks digits only; QDate refuses days such as 2026-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    // startOfDay() gives the day's first existing moment, also where a clock change skips
    // midnight.
    if (m.capturedLength(4) == 0) {
        *time = date.startOfDay();
        if (dateOnly)
            *dateOnly = true;
        return time->isValid();
    }
    // Brings the fraction to milliseconds: "5" becomes "500", "123456789" is cut to "123", and a
    // missing one becomes "000".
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
        // "+05:30" becomes "0530", so 5 hours and 30 minutes or 19800 seconds; "-03" has no
        // minutes and gives -10800.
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
