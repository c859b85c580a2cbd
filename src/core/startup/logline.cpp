/*
 * Prefixes a text with its time, as in "09:05:03.007 text".
 */
#include "core/startup/logline.h"

QString logLine(const QTime &time, const QString &text)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + text;
}
