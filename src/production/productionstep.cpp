/*
 * Turns a step into its stored text and back through one table indexed by the enum's value, so
 * both directions agree.
 */
#include "production/productionstep.h"

namespace Steps {

namespace {

constexpr const char *Texts[] = {"detect",   "identity", "update-mode", "firmware-info",
                                 "download", "redetect", "apply",       "verify"};

static_assert(sizeof(Texts) / sizeof(Texts[0]) == int(Step::Verify) + 1,
              "every step has one text");

} // namespace

QString text(Step step)
{
    return QString::fromLatin1(Texts[int(step)]);
}

// The match is exact and case-sensitive; without one *step keeps its old value.
bool fromText(const QString &text, Step *step)
{
    for (int i = 0; i < int(sizeof(Texts) / sizeof(Texts[0])); ++i) {
        if (text == QLatin1String(Texts[i])) {
            *step = Step(i);
            return true;
        }
    }
    return false;
}

} // namespace Steps
