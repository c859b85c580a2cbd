/*
 * Turns a finished report object into the texts that a page or document is drawn from, without
 * touching the driver itself. sections() takes the report part by part and hands each to a builder
 * that picks out members, adds units and asks the code-to-words functions for a meaning; heading()
 * does the same for the identity block. All these builders end in row(), which formats through
 * shown(), so a failed read looks the same everywhere. In the report, null stands for a failed
 * read and an absent member for something the report does not have, and the builders treat the two
 * differently. Texts in static tables are only marked for translation and are looked up when a row
 * is built.
 */
#include "core/report/reportlayout.h"

#include "core/addon/bankitems.h"
#include "core/addon/stdbank.h"
#include "core/common/familytable.h"
#include "core/report/settingsreport.h"

#include <QCoreApplication>
#include <QLocale>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

// Marks a literal for the translation tools but leaves it untranslated, so that it can stand in a
// static table. The table entry has to go through tr() when it is used, and the context here must
// be the same as the one in tr(), or the lookup finds nothing.
#define T(s) QT_TRANSLATE_NOOP("ReportLayout", s)

namespace ReportLayout {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportLayout", text);
}

const QString Failed = QStringLiteral("failed");

// A flag byte of the diagnostics banks: 0 or 1, anything else is no flag.
QString flagText(const QJsonValue &v)
{
    // An absent or failed value gets no meaning; without this test toInt() would turn it into 0
    // and it would read as "inactive".
    if (!v.isDouble())
        return QString();
    switch (v.toInt()) {
    case 0:
        return tr("inactive");
    case 1:
        return tr("active");
    default:
        return tr("not a flag value");
    }
}

// Gives a number of seconds as hours with one decimal: 5400 becomes "1.5 h".
QString hoursText(const QJsonValue &seconds)
{
    if (!seconds.isDouble())
        return QString();
    return tr("%1 h").arg(QString::number(seconds.toDouble() / 3600, 'f', 1));
}

// Builds every value cell of the layout. Null gives the text "failed", sets the failed mark and
// drops the meaning, so a caller may pass a meaning without checking for a failed read first. An
// absent member is not null: it gives an empty value and is not marked as failed.
Row row(const QString &label, const QJsonValue &v, const QString &unit = QString(),
        const QString &meaning = QString())
{
    Row r;
    r.label = label;
    r.value = shown(v);
    r.failed = v.isNull();
    r.unit = unit;
    r.meaning = r.failed ? QString() : meaning;
    return r;
}

// What a bank item's value means beside its number.
QString itemMeaning(const BankItem &item, const QJsonObject &bank)
{
    const QString key = QString::fromLatin1(item.key);
    const QJsonValue v = bank.value(key);
    if (item.format == BankFormat::Energy) {
        // The report stores energy values already multiplied out, with the power of ten of each
        // one under the same key in the bank's "scale" object. A value that could not be read has
        // no entry there, so its row shows no scale.
        const QJsonValue scale = bank.value("scale").toObject().value(key);
        return scale.isDouble() ? tr("scale 10^%1").arg(scale.toInt()) : QString();
    }
    if (QString::fromLatin1(item.unit) == QLatin1String("s"))
        return hoursText(v);
    // Keys are compared only within their own bank, since the meaning of a code belongs to the
    // bank and not to the key alone.
    if (item.bank == 1 && v.isDouble()) {
        if (key == QLatin1String("lightDistributionType"))
            return lightDistributionText(v.toInt());
        if (key == QLatin1String("contentFormatId"))
            return contentFormatText(v.toInt());
    }
    // The failure conditions of the diagnostics banks are flags; their
    // counters are plain numbers.
    static const QRegularExpression condition(
        QStringLiteral("^(overallFailure|underVoltage|overVoltage|powerLimitation|"
                       "thermalDerating|thermalShutdown|shortCircuit|openCircuit)$"));
    // The pattern is anchored at both ends, so a longer key that merely begins with one of these
    // names is not taken for a flag.
    if ((item.bank == 205 || item.bank == 206) && condition.match(key).hasMatch())
        return flagText(v);
    return QString();
}

