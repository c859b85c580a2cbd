#pragma once
// Lines of the detection dialog's log.

#include <QString>
#include <QTime>

// "HH:MM:SS.mmm text": the 24-hour time of one clock reading with its
// milliseconds, a blank, the text.
QString logLine(const QTime &time, const QString &text);
