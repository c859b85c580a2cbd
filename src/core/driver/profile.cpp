#include "core/driver/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

const QString kAddressMode = QLatin1String(ProfileKey::AddressMode);
const QString kBusPower = QLatin1String(ProfileKey::BusPower);
const QString kCurrentChannel = QLatin1String(ProfileKey::CurrentChannel);
const QString kCurrentValue = QLatin1String(ProfileKey::CurrentValue);
const QString kOtpTrigger = QLatin1String(ProfileKey::OtpTrigger);
const QString kDimLevel = QLatin1String(ProfileKey::DimLevel);
const QString kNtcType = QLatin1String(ProfileKey::NtcType);
const QString kChannelState = QLatin1String(ProfileKey::ChannelState);

constexpr int MaxLevel = 254;

QString text(const QSettings &file, const QString &key, const QString &fallback)
{
    return file.value(key, fallback).toString();
}

// A whole number, signed or not; false for anything else.
bool number(const QString &value, qint64 *out)
{
    bool ok = false;
    *out = value.toLongLong(&ok);
    return ok;
}

// A two-item list: a number other than 0 selects the second item.
int twoItemIndex(const QSettings &file, const QString &key)
{
    qint64 v = 0;
    return number(text(file, key, QStringLiteral("0")), &v) && v != 0 ? 1 : 0;
}

// True when the file on disk sets every one of the keys.
bool holdsKeys(const QString &path, const QStringList &keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QSet<QString> set;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const int eq = line.indexOf('=');
        if (eq > 0)
            set.insert(QString::fromUtf8(line.left(eq).trimmed()));
    }
    for (const QString &key : keys)
        if (!set.contains(key))
            return false;
    return true;
}

// What readStrict takes for one key: whole numbers from min to max, or only
// the listed ones.
struct Rule
{
    QString key;
    int min;
    int max;
    QVector<int> allowed;
};

QList<Rule> strictRules(DriverFamily family)
{
    using namespace SettingsMap;
    // The current channel list: "All", then the family's channels.
    const int lastChannel = familyInfo(family).channels.size();
    const bool multiChannel = lastChannel > 1;
    QList<Rule> rules;
    if (multiChannel)
        rules.append({kAddressMode, 0, 1, {}});
    rules.append({kBusPower, 0, 1, {}});
    if (multiChannel)
        rules.append({kCurrentChannel, 0, lastChannel, {}});
    rules.append({kCurrentValue, CurrentMin, CurrentMax, {}});
    rules.append({kOtpTrigger, OtpMin, OtpMax, {}});
    rules.append({kDimLevel, 0, MaxLevel, {}});
    rules.append({kNtcType, 0, 1, {}});
    if (family == DriverFamily::ThreeChannel)
        rules.append({kChannelState, 1, 7, {1, 3, 5, 7}});
    else if (family == DriverFamily::TwoChannel)
        rules.append({kChannelState, 1, 3, {1, 3}});
    return rules;
}