QVector<Row> bankRows(int bank, const QJsonObject &object)
{
    QVector<Row> rows;
    // The catalogue decides the order of the rows, because a QJsonObject keeps its members sorted
    // by key. An item missing from the object is skipped, while one that is present as null still
    // gets a row that says "failed".
    for (const BankItem &item : BankItems::ofBank(bank)) {
        const QString key = QString::fromLatin1(item.key);
        if (!object.contains(key))
            continue;
        rows.append(row(tr(item.label), object.value(key),
                        QString::fromUtf8(item.unit), itemMeaning(item, object)));
    }
    return rows;
}

QString yesNo(const QJsonValue &v)
{
    return v.isBool() ? (v.toBool() ? tr("yes") : tr("no")) : QString();
}

QVector<Row> settingsRows(const QJsonObject &s, const QString &family)
{
    // A family shows only the settings its window has.
    QVector<Row> rows;
    // For settings whose value needs neither a unit nor a meaning. The key serves both to find the
    // label and to find the value.
    const auto labelled = [&s](const char *key) {
        return row(settingLabel(QLatin1String(key)), s.value(QLatin1String(key)));
    };
    if (s.contains("channelMask")) {
        const QJsonValue mask = s.value("channelMask");
        rows.append(row(settingLabel(QStringLiteral("channelMask")), mask, QString(),
                        mask.isDouble() ? channelMaskText(family, mask.toInt()) : QString()));
    }
    if (s.contains("addressMode"))
        rows.append(labelled("addressMode"));
    rows.append(labelled("busPower"));
    const QJsonObject currents = s.value("outputCurrent").toObject();
    // One row per channel, with the channel name after the label, in the key order of the object.
    // Without an "outputCurrent" member the object is empty and no row is added.
    for (auto it = currents.begin(); it != currents.end(); ++it)
        rows.append(row(tr("%1 %2").arg(settingLabel(QStringLiteral("outputCurrent")), it.key()),
                        it.value(), QStringLiteral("mA")));
    if (s.contains("ntcType"))
        rows.append(row(settingLabel(QStringLiteral("ntcType")), s.value("ntcType"),
                        QStringLiteral("\u03a9")));
    if (s.contains("otpTrigger"))
        rows.append(row(settingLabel(QStringLiteral("otpTrigger")), s.value("otpTrigger"),
                        QStringLiteral("\u00b0C")));
    rows.append(labelled("dimLevel"));
    return rows;
}

// The index is the bit number in the status byte, so the order is fixed. daliRows() and
// statusText() both index this table, and StatusKeys must keep the same order.
const char *const StatusLabels[8] = {T("Control gear failure"), T("Lamp failure"), T("Lamp on"),
                                     T("Limit error"),          T("Fade running"), T("Reset state"),
                                     T("Short address missing"), T("Power cycle seen")};
// The names under which the report holds each status bit, which must match the keys that
// SettingsReport writes into "statusFlags".
const char *const StatusKeys[8] = {"controlGearFailure", "lampFailure",  "lampOn",
                                   "limitError",         "fadeRunning",  "resetState",
                                   "shortAddressMissing", "powerCycleSeen"};

QString levelText(const QJsonValue &v)
{
    if (!v.isDouble())
        return QString();
    // 255 is not a level but DALI's MASK, so it must not be presented as a brightness.
    return v.toInt() == 255 ? tr("MASK: the level stays as it is")
                            : tr("arc power level");
}

