/*
 * Builds HTML or SVG by appending to one string, and works out round ticks, labels and grid lines
 * for charts. Text and attribute values are escaped on the way in, while names and raw() markup
 * are copied as they stand. The writers return themselves for chaining, and callers must pair
 * open() with close() themselves.
 */
#include "core/common/markup.h"

#include <algorithm>

Markup &Markup::open(const char *name, const Attributes &attributes)
{
    startTag(name, attributes);
    m_out += QLatin1Char('>');
    return *this;
}

Markup &Markup::close(const char *name)
{
    m_out += QLatin1String("</") + QLatin1String(name) + QLatin1Char('>');
    return *this;
}

Markup &Markup::empty(const char *name, const Attributes &attributes)
{
    startTag(name, attributes);
    m_out += QLatin1String("/>");
    return *this;
}

Markup &Markup::element(const char *name, const QString &text, const Attributes &attributes)
{
    open(name, attributes);
    m_out += escaped(text);
    return close(name);
}

Markup &Markup::text(const QString &text)
{
    m_out += escaped(text);
    return *this;
}

Markup &Markup::raw(const char *markup)
{
    m_out += QLatin1String(markup);
    return *this;
}

Markup &Markup::append(const Markup &other)
{
    m_out += other.m_out;
    return *this;
}

QString Markup::escaped(const QString &text)
{
    // Double quotes are escaped too, which the attribute values need because startTag() puts them
    // between double quotes.
    return text.toHtmlEscaped();
}

QString Markup::num(double value)
{
    // QString::number ignores the user's locale, so the decimal sign is a point, as SVG needs.
    return QString::number(value, 'f', 1);
}

void Markup::startTag(const char *name, const Attributes &attributes)
{
    m_out += QLatin1Char('<') + QLatin1String(name);
    for (const Attribute &a : attributes)
        m_out += QLatin1Char(' ') + QLatin1String(a.first) + QLatin1String("=\"")
                 + escaped(a.second) + QLatin1Char('"');
}

namespace ChartAxis {

qint64 roundStep(qint64 span, int below)
{
    // Candidates rise 1, 2, 5, 10, 20, 25, 50, 100, so the first that fits is the smallest. For
    // span 100 and below 6, step 10 gives 10 and step 20 gives 5, so 20 is returned. The loop ends
    // only if below is at least 1.
    for (qint64 power = 1;; power *= 10) {
        // 2.5 times a power of ten is whole from 10 on.
        for (qint64 step : {power, 2 * power, power >= 10 ? power * 5 / 2 : 0, 5 * power}) {
            if (step > 0 && span / step < below)
                return step;
        }
    }
}

QVector<qint64> roundTicks(qint64 most, int below)
{
    const qint64 step = roundStep(std::max<qint64>(most, 1), below);
    QVector<qint64> ticks{0};
    // The size test forces one step even when most is 0. With most 110 and below 6 the step is 20
    // and the ticks end at 120.
    while (ticks.last() < most || ticks.size() < 2)
        ticks.append(ticks.last() + step);
    return ticks;
}

void label(Markup &m, double x, double y, const QString &text, const char *anchor,
           const Markup::Attributes &more)
{
    Markup::Attributes all{{"x", Markup::num(x)}, {"y", Markup::num(y)}};
    all += more;
    if (*anchor)
        all.append({"text-anchor", QString::fromLatin1(anchor)});
    m.element("text", text, all);
}

void gridY(Markup &m, double x1, double x2, double y, const char *stroke)
{
    m.empty("line", {{"x1", Markup::num(x1)},
                     {"y1", Markup::num(y)},
                     {"x2", Markup::num(x2)},
                     {"y2", Markup::num(y)},
                     {"stroke", QString::fromLatin1(stroke)}});
}

void gridX(Markup &m, double x, double y1, double y2, const char *stroke)
{
    m.empty("line", {{"x1", Markup::num(x)},
                     {"y1", Markup::num(y1)},
                     {"x2", Markup::num(x)},
                     {"y2", Markup::num(y2)},
                     {"stroke", QString::fromLatin1(stroke)}});
}

} // namespace ChartAxis
