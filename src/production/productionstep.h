#pragma once
// The steps a station takes with each driver, in the order it takes them.
// A failing or stopped driver's record names its step by the text here: the
// CSV log and the database store it, the yield report and the board show it.

#include <QString>

enum class Step { Detect, Identity, UpdateMode, FirmwareInfo, Download, Redetect, Apply, Verify };

namespace Steps {
// The text the log and the database store.
QString text(Step step);
// The step a stored text names; false for a text no step has.
bool fromText(const QString &text, Step *step);
} // namespace Steps
