#include "production/databasetarget.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QUrl>

#include <libpq-fe.h>

#include <memory>

const char *const DefaultDatabaseFile = "production.db";

namespace {

// Named apart from the other files' tr(): the library compiles in batches.
QString trTarget(const char *text)
{
    return QCoreApplication::translate("ProductionDatabase", text);
}

QString passwordRefusal()
{
    return trTarget("the database URL must not hold a password; "
                    "give it in PGPASSWORD or ~/.pgpass");
}

// The libpq parameters a --db URL may carry: those of the connection itself.
// The password is not one of them (PGPASSWORD or ~/.pgpass), nor the ones
// the URL's own parts give (host, port, user, dbname), nor server settings.
// Each with the values it takes (empty: any text; "#": a whole number).
QMap<QString, QStringList> urlParameterRules()
{
    const QStringList number{QStringLiteral("#")};
    const QStringList any;
    return {
        {QStringLiteral("application_name"), any},
        {QStringLiteral("channel_binding"), {"disable", "prefer", "require"}},
        {QStringLiteral("connect_timeout"), number},
        {QStringLiteral("gssencmode"), {"disable", "prefer", "require"}},
        {QStringLiteral("keepalives"), {"0", "1"}},
        {QStringLiteral("keepalives_count"), number},
        {QStringLiteral("keepalives_idle"), number},
        {QStringLiteral("keepalives_interval"), number},
        {QStringLiteral("krbsrvname"), any},
        {QStringLiteral("requirepeer"), any},
        {QStringLiteral("ssl_max_protocol_version"), {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
        {QStringLiteral("ssl_min_protocol_version"), {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}},
        {QStringLiteral("sslcert"), any},
        {QStringLiteral("sslcrl"), any},
        {QStringLiteral("sslcrldir"), any},
        {QStringLiteral("sslkey"), any},
        {QStringLiteral("sslmode"),
         {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}},
        {QStringLiteral("sslrootcert"), any},
        {QStringLiteral("sslsni"), {"0", "1"}},
        {QStringLiteral("target_session_attrs"),
         {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"}},
        {QStringLiteral("tcp_user_timeout"), number},
    };
}

// The query of a PostgreSQL URL, KEY=VALUE&..., percent-encoded. Messages
// name a key but never repeat a value.
bool parseUrlParameters(const QString &query, QList<QPair<QString, QString>> *parameters,
                        QString *error)
{
    if (query.isEmpty())
        return true;
    const QMap<QString, QStringList> rules = urlParameterRules();
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(pair.left(equals).toUtf8());
        const QString value =
            equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            *error = passwordRefusal();
            return false;
        }
        // A key is shown only when it is plain: it might be anything typed.
        bool plain = !key.isEmpty() && key.size() <= 40;
        for (QChar c : key)
            plain = plain && (c.isLower() || c.isDigit() || c == QLatin1Char('_'));
        if (!rules.contains(key)) {
            *error = plain ? trTarget("the database URL's parameter %1 is not one of %2")
                                 .arg(key, rules.keys().join(QStringLiteral(", ")))
                           : trTarget("the database URL's parameters are KEY=VALUE, the keys "
                                "one of %1")
                                 .arg(rules.keys().join(QStringLiteral(", ")));
            return false;
        }
        for (const auto &seen : *parameters) {
            if (seen.first == key) {
                *error = trTarget("the database URL's parameter %1 is given twice").arg(key);
                return false;
            }
        }
        bool text = !value.isEmpty();
        for (QChar c : value)
            text = text && c.isPrint() && c != QLatin1Char(';');
        const QStringList allowed = rules.value(key);
        bool ok = text;
        if (ok && allowed == QStringList{QStringLiteral("#")}) {
            for (QChar c : value)
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            ok = ok && value.size() <= 9;
        } else if (ok && !allowed.isEmpty()) {
            ok = allowed.contains(value);
        }
        if (!ok) {
            *error = allowed.isEmpty()
                         ? trTarget("the database URL's parameter %1 needs a value without ';' "
                              "or control characters")
                               .arg(key)
                     : allowed == QStringList{QStringLiteral("#")}
                         ? trTarget("the database URL's parameter %1 takes a whole number")
                               .arg(key)
                         : trTarget("the database URL's parameter %1 takes one of %2")
                               .arg(key, allowed.join(QStringLiteral(", ")));
            return false;
        }
        parameters->append({key, value});
    }
    return true;
}

// What libpq reads from a URL (its scheme, user, host, port and database
// name; no query), as keyword and value; false when libpq refuses it. Its
// message is not kept: it may quote the URL.
bool libpqUrlParts(const QString &url, QHash<QString, QString> *parts)
{
    char *message = nullptr;
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(
        PQconninfoParse(url.toUtf8().constData(), &message), PQconninfoFree);
    PQfreemem(message);
    if (!options)
        return false;
    for (const PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (o->val)
            parts->insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    return true;
}

} // namespace

QString DatabaseTarget::display() const
{
    if (kind == Kind::SQLite)
        return file;
    // Percent-encoded, so that the text reads back as this target: a socket
    // folder's slashes, or a '?', '@' or ':' in a name, would change it. An
    // IPv6 address stands in brackets, as psql writes it.
    const auto encoded = [](const QString &text, const QByteArray &keep = QByteArray()) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
    };
    const QString hostText = host.contains(QLatin1Char(':'))
                                 ? QLatin1Char('[') + encoded(host, ":") + QLatin1Char(']')
                                 : encoded(host);
    QStringList query;
    for (const auto &parameter : parameters)
        query.append(parameter.first + QLatin1Char('=') + encoded(parameter.second));
    QString hosts = hostText;
    if (host.contains(QLatin1Char(','))) {
        // Each host with its own port, as the URL gave them.
        const QStringList names = host.split(QLatin1Char(','));
        const QStringList numbers = ports.split(QLatin1Char(','));
        QStringList each;
        for (int i = 0; i < names.size(); ++i) {
            const QString number = numbers.value(i);
            each.append(encoded(names.at(i))
                        + (number.isEmpty() ? QString() : QLatin1Char(':') + number));
        }
        hosts = each.join(QLatin1Char(','));
    }
    return QStringLiteral("postgresql://") + encoded(user) + QLatin1Char('@') + hosts
           + (port > 0 ? QStringLiteral(":%1").arg(port) : QString()) + QLatin1Char('/')
           + encoded(databaseName)
           + (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}

bool parseDatabaseArgument(const QString &argument, DatabaseTarget *target, QString *error)
{
    *target = DatabaseTarget();
    QString rest;
    for (const char *scheme : {"postgresql://", "postgres://"}) {
        if (argument.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            rest = argument.mid(int(qstrlen(scheme)));
    }
    if (rest.isEmpty() && !argument.contains(QLatin1String("://"))) {
        target->kind = DatabaseTarget::Kind::SQLite;
        target->file = argument.isEmpty() ? QString::fromLatin1(DefaultDatabaseFile) : argument;
        return true;
    }
    const QString form =
        trTarget("the database must be a file or postgresql://USER@HOST[:PORT]/DBNAME");
    if (rest.isEmpty()) {
        *error = form;
        return false;
    }
    // The query is read here, by the program's own rules; libpq reads the rest.
    const int question = rest.indexOf(QLatin1Char('?'));
    const QString location = question < 0 ? rest : rest.left(question);
    const QString query = question < 0 ? QString() : rest.mid(question + 1);
    const QString authority = location.left(location.indexOf(QLatin1Char('/')));
    // The message never repeats the argument: it may hold the password.
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0 && authority.left(at).contains(QLatin1Char(':'))) {
        *error = passwordRefusal();
        return false;
    }
    QHash<QString, QString> parts;
    if (!libpqUrlParts(QStringLiteral("postgresql://") + location, &parts)) {
        *error = form;
        return false;
    }
    if (parts.contains(QStringLiteral("password"))) {
        *error = passwordRefusal();
        return false;
    }
    // libpq takes "HOST:" for the default port; a port left out by mistake
    // is refused, as one that is not a number.
    if (authority.endsWith(QLatin1Char(':')))
        parts.insert(QStringLiteral("port"), QString());
    // Several hosts: a port per host, each a number or left out.
    const QString portList = parts.value(QStringLiteral("port"));
    if (portList.contains(QLatin1Char(','))) {
        bool given = false;
        for (const QString &port : portList.split(QLatin1Char(','))) {
            bool ok = port.isEmpty();
            const int number = ok ? 0 : port.toInt(&ok);
            if (!ok || number < 0 || number > 65535 || (!port.isEmpty() && number == 0)) {
                *error = trTarget("the database URL's port is not a number from 1 to 65535");
                return false;
            }
            given = given || !port.isEmpty();
        }
        if (given)
            target->ports = portList;
        parts.remove(QStringLiteral("port"));
    }
    if (parts.contains(QStringLiteral("port"))) {
        const QString port = parts.value(QStringLiteral("port"));
        bool ok = port.size() <= 5;
        for (QChar c : port)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        target->port = ok ? port.toInt(&ok) : -1;
        if (!ok || target->port <= 0 || target->port > 65535) {
            *error = trTarget("the database URL's port is not a number from 1 to 65535");
            return false;
        }
    }
    target->kind = DatabaseTarget::Kind::PostgreSQL;
    target->user = parts.value(QStringLiteral("user"));
    target->host = parts.value(QStringLiteral("host"));
    target->databaseName = parts.value(QStringLiteral("dbname"));
    if (target->user.isEmpty() || target->host.isEmpty() || target->databaseName.isEmpty()
        || target->databaseName.contains(QLatin1Char('/'))
        || target->databaseName.contains(QLatin1Char('?'))) {
        *error = form;
        return false;
    }
    return parseUrlParameters(query, &target->parameters, error);
}

QStringList databaseUrlParameters()
{
    return urlParameterRules().keys();
}

QString connectOptions(const DatabaseTarget &target)
{
    // libpq's own quoting; Qt's driver turns every ';' into a space, so
    // values with one were refused.
    QStringList options;
    bool timeout = false;
    for (const auto &parameter : target.parameters) {
        QString value = parameter.second;
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('\''), QLatin1String("\\'"));
        options.append(parameter.first + QStringLiteral("='") + value + QLatin1Char('\''));
        timeout = timeout || parameter.first == QLatin1String("connect_timeout");
    }
    if (!target.ports.isEmpty())
        options.append(QStringLiteral("port='") + target.ports + QLatin1Char('\''));
    // A server that is gone fails the start within seconds, not minutes.
    if (!timeout)
        options.prepend(QStringLiteral("connect_timeout=10"));
    return options.join(QLatin1Char(';'));
}
