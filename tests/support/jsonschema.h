#pragma once
// A JSON Schema check for the part of the standard that docs/ uses: type,
// properties, required, additionalProperties (true or false),
// patternProperties, minProperties, enum, const, minimum, maximum, pattern,
// allOf and "#/$defs/NAME" references. Other keywords are annotations.

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace JsonSchema {

// The schema file, read as JSON; empty when it cannot be read.
QJsonObject load(const QString &path);
// Every place where `value` breaks the schema, as "path: what"; empty when
// it fits. `ref` names a part of the schema ("#/$defs/report"); empty for the
// whole schema.
QStringList errors(const QJsonValue &value, const QJsonObject &schema,
                   const QString &ref = QString());

} // namespace JsonSchema
