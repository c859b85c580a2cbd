#pragma once
// What a driver report shows and in which order: each value of a report
// object (SettingsReport::report) under the label the windows give it, with
// its unit and, for a code, its meaning in words. The HTML page and the PDF
// are both drawn from this layout.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ReportLayout {

// One line of a table: label | value | unit | meaning.
struct Row
{
    QString label;
    QString value; // "failed" for a read that failed
    QString unit;
    QString meaning;
    bool failed = false;
};

// A table of profile steps: one column per member of a step.
struct StepTable
{
    QStringList columns; // with the unit in brackets
    QVector<QVector<Row>> rows; // label = the step's name, then one cell per column
};

struct Section
{
    QString id; // the report's member ("settings", "bank205", "clo", ...)
    QString title;
    QVector<Row> rows;
    StepTable steps; // the profiles only
};

// The heading block: family, firmware version, GTIN, identification number,
// port, date and time, program version, the handover fields and the number
// of failed reads.
QVector<Row> heading(const QJsonObject &report);
// The report's parts in the order of the windows' tabs.
QVector<Section> sections(const QJsonObject &report);

// How a value is shown: whole numbers without decimals, yes or no for a
// flag, "failed" for null.
QString shown(const QJsonValue &value);
// The ISO 8601 time of a report as "yyyy-MM-dd hh:mm:ss (UTC+hh:mm)", the
// driver's local time with its offset.
QString localTime(const QString &iso);

// The label the family's window and the report give a driver setting, by
// its key in the report's settings ("busPower", "outputCurrent", "otp" for
// the OTP group: trigger point, end point and NTC type); the key itself for
// a key of no setting.
QString settingLabel(const QString &key);

// The meaning of the standard DALI codes (IEC 62386-102).
QString dimmingCurveText(int code);
QString fadeTimeText(int code);
QString fadeRateText(int code);
QString extendedFadeTimeText(int byte);
// The names of the status bits that are set, "none" when none is.
QString statusText(int status);

} // namespace ReportLayout
