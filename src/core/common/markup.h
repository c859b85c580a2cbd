#pragma once
// One writer for the reports' HTML and SVG. Every text and attribute value it
// is given is escaped as it is written and never read again, so a "%1" or a
// "<b>" in a station name or a note comes out as it was typed; the program's
// own markup goes in as literals only. The charts' grid, ticks and labels are
// drawn here too, so both reports' charts read alike.

#include <QPair>
#include <QString>
#include <QVector>

class Markup
{
public:
    using Attribute = QPair<const char *, QString>;
    using Attributes = QVector<Attribute>;

    // <name a="v"...>, the values escaped.
    Markup &open(const char *name, const Attributes &attributes = {});
    // </name>
    Markup &close(const char *name);
    // <name a="v".../>, as SVG writes an element without content.
    Markup &empty(const char *name, const Attributes &attributes = {});
    // <name a="v"...>text</name>
    Markup &element(const char *name, const QString &text, const Attributes &attributes = {});
    // Text between elements, escaped.
    Markup &text(const QString &text);
    // The program's own markup (a literal, never a value).
    Markup &raw(const char *markup);
    Markup &line() { return raw("\n"); }
    // What another writer wrote (escaped there already).
    Markup &append(const Markup &other);

    const QString &result() const { return m_out; }

    static QString escaped(const QString &text);
    // A coordinate as the charts write it: one decimal.
    static QString num(double value);

private:
    void startTag(const char *name, const Attributes &attributes);

    QString m_out;
};

namespace ChartAxis {

// The smallest round step (1, 2, 2.5 or 5 times a power of ten, whole
// numbers only) that cuts `span` into fewer than `below` steps.
qint64 roundStep(qint64 span, int below);
// The round ticks from 0 to the first step at or past `most`: at least one
// step, fewer than `below` of them (and the last).
QVector<qint64> roundTicks(qint64 most, int below);

// A label at (x, y); `anchor` "start", "middle" or "end", "" for none.
void label(Markup &m, double x, double y, const QString &text, const char *anchor = "",
           const Markup::Attributes &more = {});
// A grid line across the plot at y, from x1 to x2; one up it at x.
void gridY(Markup &m, double x1, double x2, double y, const char *stroke);
void gridX(Markup &m, double x, double y1, double y2, const char *stroke);

} // namespace ChartAxis