QVector<Row> daliRows(const QJsonObject &d)
{
    QVector<Row> rows;
    const QJsonValue powerOn = d.value("powerOnLevel");
    const QJsonValue failure = d.value("systemFailureLevel");
    rows.append(row(tr("Power on level"), powerOn, QString(), levelText(powerOn)));
    rows.append(row(tr("System failure level"), failure, QString(), levelText(failure)));
    // The isDouble() tests here and below matter for absent members: toInt() would make them 0,
    // which is a valid code, and the row would claim "standard (logarithmic)" for a curve that
    // nobody read. For null, row() drops the meaning anyway.
    const QJsonValue curve = d.value("dimmingCurve");
    rows.append(row(tr("Dimming curve"), curve, QString(),
                    curve.isDouble() ? dimmingCurveText(curve.toInt()) : QString()));
    const QJsonValue fadeTime = d.value("fadeTime");
    rows.append(row(tr("Fade time"), fadeTime, QString(),
                    fadeTime.isDouble() ? fadeTimeText(fadeTime.toInt()) : QString()));
    const QJsonValue exFade = d.value("extendedFadeTime");
    rows.append(row(tr("Ex fade time"), exFade, QString(),
                    exFade.isDouble() ? extendedFadeTimeText(exFade.toInt()) : QString()));
    const QJsonValue fadeRate = d.value("fadeRate");
    rows.append(row(tr("Fade rate"), fadeRate, QString(),
                    fadeRate.isDouble() ? fadeRateText(fadeRate.toInt()) : QString()));
    const QJsonValue status = d.value("status");
    rows.append(row(tr("Status"), status, QString(),
                    status.isDouble() ? statusText(status.toInt()) : QString()));
    // The single bits repeat the status byte as one row each. When the status read failed the
    // report has no "statusFlags", so the loop adds nothing and only the failed status row
    // remains.
    const QJsonObject flags = d.value("statusFlags").toObject();
    for (int bit = 0; bit < 8; ++bit) {
        const QJsonValue v = flags.value(QLatin1String(StatusKeys[bit]));
        if (!v.isUndefined())
            rows.append(row(tr(StatusLabels[bit]), QJsonValue(yesNo(v)), QString(),
                            tr("status bit %1").arg(bit)));
    }
    return rows;
}

// Puts the unit in the column heading, as in "Output level (%)".
QString unitColumn(const QString &name, const QString &unit)
{
    return unit.isEmpty() ? name : name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

// Rows of the steps step1, step2, ... (they sort as they count, up to 9).
StepTable stepTable(const QJsonObject &steps, const QList<QPair<QString, QString>> &columns,
                    const QStringList &keys)
{
    // keys and columns run in parallel: the member keys[i] of a step fills the column columns[i],
    // so columns needs at least as many entries as keys.
    StepTable t;
    for (const auto &c : columns)
        t.columns.append(unitColumn(c.first, c.second));
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        QVector<Row> cells;
        Row name;
        // Cuts off the four letters of "step", so "step3" becomes "Step 3". This leading cell
        // carries only a label, which makes each row one cell longer than the list of column
        // headings.
        name.label = tr("Step %1").arg(it.key().mid(4));
        cells.append(name);
        const QJsonObject step = it.value().toObject();
        for (int i = 0; i < keys.size(); ++i)
            cells.append(row(QString(), step.value(keys.at(i)), columns.at(i).second));
        t.rows.append(cells);
    }
    return t;
}

Section cloSection(const QJsonObject &clo)
{
    Section s{QStringLiteral("clo"), tr("Constant lumen output (bank 5)"), {}, {}};
    const QJsonValue enabled = clo.value("enabled");
    // A flag is turned into the window's own wording before row() sees it, as shown() would write
    // yes or no. Anything else, null above all, is passed on unchanged so that a failed read still
    // shows as failed.
    s.rows.append(row(tr("Constant lumen output"),
                      enabled.isBool() ? QJsonValue(enabled.toBool() ? tr("Enable") : tr("Disable"))
                                       : enabled));
    const QJsonObject times = clo.value("currentTime").toObject();
    for (auto it = times.begin(); it != times.end(); ++it) {
        // The window's labels count channels without the leading zero.
        const QString channel = it.key().startsWith(QLatin1String("CH0"))
                                    ? QStringLiteral("CH") + it.key().mid(3)
                                    : it.key();
        // The row is first built from the raw seconds so that row() settles the failed case. Only
        // a value that was read is then replaced by hours, with the exact seconds moved to the
        // meaning: 5400 gives "1.5" and "5400 s".
        Row r = row(tr("%1 current time").arg(channel), it.value(), tr("h"));
        if (!r.failed) {
            r.value = QString::number(it.value().toDouble() / 3600, 'f', 1);
            r.meaning = tr("%1 s").arg(shown(it.value()));
        }
        s.rows.append(r);
    }
    s.steps = stepTable(clo.value("steps").toObject(),
                        {{tr("Operation time"), QStringLiteral("kh")},
                         {tr("Output level"), QStringLiteral("%")}},
                        {QStringLiteral("time"), QStringLiteral("level")});
    return s;
}

