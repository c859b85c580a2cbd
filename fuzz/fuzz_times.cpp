// libFuzzer harness for the --since and --until reader of `nelo-cli
// records`: any text ends in a time or a refusal, never in a crash; a time
// read is valid, and written back in ISO 8601 it reads as the same instant.

#include "production/recordexport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QDateTime time;
    bool dateOnly = false;
    if (!RecordExport::parseTime(text, &time, &dateOnly))
        return 0;
    if (!time.isValid())
        std::abort();
    // A whole date is its local midnight; every accepted text is at most
    // "YYYY-MM-DDTHH:MM:SS.fffffffff+HH:MM" long.
    if ((dateOnly && (text.size() != 10 || time.time() != QTime(0, 0))) || text.size() > 35)
        std::abort();
    QDateTime again;
    if (!RecordExport::parseTime(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs),
                                 &again)
        || again != time)
        std::abort();
    return 0;
}
