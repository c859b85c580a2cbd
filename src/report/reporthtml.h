#pragma once
// A driver report as a page a person reads: the values in tables, the two
// lighting profiles drawn as inline SVG, as the add-on window's charts show them.

#include <QJsonObject>
#include <QString>

namespace ReportHtml {

// The whole page of a report (SettingsReport::report). A value that could not
// be read shows as "failed".
QString page(const QJsonObject &report);

// The charts alone, each one <svg> element: the constant lumen output steps
// over operating time, and the smart timer dim staircase over its day. A
// profile with a failed value draws its axes without a curve.
QString cloChart(const QJsonObject &clo);
QString stdChart(const QJsonObject &std);

} // namespace ReportHtml
