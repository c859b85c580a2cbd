/*
 * Converts results and times to the text the SQL uses, reads times back, and runs statements with
 * bound values.
 */
#include "production/recordsql.h"

#include <QSqlQuery>

namespace RecordSql {

QString result(RecordResult result)
{
    return QLatin1Char('\'') + RecordResults::text(result) + QLatin1Char('\'');
}

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString localText(const QDateTime &time)
{
    // ISODate writes no offset for plain local time; the fixed offset makes it end in, say,
    // +02:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime fromText(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODate);
}

bool execWith(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    // After false, the caller's query still holds the error.
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace RecordSql