// The text's lines. The settings reader ends a line at LF, CR LF and a lone
// CR alike, so a file saved with old Mac line ends is read as lines too.
QList<QByteArray> textLines(const QByteArray &content)
{
    QList<QByteArray> rows;
    int start = 0;
    for (int i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c != '\n' && c != '\r')
            continue;
        rows.append(content.mid(start, i - start));
        if (c == '\r' && i + 1 < content.size() && content.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    rows.append(content.mid(start));
    return rows;
}

// The lines (1-based) on which each key of the general section is set, read
// from the text the way the INI format lays it out: "[Section]" headers,
// "key=value" lines, comments starting with ';' or '#'.
QMap<QString, QList<int>> keyLines(const QByteArray &content)
{
    QMap<QString, QList<int>> lines;
    bool general = true;
    const QList<QByteArray> rows = textLines(content);
    for (int i = 0; i < rows.size(); ++i) {
        const QByteArray row = rows.at(i).trimmed();
        if (row.startsWith('[')) {
            general = row == "[General]";
            continue;
        }
        if (!general || row.startsWith(';') || row.startsWith('#'))
            continue;
        const int eq = row.indexOf('=');
        if (eq > 0)
            lines[QString::fromUtf8(row.left(eq).trimmed())].append(i + 1);
    }
    return lines;
}

// A key's value as the settings reader gives it back; a value with commas
// comes back as a list and is shown as the file has it.
QString heldText(const QSettings &file, const QString &key)
{
    const QVariant value = file.value(key);
    return value.type() == QVariant::StringList
               ? value.toStringList().join(QStringLiteral(", "))
               : value.toString();
}

// The family's keys whose value was not loaded as the file holds it.
QList<Profile::Fallback> fallbacksOf(const QSettings &file, DriverFamily family,
                                     const ProfileValues &v)
{
    const QMap<QString, QString> texts{{kCurrentValue, v.current},
                                       {kOtpTrigger, v.otpTrigger}};
    const QMap<QString, int> numbers{
        {kAddressMode, v.addressMode}, {kBusPower, v.busPower},
        {kCurrentChannel, v.currentChannel}, {kDimLevel, v.dimLevel},
        {kNtcType, v.ntcType}, {kChannelState, v.channelState}};
    QList<Profile::Fallback> out;
    for (const Rule &rule : strictRules(family)) {
        if (!file.contains(rule.key)) {
            out.append({rule.key, true, QString()});
            continue;
        }
        const QString held = heldText(file, rule.key);
        const bool taken = texts.contains(rule.key)
                               ? held == texts.value(rule.key)
                               : isDecimalDigits(held)
                                     && decimalValue(held) == numbers.value(rule.key);
        if (!taken)
            out.append({rule.key, false, held});
    }
    return out;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Profile", text);
}

} // namespace