Section stdSection(const QJsonObject &std)
{
    Section s{QStringLiteral("std"), tr("Smart timer dim (bank 6)"), {}, {}};
    s.rows.append(row(tr("Mode"), std.value("mode")));
    s.rows.append(row(tr("Midnight Shfit"), std.value("midnightShift"), tr("min")));
    // The heading of the time column depends on the mode. A mode that could not be read matches no
    // mode name, so its index is -1 and the column is headed just "Time".
    s.steps = stepTable(std.value("steps").toObject(),
                        {{stdTimeColumn(SettingsReport::stdModeIndex(
                              std.value("mode").toString())),
                          QStringLiteral("hh:mm")},
                         {tr("Output level"), QStringLiteral("%")},
                         {tr("Fade time"), QStringLiteral("s")}},
                        {QStringLiteral("time"), QStringLiteral("level"), QStringLiteral("fade")});
    return s;
}

} // namespace

QString shown(const QJsonValue &v)
{
    // Null is tested first because the last line would turn it into an empty text and hide the
    // failed read.
    if (v.isNull())
        return Failed;
    if (v.isBool())
        return v.toBool() ? tr("yes") : tr("no");
    if (v.isString())
        return visible(v.toString());
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are printed through an integer so that they have no decimals or exponent.
        // The limit of 1e15 keeps them within the range where a double holds every whole number
        // exactly and the cast to qint64 cannot overflow.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // The shortest form that reads back as the same double, so 147.5 stays "147.5" with no
        // rounding digits behind it.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Reached by an absent value, an array or an object, which all give an empty text.
    return v.toString();
}

QString localTime(const QString &iso)
{
    // The time is rearranged as text and not converted, so the hour stays the one in the report:
    // "T08:30:00+02:00" ends up as "08:30:00 (UTC+02:00)". Fractions of a second are matched but
    // left out.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)(?:\.\d+)?(Z|[+-]\d\d:\d\d)?$)"));
    const QRegularExpressionMatch m = form.match(iso);
    // A text of another form is shown as it came rather than dropped.
    if (!m.hasMatch())
        return iso;
    const QString offset = m.captured(3);
    return m.captured(1) + QLatin1Char(' ') + m.captured(2) + QStringLiteral(" (UTC")
        + (offset == QLatin1String("Z") ? QString() : offset) + QLatin1Char(')');
}

QString dimmingCurveText(int code)
{
    switch (code) {
    case 0:
        return tr("standard (logarithmic)");
    case 1:
        return tr("linear");
    default:
        return tr("reserved");
    }
}

QString fadeTimeText(int code)
{
    // Code 0 has to be caught before the formula, which would give 0.5 s for it. For the others,
    // code 4 gives 0.5 * sqrt(16), shown as "2.0 s".
    if (code == 0)
        return tr("no fade (extended fade time applies)");
    if (code < 0 || code > 15)
        return tr("reserved");
    // T = 0.5 * sqrt(2^X) seconds.
    return tr("%1 s").arg(QString::number(0.5 * std::sqrt(std::pow(2.0, code)), 'f', 1));
}

QString fadeRateText(int code)
{
    // Unlike the fade time, code 0 has no meaning of its own here. Code 2 gives 506 / sqrt(4),
    // shown as "253.0 steps/s".
    if (code < 1 || code > 15)
        return tr("not defined");
    // F = 506 / sqrt(2^X) steps per second.
    return tr("%1 steps/s").arg(QString::number(506 / std::sqrt(std::pow(2.0, code)), 'f', 1));
}

