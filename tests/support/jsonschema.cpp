/*
 * Walks a JSON value and its schema side by side and collects every mismatch as text instead of
 * stopping at the first. errors() makes a fresh Checker for each call; its check() recurses
 * through references, allOf parts and object members, and they append to one shared list. The root
 * schema stays fixed in the Checker, so a reference resolves against the whole document however
 * deep the walk is.
 */
#include "support/jsonschema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace JsonSchema {

namespace {

class Checker
{
public:
    explicit Checker(const QJsonObject &root) : m_root(root) {}

    // `path` grows by "/key" for each object member entered, so a bad member b of a is reported as
    // "/a/b: ...".
    void check(const QJsonValue &v, const QJsonObject &s, const QString &path)
    {
        // The other keywords beside a $ref still apply, as the walk goes on after the target has
        // been checked. resolve() signals failure with an empty object.
        if (s.contains("$ref")) {
            const QJsonObject target = resolve(s.value("$ref").toString());
            if (target.isEmpty())
                fail(path, "unresolved $ref " + s.value("$ref").toString());
            else
                check(v, target, path);
        }
        // A missing keyword reads as an empty array here, so the loop does nothing.
        for (const QJsonValue &part : s.value("allOf").toArray())
            check(v, part.toObject(), path);
        // The keyword may be one name or a list of names; wrapped in an array, either can be
        // printed by QJsonDocument.
        if (s.contains("type") && !typeFits(v, s.value("type")))
            fail(path, "type " + typeName(v) + " is not "
                           + QString::fromUtf8(QJsonDocument(QJsonArray{s.value("type")})
                                                   .toJson(QJsonDocument::Compact)));
        if (s.contains("enum") && !s.value("enum").toArray().contains(v))
            fail(path, "not one of the enum's values");
        if (s.contains("const") && s.value("const") != v)
            fail(path, "not the const value");
        // Both bounds are inclusive and concern numbers only: a string passes them, and rejecting
        // it is left to the type keyword.
        if (v.isDouble()) {
            if (s.contains("minimum") && v.toDouble() < s.value("minimum").toDouble())
                fail(path, "below the minimum");
            if (s.contains("maximum") && v.toDouble() > s.value("maximum").toDouble())
                fail(path, "above the maximum");
        }
        // The search is unanchored: "b" fits "abc" unless the pattern itself has ^ and $.
        if (v.isString() && s.contains("pattern")
            && !QRegularExpression(s.value("pattern").toString()).match(v.toString()).hasMatch())
            fail(path, "\"" + v.toString() + "\" does not match " + s.value("pattern").toString());
        if (v.isObject())
            checkObject(v.toObject(), s, path);
    }

    QStringList errors;

private:
    void checkObject(const QJsonObject &o, const QJsonObject &s, const QString &path)
    {
        for (const QJsonValue &key : s.value("required").toArray()) {
            if (!o.contains(key.toString()))
                fail(path, "missing " + key.toString());
        }
        if (s.contains("minProperties") && o.size() < s.value("minProperties").toInt())
            fail(path, "too few members");
        const QJsonObject properties = s.value("properties").toObject();
        const QJsonObject patterns = s.value("patternProperties").toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString at = path + '/' + it.key();
            // A key may be named in properties and also match several patterns; every schema that
            // fits is applied to its value.
            bool described = false;
            if (properties.contains(it.key())) {
                described = true;
                check(it.value(), properties.value(it.key()).toObject(), at);
            }
            for (auto p = patterns.begin(); p != patterns.end(); ++p) {
                if (QRegularExpression(p.key()).match(it.key()).hasMatch()) {
                    described = true;
                    check(it.value(), p.value().toObject(), at);
                }
            }
            // Only a literal false closes the object. A missing keyword is undefined, which
            // differs from false, so extra members pass.
            if (!described && s.value("additionalProperties") == QJsonValue(false))
                fail(at, "not allowed here");
        }
    }

    QJsonObject resolve(const QString &ref) const
    {
        if (!ref.startsWith(QLatin1String("#/$defs/")))
            return {};
        // The prefix is 8 characters long, so "#/$defs/report" leaves "report".
        return m_root.value("$defs").toObject().value(ref.mid(8)).toObject();
    }

    static QString typeName(const QJsonValue &v)
    {
        switch (v.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "boolean";
        case QJsonValue::Double:
            return "number";
        case QJsonValue::String:
            return "string";
        case QJsonValue::Array:
            return "array";
        case QJsonValue::Object:
            return "object";
        default:
            return "undefined";
        }
    }

    static bool typeFits(const QJsonValue &v, const QJsonValue &type)
    {
        if (type.isArray()) {
            for (const QJsonValue &t : type.toArray()) {
                if (typeFits(v, t))
                    return true;
            }
            return false;
        }
        const QString t = type.toString();
        // JSON has a single number type, so 3.0 is an integer and 3.5 is not; typeName() never
        // says "integer".
        if (t == QLatin1String("integer"))
            return v.isDouble() && v.toDouble() == std::floor(v.toDouble());
        return typeName(v) == t;
    }

    void fail(const QString &path, const QString &what)
    {
        errors.append((path.isEmpty() ? QStringLiteral("/") : path) + QStringLiteral(": ") + what);
    }

    const QJsonObject m_root;
};

} // namespace

QJsonObject load(const QString &path)
{
    // An unreadable file and malformed JSON both end as an empty object. Without a `ref`, every
    // value fits such a schema, so a test should check that the result is not empty.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList errors(const QJsonValue &value, const QJsonObject &schema, const QString &ref)
{
    Checker checker(schema);
    // A `ref` is wrapped in a schema of one key, so check() resolves it like a nested one.
    checker.check(value, ref.isEmpty() ? schema : QJsonObject{{"$ref", ref}}, QString());
    return checker.errors;
}

} // namespace JsonSchema
