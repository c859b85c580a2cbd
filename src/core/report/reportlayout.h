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
// port, date and time, program version, customer, site, technician and the
// number of failed reads.
QVector<Row> heading(const QJsonObject &report);
// The handover note, shown below the heading as a paragraph of its own: its
// line breaks kept (as "\n"), any other control character made visible.
QString note(const QJsonObject &report);
// The report's parts in the order of the windows' tabs.
QVector<Section> sections(const QJsonObject &report);

// How a value is shown: whole numbers without decimals, yes or no for a
// flag, "failed" for null, text with its control characters made visible.
QString shown(const QJsonValue &value);
// Text with each control character (0x00 to 0x1F, 0x7F to 0x9F) written as
// an escape such as "\x1b", so that a person sees what the driver holds
// rather than what a terminal or a viewer makes of it. With keepLineBreaks a
// line feed (or carriage return and line feed) stays a line break.
QString visible(const QString &text, bool keepLineBreaks = false);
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
// The luminaire data codes of bank 1 (IEC 62386-251).
QString lightDistributionText(int code);
QString contentFormatText(int code);
// The channels of a family (by its name, "NELO-R3C") whose outputs are set
// in a channel mask, "none" when none is.
QString channelMaskText(const QString &family, int mask);
// What the step times of a smart timer dim mode are (the index of the
// window's selector, -1 when the mode is not known): clock times at which a
// step starts in midnight centric mode, durations that follow each other
// from 00:00 in the other modes.
QString stdTimeColumn(int modeIndex);

} // namespace ReportLayout