QString extendedFadeTimeText(int byte)
{
    // The low four bits hold the base less one and the next bits the multiplier. 0x14 has base 5
    // and multiplier 1, which is 5 × 100 ms = 0.5 s.
    const int base = (byte & 0x0F) + 1;
    const int multiplier = (byte >> 4) & 0x0F;
    switch (multiplier) {
    // With multiplier 0 the base does not count, so 0x00 and 0x0F mean the same.
    case 0:
        return tr("0 s (extended fade time off)");
    case 1:
        return tr("%1 \u00d7 100 ms = %2 s").arg(base).arg(QString::number(base * 0.1, 'f', 1));
    case 2:
        // arg() replaces every %1 in the text, so a single argument fills both places.
        return tr("%1 \u00d7 1 s = %1 s").arg(base);
    case 3:
        return tr("%1 \u00d7 10 s = %2 s").arg(base).arg(base * 10);
    case 4:
        return tr("%1 \u00d7 1 min = %1 min").arg(base);
    default:
        return tr("reserved multiplier");
    }
}

QString statusText(int status)
{
    QStringList set;
    for (int bit = 0; bit < 8; ++bit) {
        // The shift binds tighter than the &, so this tests one bit at a time from the lowest up.
        // A status of 6 has bits 1 and 2 set and gives "Lamp failure, Lamp on".
        if (status >> bit & 1)
            set.append(tr(StatusLabels[bit]));
    }
    return set.isEmpty() ? tr("none set") : set.join(QStringLiteral(", "));
}

QString lightDistributionText(int code)
{
    // The street lighting distribution types I to V; 255 is DALI's MASK.
    static const char *const types[] = {T("not specified"), T("type I"), T("type II"),
                                        T("type III"),      T("type IV"), T("type V")};
    // The code is the index into the table, and the limit is taken from the table's size so that
    // the two stay in step. Codes 0 to 5 have a text, and the rest fall through to the line below.
    if (code >= 0 && code < int(sizeof types / sizeof types[0]))
        return tr(types[code]);
    return code == 255 ? tr("unknown (MASK)") : tr("reserved");
}

QString contentFormatText(int code)
{
    if (code == 3)
        return tr("luminaire data of IEC 62386-251");
    // The code is two bytes wide, so its MASK is 0xFFFF and not 255.
    return code == 0xFFFF ? tr("unknown (MASK)") : tr("not a known format");
}

QString channelMaskText(const QString &family, int mask)
{
    // Bit n is driver output n + 1; a family names its outputs as its
    // window's channels.
    QList<ChannelOutput> channels;
    // A family name that is not in the list leaves channels empty, and the outputs are then named
    // by number.
    for (const FamilyInfo &f : allFamilies()) {
        if (family == QLatin1String(f.name))
            channels = f.channels;
    }
    QStringList set;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(mask >> bit & 1))
            continue;
        // The number is the fallback name, replaced when the family has a channel on this output.
        // Mask 5 has bits 0 and 2 set and so names outputs 1 and 3, in the order of the outputs
        // and not of the family's channel list.
        QString name = tr("output %1").arg(bit + 1);
        for (const ChannelOutput &c : channels) {
            if (c.output == bit + 1)
                name = QString::fromLatin1(c.name);
        }
        set.append(name);
    }
    return set.isEmpty() ? tr("none") : set.join(QStringLiteral(", "));
}

QString stdTimeColumn(int modeIndex)
{
    // Covers the -1 of an unknown mode name as well as an index past the last mode.
    if (modeIndex < 0 || modeIndex >= StdBank::Modes)
        return tr("Time");
    return modeIndex == StdBank::MidnightCentricIndex ? tr("Start time") : tr("Duration");
}

