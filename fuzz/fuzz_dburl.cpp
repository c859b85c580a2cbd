// libFuzzer harness for the --db argument: an SQLite file or a PostgreSQL URL
// from the command line. The password never comes through (a URL with one is
// refused and the message never repeats it), and what messages show of a
// server reads back as the same server.

#include "production/databasetarget.h"

#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Where a PostgreSQL URL holds a password, as (position, length): after the
// ':' of the user part, and the value of a "password" parameter.
QList<QPair<int, int>> passwordSpans(const QString &argument)
{
    QList<QPair<int, int>> spans;
    const int scheme = argument.indexOf(QLatin1String("://"));
    if (!argument.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) || scheme < 0)
        return spans;
    const int begin = scheme + 3;
    int slash = argument.indexOf(QLatin1Char('/'), begin);
    if (slash < 0)
        slash = argument.size();
    const int at = argument.lastIndexOf(QLatin1Char('@'), slash - 1);
    if (at >= begin) {
        const int colon = argument.indexOf(QLatin1Char(':'), begin);
        if (colon >= 0 && colon < at && at - colon - 1 > 0)
            spans.append({colon + 1, at - colon - 1});
    }
    const int question = argument.indexOf(QLatin1Char('?'), slash);
    if (question < 0)
        return spans;
    int pos = question + 1;
    while (pos <= argument.size()) {
        int end = argument.indexOf(QLatin1Char('&'), pos);
        if (end < 0)
            end = argument.size();
        const int equals = argument.indexOf(QLatin1Char('='), pos);
        if (equals >= 0 && equals < end && end - equals - 1 > 0) {
            const QString key = QUrl::fromPercentEncoding(argument.mid(pos, equals - pos).toUtf8());
            if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
                spans.append({equals + 1, end - equals - 1});
        }
        pos = end + 1;
    }
    return spans;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString argument = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    DatabaseTarget target;
    QString error;
    if (!parseDatabaseArgument(argument, &target, &error)) {
        check(!error.isEmpty());
        // The message never depends on a password: the user part's or a
        // password parameter's. The same argument with it written over
        // gives the same message.
        for (const auto &span : passwordSpans(argument)) {
            QString other = argument;
            other.replace(span.first, span.second, QString(span.second, QLatin1Char('x')));
            DatabaseTarget ignored;
            QString otherError;
            check(!parseDatabaseArgument(other, &ignored, &otherError) && otherError == error);
        }
        return 0;
    }
    check(error.isEmpty());
    if (target.kind == DatabaseTarget::Kind::SQLite) {
        check(!target.file.isEmpty());
        return 0;
    }
    check(!target.user.isEmpty() && !target.host.isEmpty() && !target.databaseName.isEmpty());
    check(target.port == -1 || (target.port >= 1 && target.port <= 65535));
    for (const auto &parameter : target.parameters)
        check(parameter.first.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0);
    DatabaseTarget again;
    check(parseDatabaseArgument(target.display(), &again, &error));
    check(again.kind == DatabaseTarget::Kind::PostgreSQL);
    check(again.user == target.user && again.host == target.host && again.port == target.port
          && again.databaseName == target.databaseName
          && again.parameters == target.parameters);
    return 0;
}
