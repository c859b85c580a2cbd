#pragma once
// What the records database's writer and reader share: its time texts and
// the few SQL helpers both use.

#include "production/recordcolumns.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace RecordSql {

// A result as an SQL literal; the texts are the program's own.
QString result(RecordResult result);
// UTC with milliseconds: sorts as text, so the filter and the export order
// compare these.
QString utcText(const QDateTime &time);
// ISO 8601 with the UTC offset the time was taken in, as the CSV log writes it.
QString localText(const QDateTime &time);
// A stored time text; NULL reads as an invalid time.
QDateTime fromText(const QVariant &value);
// Prepares `sql`, binds `values` in order and runs it.
bool execWith(QSqlQuery &query, const QString &sql, const QVariantList &values);

} // namespace RecordSql