QString visible(const QString &text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // This is a UTF-16 unit, not a whole character. Both halves of a surrogate pair lie above
        // 0x9F, so characters outside the basic plane pass through intact.
        const ushort c = text.at(i).unicode();
        // A carriage return is dropped only when a line feed follows, and that line feed then
        // makes the break. One standing alone is written as "\x0d", as is every one when line
        // breaks are not kept.
        if (keepLineBreaks && c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            continue;
        // What is left is escaped with two hexadecimal digits, padded with a zero, so a bell
        // character becomes "\x07".
        if ((keepLineBreaks && c == '\n') || (c >= 0x20 && c < 0x7F) || c > 0x9F)
            out.append(text.at(i));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString note(const QJsonObject &report)
{
    // The line breaks survive only because of the second argument. A report without a note gives
    // an empty text.
    return visible(report.value("handover").toObject().value("note").toString(), true);
}

QVector<Row> heading(const QJsonObject &report)
{
    const QJsonObject bank0 = report.value("bank0").toObject();
    const QJsonObject handover = report.value("handover").toObject();
    QVector<Row> rows;
    rows.append(row(tr("Family"), report.value("family")));
    rows.append(row(tr("Firmware version"), report.value("firmwareVersion")));
    rows.append(row(tr("GTIN"), bank0.value("gtin")));
    rows.append(row(tr("Identification number"), bank0.value("identification")));
    rows.append(row(tr("Port"), report.value("port")));
    // localTime() returns a plain text, which is wrapped again because row() takes a JSON value.
    rows.append(row(tr("Date and time"),
                    QJsonValue(localTime(report.value("time").toString()))));
    rows.append(row(tr("Program version"), report.value("programVersion")));
    // The handover fields are typed in and not read from the driver, so they go through
    // toString(): one that is absent or null shows as blank and never as "failed".
    rows.append(row(tr("Customer"), QJsonValue(handover.value("customer").toString())));
    rows.append(row(tr("Site"), QJsonValue(handover.value("site").toString())));
    rows.append(row(tr("Technician"), QJsonValue(handover.value("technician").toString())));
    rows.append(row(tr("Failed reads"), report.value("failedCount")));
    return rows;
}

QVector<Section> sections(const QJsonObject &report)
{
    QVector<Section> out;
    auto add = [&](const char *id, const QString &title, const QVector<Row> &rows) {
        // A part that is not in the report gets no section at all, so a read that was stopped
        // early yields fewer sections instead of empty tables. The rows are built before this
        // test, which does no harm since the builders accept an empty object.
        if (report.value(QLatin1String(id)).isObject())
            out.append({QString::fromLatin1(id), title, rows, {}});
    };
    add("settings", tr("Driver settings"),
        settingsRows(report.value("settings").toObject(), report.value("family").toString()));
    add("daliConfiguration", tr("DALI configuration and status"),
        daliRows(report.value("daliConfiguration").toObject()));
    add("bank0", tr("Bank 0: driver information"), bankRows(0, report.value("bank0").toObject()));
    // The order of this list is the order of the sections. Each number also forms the member name,
    // such as "bank205", and selects the catalogue that bankRows() goes through.
    const QList<QPair<int, QString>> banks = {
        {1, tr("Bank 1: luminaire information")},
        {202, tr("Bank 202: active energy and power")},
        {203, tr("Bank 203: apparent energy and power")},
        {205, tr("Bank 205: control gear diagnostics")},
        {206, tr("Bank 206: light source diagnostics")},
        {207, tr("Bank 207: luminaire maintenance")},
    };
    for (const auto &bank : banks) {
        const QString id = QStringLiteral("bank%1").arg(bank.first);
        if (report.value(id).isObject())
            out.append({id, bank.second, bankRows(bank.first, report.value(id).toObject()), {}});
    }
    // The two profiles come last and have builders of their own because they fill the step table,
    // which the other sections leave empty.
    if (report.value("clo").isObject())
        out.append(cloSection(report.value("clo").toObject()));
    if (report.value("std").isObject())
        out.append(stdSection(report.value("std").toObject()));
    return out;
}

QString settingLabel(const QString &key)
{
    // As the windows label them: the settings' group boxes, and the fields
    // of the OTP group.
    static const struct
    {
        const char *key;
        const char *label;
    } labels[] = {
        {"channelMask", T("Activated channels (mask)")},
        {"addressMode", T("Address mode")},
        {"busPower", T("Integrated DALI bus power")},
        {"outputCurrent", T("Current")},
        {"otp", T("OTP on LED fixture")},
        {"ntcType", T("NTC type")},
        {"otpTrigger", T("NTC trigger point")},
        {"dimLevel", T("Level")},
    };
    for (const auto &l : labels)
        if (key == QLatin1String(l.key))
            return tr(l.label);
    // An unknown key is returned as it is, untranslated, so the row still has a label that can be
    // traced to the report.
    return key;
}

} // namespace ReportLayout

#undef T // this file's; a template parameter elsewhere in the batch has the name
