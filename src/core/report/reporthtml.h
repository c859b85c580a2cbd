#pragma once
// A driver report as a page a person reads: a heading block, the values in
// tables with their units and meanings, and the two lighting profiles drawn
// as inline SVG, as the add-on window's charts show them.

#include <QJsonObject>
#include <QString>

namespace ReportHtml {

// Who shows the page: a browser (inline SVG, print style for A4), or Qt's
// rich text for the PDF, which takes a smaller part of HTML and CSS and finds
// each chart as an image named ChartScheme + "clo" or "std".
enum class Flavour { Browser, Document };
extern const QString ChartScheme;

// The whole page of a report (SettingsReport::report). A value that could not
// be read shows as "failed".
QString page(const QJsonObject &report, Flavour flavour = Flavour::Browser);

// The charts alone, each one <svg> element: the constant lumen output steps
// over operating time, and the smart timer dim staircase over its day. A
// profile with a failed value draws its axes without a curve.
QString cloChart(const QJsonObject &clo);
QString stdChart(const QJsonObject &std);

} // namespace ReportHtml