namespace Profile {

QString filePath(const QString &directory, DriverFamily family)
{
    return QDir(directory).filePath(QString::fromLatin1(familyInfo(family).profileFile));
}

bool save(QSettings &file, DriverFamily family, const ProfileValues &values)
{
    const bool multiChannel = family != DriverFamily::SingleChannel;
    QStringList written;
    const auto put = [&](const QString &key, const QVariant &value) {
        file.setValue(key, value);
        written.append(key);
    };
    file.clear();
    if (multiChannel)
        put(kAddressMode, values.addressMode);
    put(kBusPower, values.busPower);
    if (multiChannel)
        put(kCurrentChannel, values.currentChannel);
    put(kCurrentValue, values.current);
    put(kOtpTrigger, values.otpTrigger);
    put(kDimLevel, values.dimLevel);
    put(kNtcType, values.ntcType);
    if (multiChannel)
        put(kChannelState, values.channelState);
    file.sync();
    // Reading a malformed old file leaves a FormatError in the status, but the
    // write replaces that file whole. Only a write that failed, or a file that
    // does not hold the keys afterwards, is a failed save.
    if (file.status() == QSettings::AccessError)
        return false;
    return holdsKeys(file.fileName(), written);
}

ProfileValues load(const QSettings &file, DriverFamily family, QList<Fallback> *fallbacks)
{
    ProfileValues v;
    const ProfileValues defaults;

    if (family != DriverFamily::SingleChannel) {
        const QString state = text(file, kChannelState, QStringLiteral("7"));
        if (family == DriverFamily::ThreeChannel) {
            const QStringList known{QStringLiteral("1"), QStringLiteral("3"),
                                    QStringLiteral("5"), QStringLiteral("7")};
            v.channelState = known.contains(state) ? state.toInt() : 7;
        } else {
            v.channelState = state == QLatin1String("1") ? 1 : 3;
        }

        v.addressMode = twoItemIndex(file, kAddressMode);

        const int lastChannel = familyInfo(family).channels.size();
        qint64 channel = 0;
        if (!number(text(file, kCurrentChannel, QStringLiteral("0")), &channel))
            v.currentChannel = 0;
        else if (channel >= 0 && channel <= lastChannel)
            v.currentChannel = static_cast<int>(channel);
        else
            v.currentChannel = 1;
    }

    v.busPower = twoItemIndex(file, kBusPower);

    const QString current = text(file, kCurrentValue, defaults.current);
    v.current = isDecimalDigits(current) ? current : defaults.current;
    const QString trigger = text(file, kOtpTrigger, defaults.otpTrigger);
    v.otpTrigger = isDecimalDigits(trigger) ? trigger : defaults.otpTrigger;

    v.ntcType = twoItemIndex(file, kNtcType);

    const QString level = text(file, kDimLevel, QString::number(defaults.dimLevel));
    v.dimLevel = isDecimalDigits(level)
                     ? static_cast<int>(qMin<qint64>(decimalValue(level), MaxLevel))
                     : defaults.dimLevel;
    if (fallbacks)
        fallbacks->append(fallbacksOf(file, family, v));
    return v;
}

bool readStrict(const QString &path, DriverFamily family, ProfileValues *values,
                QList<Problem> *problems)
{
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly)) {
        problems->append({QString(), 0, tr("cannot read the file")});
        return false;
    }
    const QMap<QString, QList<int>> lines = keyLines(raw.readAll());
    raw.close();
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        problems->append({QString(), 0, tr("not readable as a profile")});

    QList<Problem> found;
    const QList<Rule> rules = strictRules(family);
    // A key in other letter case is another key to the settings reader on
    // one system and the same key on another: either way its value is not
    // what the one who wrote it meant, so it is refused, not passed over.
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        for (const Rule &rule : rules) {
            if (it.key() != rule.key && it.key().compare(rule.key, Qt::CaseInsensitive) == 0) {
                for (int line : it.value())
                    found.append({it.key(), line,
                                  tr("not a key of the profile; the key is %1").arg(rule.key)});
            }
        }
    }
    QMap<QString, int> numbers;
    for (const Rule &rule : rules) {
        const QList<int> at = lines.value(rule.key);
        const int line = at.isEmpty() ? 0 : at.last();
        if (!file.contains(rule.key)) {
            found.append({rule.key, 0, tr("missing")});
            continue;
        }
        if (at.size() > 1) {
            QStringList where;
            for (int l : at)
                where.append(QString::number(l));
            found.append(
                {rule.key, line, tr("set more than once (lines %1)").arg(where.join(", "))});
            continue;
        }
        const QString text = heldText(file, rule.key);
        if (!isDecimalDigits(text)) {
            found.append({rule.key, line, tr("\"%1\" is not a number").arg(text)});
            continue;
        }
        const qint64 n = decimalValue(text);
        if (!rule.allowed.isEmpty()) {
            if (!rule.allowed.contains(static_cast<int>(n))) {
                QStringList list;
                for (int a : rule.allowed)
                    list.append(QString::number(a));
                found.append({rule.key, line,
                              tr("\"%1\" is not one of %2").arg(text, list.join(", "))});
                continue;
            }
        } else if (n < rule.min || n > rule.max) {
            found.append({rule.key, line,
                          tr("\"%1\" is out of range (%2 to %3)")
                              .arg(text)
                              .arg(rule.min)
                              .arg(rule.max)});
            continue;
        }
        numbers.insert(rule.key, static_cast<int>(n));
    }
    // In the order of the file, so they read alongside it; missing keys last.
    std::stable_sort(found.begin(), found.end(), [](const Problem &a, const Problem &b) {
        return a.line != 0 && (b.line == 0 || a.line < b.line);
    });
    problems->append(found);
    if (!problems->isEmpty())
        return false;

    ProfileValues v;
    v.addressMode = numbers.value(kAddressMode, v.addressMode);
    v.busPower = numbers.value(kBusPower);
    v.currentChannel = numbers.value(kCurrentChannel, v.currentChannel);
    v.current = QString::number(numbers.value(kCurrentValue));
    v.otpTrigger = QString::number(numbers.value(kOtpTrigger));
    v.dimLevel = numbers.value(kDimLevel);
    v.ntcType = numbers.value(kNtcType);
    v.channelState = numbers.value(kChannelState, v.channelState);
    *values = v;
    return true;
}

} // namespace Profile
