// libFuzzer harness for the --db argument: an SQLite file or a PostgreSQL URL
// from the command line. The password never comes through (a URL with one is
// refused and the message never repeats it), and what messages show of a
// server reads back as the same server.

#include "production/recorddatabase.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString argument = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    DatabaseTarget target;
    QString error;
    if (!parseDatabaseArgument(argument, &target, &error)) {
        check(!error.isEmpty());
        // The message is the program's own words, never the argument's text.
        check(argument.size() < 12 || !error.contains(argument));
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
