// Tests of the driver report: the UI-free read of everything the driver holds
// (what `nelo-cli read --all` prints), its HTML page with the two profile
// charts, and the add-on window's Save report with its worker, progress
// dialog, cancel and file errors.

#include "ui/addon/addonfunctions.h"
#include "ui/common/dialogprompts.h"
#include "core/report/reportfile.h"
#include "core/report/reporthtml.h"
#include "core/report/reportlayout.h"
#include "pdf/reportpdf.h"
#include "core/report/settingsreport.h"
#include "sim/simdevice.h"
#include "support/addonwindowrig.h"
#include "support/gearfaults.h"
#include "support/gearrig.h"
#include "support/jsonschema.h"

#include <QAction>
#include <QFileDialog>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(sim::Family)

namespace {

// The value at a path of member names, undefined when a member is missing.
QJsonValue at(const QJsonObject &object, const QStringList &path)
{
    QJsonValue v = object;
    for (const QString &key : path) {
        if (!v.isObject())
            return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(key);
    }
    return v;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject jsonFile(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// The <svg> elements of a page, each one checked to be well-formed XML.
QStringList svgElements(const QString &page)
{
    QStringList out;
    int from = 0;
    while ((from = page.indexOf(QLatin1String("<svg"), from)) >= 0) {
        const int end = page.indexOf(QLatin1String("</svg>"), from);
        if (end < 0)
            break;
        out.append(page.mid(from, end + 6 - from));
        from = end;
    }
    return out;
}

bool wellFormed(const QString &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// The add-on window of one family with its Save report action.
struct ReportRig : AddonWindowRig
{
    using AddonWindowRig::AddonWindowRig;

    QAction *action() const { return w<QAction>(QStringLiteral("actionSaveReport")); }
    // Saves a report to `path` through the action, its file dialog and
    // the dialog of the handover fields.
    void save(const QString &path, const ReportFields &fields = {})
    {
        prompts.queuePath(QueuedPrompts::Kind::SaveFile, path);
        prompts.queueReportFields(fields);
        action()->trigger();
    }
    QProgressDialog *progress() const
    {
        return window->findChild<QProgressDialog *>(QStringLiteral("reportProgress"));
    }
};

// The text pdftotext finds in a PDF file; empty when it cannot run.
QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path,
                                                  QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

QJsonObject schema()
{
    return JsonSchema::load(QStringLiteral(NELO_REPORT_SCHEMA));
}

// The pages of a PDF as pdftotext finds their text.
QStringList pdfPages(const QString &path)
{
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A report of a simulated driver as the window saves it, at a fixed time.
QJsonObject gearReport(GearRig &rig, DriverFamily family, const ReportFields &fields = {})
{
    bool allRead = true;
    const QJsonObject all =
        SettingsReport::readAll(*rig.link, family, QStringLiteral("ttyUSB0"), &allRead);
    return SettingsReport::report(all,
                                  QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::OffsetFromUTC,
                                            3600),
                                  QStringLiteral("1.0"), fields);
}

// A note of about `length` characters in numbered lines.
QString longNote(int length)
{
    QStringList lines;
    int size = 0;
    for (int n = 1; size < length; ++n) {
        lines.append(QStringLiteral("Line %1: the luminaire at mast %1 flickers at low levels, "
                                    "driver replaced and tested.")
                         .arg(n, 2, 10, QLatin1Char('0')));
        size += lines.last().size() + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

// A word of a PDF page with its box in points, from the top of the page.
struct PdfWord
{
    QString text;
    qreal top, bottom;
};

// The words of each page of a PDF, in pdftotext's reading order.
QVector<QVector<PdfWord>> pdfWords(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path,
                                                  QStringLiteral("-")});
    QVector<QVector<PdfWord>> pages;
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return pages;
    QXmlStreamReader xml(pdftotext.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append(QVector<PdfWord>());
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            const qreal top = a.value("yMin").toDouble(), bottom = a.value("yMax").toDouble();
            pages.last().append({xml.readElementText(), top, bottom});
        }
    }
    return pages;
}

constexpr qreal A4HeightPt = 842;
const QRegularExpression ValuesHeader(QStringLiteral("Item\\s+Value\\s+Unit\\s+Meaning"));

// Checks the pages of a report's PDF: a section's heading is followed on its
// page by its table's header row and first row, and a page that goes on with
// the values table of the section above starts with the header row again.
// The number of such pages, or -1 with `fault` set.
int continuedTables(const QStringList &pages, const QJsonObject &report, QString *fault)
{
    const QVector<ReportLayout::Section> sections = ReportLayout::sections(report);
    int continued = 0;
    int current = -1; // the section of the last heading so far
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        int first = page.size(), last = -1, lastSection = -1;
        for (int s = 0; s < sections.size(); ++s) {
            const int at = page.indexOf(sections.at(s).title);
            if (at < 0)
                continue;
            const QString rest = page.mid(at + sections.at(s).title.size());
            const int header = rest.indexOf(ValuesHeader);
            if (header < 0 || rest.indexOf(sections.at(s).rows.first().label) < header) {
                *fault = QStringLiteral("page %1: %2 without its table").arg(p + 1).arg(
                    sections.at(s).title);
                return -1;
            }
            first = qMin(first, at);
            if (at > last) {
                last = at;
                lastSection = s;
            }
        }
        const QString head = page.left(first);
        for (int r = 0; current >= 0 && r < sections.at(current).rows.size(); ++r) {
            const int label = head.indexOf(sections.at(current).rows.at(r).label);
            if (label < 0)
                continue;
            const int header = head.indexOf(ValuesHeader);
            if (header < 0 || header > label) {
                *fault = QStringLiteral("page %1 goes on with %2 without its header row")
                             .arg(p + 1)
                             .arg(sections.at(current).title);
                return -1;
            }
            ++continued;
            break;
        }
        if (lastSection >= 0)
            current = lastSection;
    }
    return continued;
}

// How far down a PDF page its text goes, in points, the foot line aside.
qreal contentBottom(const QVector<PdfWord> &words)
{
    qreal foot = A4HeightPt;
    for (const PdfWord &w : words) {
        if (w.text == QLatin1String("Page"))
            foot = w.top;
    }
    qreal bottom = 0;
    for (const PdfWord &w : words) {
        if (w.top < foot - 1)
            bottom = qMax(bottom, w.bottom);
    }
    return bottom;
}

// The largest label of the time axis of a chart's SVG.
int lastTimeTick(const QString &svg)
{
    static const QRegularExpression tick(R"re(text-anchor="middle">(\d+)</text>)re");
    int last = -1;
    auto it = tick.globalMatch(svg);
    while (it.hasNext())
        last = qMax(last, it.next().captured(1).toInt());
    return last;
}

const QString Saved = QStringLiteral("Save report successfully.");
const QString Failed = QStringLiteral("Save report failed.");
constexpr int ReportWaitMs = 60000;

} // namespace

class TestAddonReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowReportIsReadAll_data();
    void windowReportIsReadAll();
    void schemaCatchesWrongJson_data();
    void schemaCatchesWrongJson();
    void profilesFromMemory();
    void failedReadsShowAndCount_data();
    void failedReadsShowAndCount();
    void htmlPage();
    void pdfReport();
    void reportFieldsDialog();
    void reportFieldsRememberedAndCancel();
    void codesInWords();
    void numbersShown_data();
    void numbersShown();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void unwritablePathKeepsWindowUsable();
    void failureAfterReadGivesReason();
    void notRegularFileRefusedBeforeReading();
    void broadcastWayHasNoReport();
    void toolBarLeavesTheFormItsRoom();
    void formatFromName_data();
    void formatFromName();
    void stdTimesNamedAsTheChartReadsThem_data();
    void stdTimesNamedAsTheChartReadsThem();
    void unitsAndCodes_data();
    void unitsAndCodes();
    void cloAxisFitsTheSteps_data();
    void cloAxisFitsTheSteps();
    void noteIsAParagraphOfItsOwn();
    void headingsStayWithTheirSections_data();
    void headingsStayWithTheirSections();
    void threeChannelReportPages_data();
    void threeChannelReportPages();
    void controlBytesShowAsEscapes();
    void reportTypeRemembered();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAddonReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The program's settings (the remembered handover fields) of each test
    // start empty, away from the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir->filePath(QStringLiteral("settings")));
}

void TestAddonReport::cleanup()
{
    m_dir.reset();
}

void TestAddonReport::windowReportIsReadAll_data()
{
    QTest::addColumn<sim::Family>("family");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("r3c") << sim::Family::ThreeChannel << 81 << "NELO-R3C" << "1.4";
    QTest::newRow("r2c") << sim::Family::TwoChannel << 6029 << "NELO-R2C" << "1.2";
    QTest::newRow("r1c") << sim::Family::SingleChannel << 86 << "NELO-R1C" << "2.1";
}

// What the window saves is what `read --all` reads of the same driver, plus
// the time, the version, the failed count and the handover fields; it fits
// the schema in docs/.
void TestAddonReport::windowReportIsReadAll()
{
    QFETCH(sim::Family, family);
    QFETCH(int, guiType);
    QFETCH(QString, name);
    QFETCH(QString, firmware);
    ReportRig rig(family);
    rig.openWindow(guiType);
    QVERIFY(rig.w<QToolBar>(QStringLiteral("toolBar"))->actions().contains(rig.action()));

    const QString path = m_dir->filePath(QStringLiteral("report.json"));
    rig.save(path, {"Stadtwerke Nord", "Depot 4", "J. Berg", "after a lamp failure"});
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QCOMPARE(rig.prompts.shownTexts(QueuedPrompts::Kind::SaveFile),
             QStringList{"JSON report (*.json);;HTML report (*.html);;PDF report (*.pdf)"});
    QTRY_VERIFY(!rig.progress());
    QVERIFY(rig.action()->isEnabled());

    QJsonObject saved = jsonFile(path);
    QCOMPARE(JsonSchema::errors(saved, schema()).join(QLatin1Char('\n')), QString());
    QCOMPARE(JsonSchema::errors(saved, schema(), QStringLiteral("#/$defs/report")), QStringList());
    QCOMPARE(saved.value("schemaVersion").toInt(), SettingsReport::SchemaVersion);
    QCOMPARE(saved.value("family").toString(), name);
    QCOMPARE(saved.value("firmwareVersion").toString(), firmware);
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)")
                .match(saved.value("time").toString())
                .hasMatch());
    QCOMPARE(saved.value("programVersion").toString(), SettingsReport::programVersion());
    QVERIFY(!saved.value("programVersion").toString().isEmpty());
    QCOMPARE(saved.value("failedCount").toInt(-1), 0);
    QCOMPARE(saved.value("handover").toObject(),
             (QJsonObject{{"customer", "Stadtwerke Nord"}, {"site", "Depot 4"},
                          {"technician", "J. Berg"}, {"note", "after a lamp failure"}}));
    // The page and the PDF show one row per value the family has: no more,
    // no fewer.
    for (const ReportLayout::Section &section : ReportLayout::sections(saved)) {
        if (section.id != QLatin1String("settings") && !section.id.startsWith("bank"))
            continue;
        QJsonObject values = saved.value(section.id).toObject();
        values.remove(QStringLiteral("scale"));
        int leaves = 0;
        for (const QJsonValue &v : values)
            leaves += v.isObject() ? v.toObject().size() : 1;
        QCOMPARE(section.rows.size(), leaves);
        for (const ReportLayout::Row &r : section.rows)
            QVERIFY2(!r.value.isEmpty(), qPrintable(section.id + ": " + r.label));
    }
    for (const char *added : {"time", "programVersion", "failedCount", "handover"})
        saved.remove(QLatin1String(added));

    bool allRead = true;
    const QJsonObject readAll = SettingsReport::readAll(
        *rig.link, familyOfGuiType(guiType)->family, rig.link->portName(), &allRead);
    QVERIFY(allRead);
    QCOMPARE(saved, readAll);
    // Everything the report promises is in it.
    for (const char *part : {"settings", "daliConfiguration", "bank0", "bank1", "bank202",
                             "bank203", "bank205", "bank206", "bank207", "clo", "std"})
        QVERIFY2(!saved.value(QLatin1String(part)).toObject().isEmpty(), part);
}

void TestAddonReport::schemaCatchesWrongJson_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QJsonValue>("value"); // undefined: the member is removed
    QTest::addColumn<QString>("where");
    QTest::newRow("number as text") << QStringList{"bank202", "activePower"}
                                    << QJsonValue("147.5") << "/bank202/activePower";
    QTest::newRow("hours as text") << QStringList{"clo", "currentTime", "CH01"}
                                   << QJsonValue("1234.0") << "/clo/currentTime/CH01";
    QTest::newRow("unit in the key") << QStringList{"settings", "otpTriggerC"} << QJsonValue(95)
                                     << "/settings/otpTriggerC";
    QTest::newRow("fraction for a count") << QStringList{"bank205", "startCounter"}
                                          << QJsonValue(1.5) << "/bank205/startCounter";
    QTest::newRow("no schema version") << QStringList{"schemaVersion"}
                                       << QJsonValue(QJsonValue::Undefined) << "/";
    QTest::newRow("unknown family") << QStringList{"family"} << QJsonValue("NELO-X")
                                    << "/family";
}

// The schema check finds what programs would trip over.
void TestAddonReport::schemaCatchesWrongJson()
{
    QFETCH(QStringList, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, where);
    GearRig rig(sim::Family::ThreeChannel);
    bool allRead = true;
    QJsonObject all = SettingsReport::readAll(*rig.link, DriverFamily::ThreeChannel,
                                              QStringLiteral("ttyUSB0"), &allRead);
    QCOMPARE(JsonSchema::errors(all, schema()), QStringList());

    // Sets or removes the member at `path`.
    std::function<QJsonObject(QJsonObject, int)> edit = [&](QJsonObject o, int depth) {
        const QString key = path.at(depth);
        if (depth + 1 < path.size())
            o.insert(key, edit(o.value(key).toObject(), depth + 1));
        else if (value.isUndefined())
            o.remove(key);
        else
            o.insert(key, value);
        return o;
    };
    const QStringList errors = JsonSchema::errors(edit(all, 0), schema());
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.first().startsWith(where + ": "), qPrintable(errors.join('\n')));
}

// The profiles as the driver stores them: level bytes as percent, the STD
// steps on the midnight centric day, the CLO times named by the channels the
// family keeps (the two-channel driver's CH02 is the third block).
void TestAddonReport::profilesFromMemory()
{
    GearRig rig(sim::Family::TwoChannel);
    rig.setBytes(5, 3, {1});
    rig.setBytes(5, 4, {0, 10, 20, 30, 40, 50, 60, 70, 255, 242, 230, 217, 204, 191, 179, 128});
    rig.setBytes(5, 20, {0, 0, 0x0E, 0x10});  // block 1: 3600 s
    rig.setBytes(5, 28, {0, 0, 0x03, 0xE8});  // block 3: 1000 s
    rig.setBytes(6, 3, {2, 40, 80, 130, 150, 170}); // midnight centric, 16:00 20:00 01:00 03:00 05:00
    rig.setBytes(6, 10, {255, 204, 128, 51, 0});
    rig.setBytes(6, 16, {256 - 10, 0, 3, 5, 10, 2});

    bool allRead = true;
    const QJsonObject clo = SettingsReport::cloProfile(*rig.link, DriverFamily::TwoChannel, &allRead);
    const QJsonObject std = SettingsReport::stdProfile(*rig.link, &allRead);
    QVERIFY(allRead);

    QCOMPARE(clo.value("enabled").toBool(false), true);
    QCOMPARE(at(clo, {"steps", "step2", "time"}).toInt(), 10);
    QCOMPARE(at(clo, {"steps", "step1", "level"}).toInt(), 100);
    QCOMPARE(at(clo, {"steps", "step8", "level"}).toInt(), 50);
    QCOMPARE(clo.value("currentTime").toObject(), (QJsonObject{{"CH01", 3600}, {"CH02", 1000}}));

    QCOMPARE(std.value("mode").toString(), "Midnight centric timer");
    QCOMPARE(std.value("midnightShift").toInt(), -10);
    const QStringList times = {"16:00", "20:00", "01:00", "03:00", "05:00"};
    const QList<int> levels = {100, 80, 50, 20, 0};
    const QList<int> fades = {0, 3, 5, 10, 2};
    for (int k = 0; k < 5; ++k) {
        const QJsonObject step = at(std, {"steps", QStringLiteral("step%1").arg(k + 1)}).toObject();
        QCOMPARE(step.value("time").toString(), times[k]);
        QCOMPARE(step.value("level").toInt(-1), levels[k]);
        QCOMPARE(step.value("fade").toInt(-1), fades[k]);
    }

    // The charts draw what the pages draw: eight CLO points in one line, and
    // the STD staircase from 12:00 that starts and ends on step 5's level.
    const QString cloSvg = ReportHtml::cloChart(clo);
    const QRegularExpression path(R"re(class="curve"[^>]* d="([^"]*)")re");
    const QString cloPath = path.match(cloSvg).captured(1);
    QCOMPARE(cloPath.count(QLatin1Char('M')), 1);
    QCOMPARE(cloPath.count(QLatin1Char('L')), 7);
    const QString stdSvg = ReportHtml::stdChart(std);
    QVERIFY(stdSvg.contains(">12:00<"));
    const QStringList stdPoints = path.match(stdSvg).captured(1).split(QLatin1Char(' '));
    QVERIFY(stdPoints.size() > 2);
    // Level 0 % lies on the plot's lower edge, the first and last points on it.
    const QString bottom = stdPoints.first().section(QLatin1Char(','), 1);
    QCOMPARE(stdPoints.last().section(QLatin1Char(','), 1), bottom);
}

void TestAddonReport::failedReadsShowAndCount_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("location");
    QTest::addColumn<QList<QStringList>>("nulls");
    QTest::addColumn<int>("curves"); // profile curves still drawn

    QTest::newRow("bank 1 item") << 1 << 19
                                 << QList<QStringList>{{"bank1", "yearOfManufacture"}} << 2;
    QTest::newRow("firmware version") << 0 << 10 << QList<QStringList>{{"firmwareVersion"}} << 2;
    QTest::newRow("energy value") << 202 << 13
                                  << QList<QStringList>{{"bank202", "activePower"}} << 2;
    QTest::newRow("CLO level") << 5 << 14
                               << QList<QStringList>{{"clo", "steps", "step3", "level"}}
                               << 1;
    QTest::newRow("CLO current time")
        << 5 << 25 << QList<QStringList>{{"clo", "currentTime", "CH02"}} << 2;
    // Without the mode the step times have no day to lie on.
    QList<QStringList> stdNulls{{"std", "mode"}};
    for (int k = 1; k <= 5; ++k)
        stdNulls.append({"std", "steps", QStringLiteral("step%1").arg(k), "time"});
    QTest::newRow("STD mode") << 6 << 3 << stdNulls << 1;
}

// A read that fails is null in JSON, "failed" on the page, counted, and the
// reads after it go on.
void TestAddonReport::failedReadsShowAndCount()
{
    QFETCH(int, bank);
    QFETCH(int, location);
    QFETCH(QList<QStringList>, nulls);
    QFETCH(int, curves);
    GearRig rig(sim::Family::ThreeChannel);
    rig.gear->setFaults(gearfaults::silentRead(bank, location));

    bool allRead = true;
    const QJsonObject all = SettingsReport::readAll(*rig.link, DriverFamily::ThreeChannel,
                                                    QStringLiteral("ttyUSB0"), &allRead);
    QVERIFY(!allRead);
    for (const QStringList &p : nulls)
        QVERIFY2(at(all, p).isNull(), qPrintable(p.join('/')));
    QCOMPARE(SettingsReport::failedCount(all), nulls.size());
    // The neighbours were read all the same.
    QVERIFY(at(all, {"bank1", "weekOfManufacture"}).isDouble());
    QVERIFY(at(all, {"clo", "steps", "step4", "level"}).isDouble());
    QVERIFY(!at(all, {"std", "steps", "step1", "level"}).isNull());

    const QJsonObject report = SettingsReport::report(all, QDateTime::currentDateTime(), "1");
    QCOMPARE(report.value("failedCount").toInt(), nulls.size());
    // A failed read is null where the schema has a number or a text.
    QCOMPARE(JsonSchema::errors(report, schema(), QStringLiteral("#/$defs/report")),
             QStringList());
    const QString page = ReportHtml::page(report);
    QCOMPARE(page.count(QLatin1String("<td class=\"failed\">failed</td>")), nulls.size());
    QVERIFY(page.contains(QStringLiteral("%1 value(s) could not be read").arg(nulls.size())));
    QCOMPARE(page.count(QLatin1String("class=\"curve\"")), curves);
    QCOMPARE(svgElements(page).size(), 2);
}

// The page through the window: the heading with the handover fields, a
// table for every part with a row for every value read (label, value, unit),
// and the two charts, well-formed, with round ticks and axis titles.
void TestAddonReport::htmlPage()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const QString path = m_dir->filePath(QStringLiteral("report.HTML"));
    rig.save(path, {"Stadtwerke <Nord>", "Depot 4", "J. Berg", "two lamps out"});
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    bool allRead = true;
    const QJsonObject all = SettingsReport::readAll(*rig.link, DriverFamily::ThreeChannel,
                                                    QStringLiteral("ttyUSB0"), &allRead);

    const QString page = QString::fromUtf8(fileBytes(path));
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.trimmed().endsWith("</html>"));
    QVERIFY(page.contains("size: A4 portrait"));
    QCOMPARE(page.count("<table"), page.count("</table>"));
    for (const char *cell : {"<th>Family</th><td>NELO-R3C</td>",
                             "<th>Firmware version</th><td>1.4</td>",
                             "<th>GTIN</th><td>4065400000129</td>",
                             "<th>Customer</th><td>Stadtwerke &lt;Nord&gt;</td>",
                             "<th>Site</th><td>Depot 4</td>", "<th>Technician</th><td>J. Berg</td>",
                             "<p class=\"note\">two lamps out</p>",
                             "<th>Failed reads</th><td>0</td>"})
        QVERIFY2(page.contains(QString::fromUtf8(cell)), cell);
    QVERIFY(QRegularExpression(R"(<th>Date and time</th><td>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )"
                               R"(\(UTC([+-]\d\d:\d\d)?\)</td>)")
                .match(page)
                .hasMatch());
    QVERIFY(!page.contains("class=\"failed\""));

    // One row per value of each bank; the sections follow each other.
    const QStringList sections = page.split(QStringLiteral("<h2>"));
    const QList<QPair<QString, QString>> banks = {
        {"bank1", "Bank 1:"},     {"bank202", "Bank 202"}, {"bank203", "Bank 203"},
        {"bank205", "Bank 205"}, {"bank206", "Bank 206"}, {"bank207", "Bank 207"}};
    for (const auto &bank : banks) {
        const auto section = std::find_if(sections.begin(), sections.end(), [&](const QString &x) {
            return x.startsWith(bank.second);
        });
        QVERIFY2(section != sections.end(), qPrintable(bank.second));
        QJsonObject values = all.value(bank.first).toObject();
        values.remove(QStringLiteral("scale"));
        QCOMPARE(section->count(QLatin1String("<tr><th>")), values.size());
    }
    // Label, value and unit in their columns.
    const QList<QStringList> rows = {
        {"NTC trigger point", "105", "\u00b0C"}, {"Current CH02", "1050", "mA"},
        {"Nominal input power", "150", "W"},     {"Active power", "147.5", "W"},
        {"Apparent energy", "130210", "VAh"},    {"AC voltage", "230.6", "V"},
        {"Power factor", "0.96", ""},            {"Light source current", "1050", "mA"},
        {"Midnight Shfit", "0", "min"}};
    for (const QStringList &r : rows) {
        const QString row = QStringLiteral("<tr><th>%1</th><td>%2</td><td class=\"unit\">%3</td>")
                                .arg(r[0], r[1], r[2]);
        QVERIFY2(page.contains(row), qPrintable(row));
    }

    const QStringList svgs = svgElements(page);
    QCOMPARE(svgs.size(), 2);
    for (const QString &svg : svgs) {
        QVERIFY(wellFormed(svg));
        QVERIFY(svg.contains("class=\"curve\""));
        QVERIFY(svg.contains(">Output Level (%)<"));
    }
    QVERIFY(svgs[0].contains(">Operation Time (K Hours)<"));
    QVERIFY(svgs[1].contains(">Operation Time (HH:MM)<"));
    // Tick labels are round numbers.
    const QRegularExpression tick(R"re(text-anchor="(?:middle|end)">(\d+)</text>)re");
    auto it = tick.globalMatch(svgs[0]);
    int ticks = 0;
    while (it.hasNext()) {
        const int v = it.next().captured(1).toInt();
        QVERIFY2(v % 10 == 0 || v % 25 == 0, qPrintable(QString::number(v)));
        ++ticks;
    }
    QVERIFY(ticks >= 10);
}

// The PDF through the window: A4 pages with their numbers, the heading, the
// labels and values, and a failed read shown as failed and counted.
void TestAddonReport::pdfReport()
{
    ReportRig rig(sim::Family::TwoChannel);
    rig.gear->setFaults(gearfaults::silentRead(1, 19));
    rig.openWindow(6029);
    const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
    rig.save(path, {"Stadtwerke Nord", "Depot 4", "J. Berg", QString()});
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);

    QVERIFY(fileBytes(path).startsWith("%PDF-"));
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) found no text");
    for (const char *expected :
         {"Driver report NELO-R2C", "Firmware version", "1.2", "Stadtwerke Nord", "J. Berg",
          "Nominal light output", "12000", "Control gear operating time",
          "Constant lumen output", "Operation Time (K Hours)", "Operation Time (HH:MM)",
          "1 value(s) could not be read", "Page 1 of"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(QRegularExpression(R"(Luminaire year of manufacture\s+failed)").match(text).hasMatch());
    QVERIFY(QRegularExpression(R"(Failed reads\s+1)").match(text).hasMatch());
    // Every page has its number, and A4 is what pdftotext sees as 595 x 842 points.
    const int pages = text.count(QLatin1Char('\f'));
    QVERIFY(pages >= 2);
    QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QLatin1String("(A4)")));
}

// The real dialog of the handover fields: shown with the last values, filled
// and accepted.
void TestAddonReport::reportFieldsDialog()
{
    DialogPrompts prompts;
    ReportFields fields{"Old customer", "Old site", "Old technician", "old note"};
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("reportFieldsDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Report details"));
        auto *customer = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCustomer"));
        QVERIFY(customer);
        QCOMPARE(customer->text(), QStringLiteral("Old customer"));
        customer->setText(QStringLiteral("Stadtwerke Nord"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEditSite"))->setText(" Depot 4 ");
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditNote"))
            ->setPlainText(QStringLiteral("line one\nline two"));
        seen = true;
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QVERIFY(prompts.reportFields(nullptr, &fields));
    QVERIFY(seen);
    QCOMPARE(fields.customer, QStringLiteral("Stadtwerke Nord"));
    QCOMPARE(fields.site, QStringLiteral("Depot 4"));
    QCOMPARE(fields.technician, QStringLiteral("Old technician"));
    QCOMPARE(fields.note, QStringLiteral("line one\nline two"));
}

// The window offers the customer, site and technician of the last report;
// cancelling them saves nothing.
void TestAddonReport::reportFieldsRememberedAndCancel()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const ReportFields first{"Stadtwerke Nord", "Depot 4", "J. Berg", "first visit"};
    rig.save(m_dir->filePath(QStringLiteral("first.json")), first);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QTRY_VERIFY(!rig.progress());

    const QString second = m_dir->filePath(QStringLiteral("second.json"));
    rig.prompts.queuePath(QueuedPrompts::Kind::SaveFile, second);
    rig.prompts.queueReportFieldsCancel();
    rig.action()->trigger();
    QCOMPARE(rig.prompts.offeredFields().size(), 2);
    const ReportFields offered = rig.prompts.offeredFields().at(1);
    QCOMPARE(offered.customer, first.customer);
    QCOMPARE(offered.site, first.site);
    QCOMPARE(offered.technician, first.technician);
    // A note is about one driver: the next report starts without it.
    QVERIFY(offered.note.isEmpty());
    QVERIFY(!rig.progress());
    QVERIFY(!QFile::exists(second));
    QVERIFY(rig.action()->isEnabled());
    QCOMPARE(rig.status(), Saved);
    QVERIFY(rig.prompts.unexpected().isEmpty());
}

// The standard DALI codes in words, by their IEC 62386-102 meaning.
void TestAddonReport::codesInWords()
{
    using namespace ReportLayout;
    QCOMPARE(fadeTimeText(0), QStringLiteral("no fade (extended fade time applies)"));
    QCOMPARE(fadeTimeText(1), QStringLiteral("0.7 s"));
    QCOMPARE(fadeTimeText(15), QStringLiteral("90.5 s"));
    QCOMPARE(fadeRateText(1), QStringLiteral("357.8 steps/s"));
    QCOMPARE(fadeRateText(7), QStringLiteral("44.7 steps/s"));
    QCOMPARE(fadeRateText(15), QStringLiteral("2.8 steps/s"));
    QCOMPARE(fadeRateText(0), QStringLiteral("not defined"));
    QCOMPARE(dimmingCurveText(0), QStringLiteral("standard (logarithmic)"));
    QCOMPARE(dimmingCurveText(1), QStringLiteral("linear"));
    QCOMPARE(extendedFadeTimeText(0x12), QStringLiteral("3 \u00d7 100 ms = 0.3 s"));
    QCOMPARE(extendedFadeTimeText(0x4F), QStringLiteral("16 \u00d7 1 min = 16 min"));
    QCOMPARE(extendedFadeTimeText(0x05), QStringLiteral("0 s (extended fade time off)"));
    QCOMPARE(statusText(228),
             QStringLiteral("Lamp on, Reset state, Short address missing, Power cycle seen"));
    QCOMPARE(statusText(0), QStringLiteral("none set"));
    QCOMPARE(lightDistributionText(0), QStringLiteral("not specified"));
    QCOMPARE(lightDistributionText(5), QStringLiteral("type V"));
    QCOMPARE(lightDistributionText(6), QStringLiteral("reserved"));
    QCOMPARE(lightDistributionText(255), QStringLiteral("unknown (MASK)"));
    QCOMPARE(contentFormatText(4), QStringLiteral("not a known format"));
    // The two-channel driver's CH02 is output 3.
    QCOMPARE(channelMaskText(QStringLiteral("NELO-R2C"), 4), QStringLiteral("CH02"));
    QCOMPARE(channelMaskText(QStringLiteral("NELO-R2C"), 3), QStringLiteral("CH01, output 2"));
    QCOMPARE(channelMaskText(QStringLiteral("NELO-R3C"), 0), QStringLiteral("none"));
    QCOMPARE(localTime(QStringLiteral("2026-03-29T02:30:00+02:00")),
             QStringLiteral("2026-03-29 02:30:00 (UTC+02:00)"));
}

void TestAddonReport::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("escape"); // else the Cancel button
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
}

// Cancelling the progress dialog stops the read between two exchanges; no
// file appears and the action can run again.
void TestAddonReport::cancelWritesNothing()
{
    QFETCH(bool, escape);
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const auto reached = rig.holdWorkerMidExchange();
    const QString path = m_dir->filePath(QStringLiteral("report.json"));
    rig.save(path);
    QTRY_VERIFY(reached->load());
    QProgressDialog *progress = rig.progress();
    QVERIFY(progress);
    QTRY_VERIFY(progress->isVisible());
    QVERIFY(!rig.action()->isEnabled());
    QPushButton *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel);
    if (escape)
        QTest::keyClick(progress, Qt::Key_Escape);
    else
        QTest::mouseClick(cancel, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Failed, ReportWaitMs);
    QTRY_VERIFY(!rig.progress());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(rig.action()->isEnabled());
}

// A folder that does not exist is found out before the driver is read: the
// operator is told where and why at once, no frame is sent, and the window
// goes on working.
void TestAddonReport::unwritablePathKeepsWindowUsable()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const int framesBefore = rig.frames().size();
    const QString path = m_dir->filePath(QStringLiteral("no-such-folder/report.json"));
    rig.prompts.queuePath(QueuedPrompts::Kind::SaveFile, path);
    rig.prompts.queueOk();
    rig.action()->trigger();
    // Answered within the click, with no progress dialog and no read.
    QCOMPARE(rig.status(), Failed);
    QVERIFY(!rig.progress());
    QCOMPARE(rig.prompts.shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{"The report was not saved.\n" + path + ": no such folder"});
    QCOMPARE(rig.frames().size(), framesBefore);
    QVERIFY(rig.action()->isEnabled());

    // Another operation of the window, then the report to a good place.
    rig.click(QStringLiteral("btnReadSTDMode"));
    QCOMPARE(rig.status(), QStringLiteral("Read STD mode successfully."));
    const QString good = m_dir->filePath(QStringLiteral("report.json"));
    rig.save(good);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QVERIFY(!jsonFile(good).isEmpty());
    QVERIFY(rig.prompts.unexpected().isEmpty());
    QCOMPARE(rig.prompts.unusedAnswers(), 0);
}

// A file that could be written when the save began but not after the read
// (its folder went meanwhile) fails with the reason, not in silence.
void TestAddonReport::failureAfterReadGivesReason()
{
    // The folder goes while the operator fills in the handover fields.
    struct FolderGoes : QueuedPrompts
    {
        QString folder;
        bool reportFields(QWidget *parent, ReportFields *fields) override
        {
            QDir(folder).removeRecursively();
            return QueuedPrompts::reportFields(parent, fields);
        }
    } prompts;
    ReportRig rig(sim::Family::ThreeChannel);
    windowaddonfunctions window(*rig.link, 81, 0, prompts);
    window.show();
    prompts.folder = m_dir->filePath(QStringLiteral("later"));
    QVERIFY(QDir().mkdir(prompts.folder));
    const QString path = prompts.folder + QStringLiteral("/report.json");
    prompts.queuePath(QueuedPrompts::Kind::SaveFile, path);
    prompts.queueReportFields({});
    prompts.queueOk();
    const int framesBefore = rig.frames().size();
    window.findChild<QAction *>(QStringLiteral("actionSaveReport"))->trigger();

    auto *status = window.findChild<QLabel *>(QStringLiteral("LabelStatus"));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), Failed, ReportWaitMs);
    QVERIFY(rig.frames().size() > framesBefore); // the driver was read
    const QStringList notices = prompts.shownTexts(QueuedPrompts::Kind::Notice);
    QCOMPARE(notices.size(), 1);
    const QString head = "The report was not saved.\n" + path + ": ";
    QVERIFY2(notices.first().startsWith(head) && notices.first().size() > head.size(),
             qPrintable(notices.first()));
    QVERIFY(!QFile::exists(path));
    QVERIFY(prompts.unexpected().isEmpty());
    QCOMPARE(prompts.unusedAnswers(), 0);
}

// The report is written beside its target and renamed over it: a FIFO would
// be replaced by a plain file. Refused at once, before the driver is read.
void TestAddonReport::notRegularFileRefusedBeforeReading()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const QString fifo = m_dir->filePath(QStringLiteral("report.json"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    rig.prompts.queuePath(QueuedPrompts::Kind::SaveFile, fifo);
    rig.prompts.queueOk();
    rig.action()->trigger();

    QCOMPARE(rig.status(), Failed);
    QVERIFY(!rig.progress());
    QCOMPARE(rig.prompts.shownTexts(QueuedPrompts::Kind::Notice),
             QStringList{fifo + " is not a regular file: the report is saved only into a "
                                "regular file."});
    QVERIFY(rig.prompts.unexpected().isEmpty());
    QCOMPARE(rig.prompts.unusedAnswers(), 0);
    QVERIFY(rig.action()->isEnabled());
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
}

void TestAddonReport::broadcastWayHasNoReport()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow(81, 1);
    QVERIFY(!rig.action()->isEnabled());
}

// The bar sits above the tabs, and the window grew by it: the tab pages keep
// the height they need and stay clear of the status line.
void TestAddonReport::toolBarLeavesTheFormItsRoom()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const QRect bar = rig.w<QToolBar>(QStringLiteral("toolBar"))->geometry();
    auto *tabs = rig.w<QTabWidget>(QStringLiteral("tabWidget"));
    const QRect status = rig.w<QLabel>(QStringLiteral("LabelStatus"))->geometry();
    QVERIFY(bar.bottom() < tabs->geometry().top());
    QVERIFY(tabs->geometry().bottom() < status.top());
    QVERIFY(tabs->height() >= tabs->minimumSizeHint().height());
}

void TestAddonReport::formatFromName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("html");
    QTest::newRow("json") << "/tmp/r.json" << false;
    QTest::newRow("html") << "/tmp/r.html" << true;
    QTest::newRow("htm upper case") << "/tmp/R.HTM" << true;
    QTest::newRow("no extension") << "/tmp/report" << false;
    QTest::newRow("html folder") << "/tmp/a.html/r.json" << false;
}

void TestAddonReport::formatFromName()
{
    QFETCH(QString, path);
    QFETCH(bool, html);
    QCOMPARE(ReportFile::formatOf(path) == ReportFile::Format::Html, html);
}

void TestAddonReport::numbersShown_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("tenths") << QJsonValue(230.6) << "230.6";
    QTest::newRow("hundredths") << QJsonValue(0.96) << "0.96";
    QTest::newRow("scaled energy") << QJsonValue(147.5) << "147.5";
    QTest::newRow("large count") << QJsonValue(4443000) << "4443000";
    QTest::newRow("negative") << QJsonValue(-10) << "-10";
    QTest::newRow("failed") << QJsonValue() << "failed";
}

// The report and the text of `read` show numbers as a person writes them:
// no binary rounding digits, no exponent.
void TestAddonReport::numbersShown()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, shown);
    QCOMPARE(ReportLayout::shown(value), shown);
    const QString text = value.isNull() ? QStringLiteral("(read failed)") : shown;
    QCOMPARE(SettingsReport::text({{"v", value}}), QStringLiteral("v: ") + text + '\n');
}

void TestAddonReport::stdTimesNamedAsTheChartReadsThem_data()
{
    QTest::addColumn<QJsonValue>("mode");
    QTest::addColumn<QString>("column");
    // The chart lays the times end to end from 00:00 in these modes.
    QTest::newRow("disable") << QJsonValue("Disable") << "Duration (hh:mm)";
    QTest::newRow("fixed") << QJsonValue("Fixed timer") << "Duration (hh:mm)";
    QTest::newRow("ratio rescale") << QJsonValue("Ratio rescale timer") << "Duration (hh:mm)";
    // Here it reads them as the clock times at which the steps start.
    QTest::newRow("midnight centric") << QJsonValue("Midnight centric timer")
                                      << "Start time (hh:mm)";
    QTest::newRow("mode failed") << QJsonValue() << "Time (hh:mm)";
}

// The step table names the five times for what the chart makes of them.
void TestAddonReport::stdTimesNamedAsTheChartReadsThem()
{
    QFETCH(QJsonValue, mode);
    QFETCH(QString, column);
    const QJsonObject step{{"time", "05:00"}, {"level", 70}, {"fade", 2}};
    const QJsonObject report{
        {"std", QJsonObject{{"mode", mode},
                            {"midnightShift", 0},
                            {"steps", QJsonObject{{"step1", step}, {"step2", step}}}}}};
    const QVector<ReportLayout::Section> sections = ReportLayout::sections(report);
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections.first().steps.columns,
             (QStringList{column, "Output level (%)", "Fade time (s)"}));
    QVERIFY(ReportHtml::page(report).contains(QStringLiteral("<th>%1</th>").arg(column)));
}

void TestAddonReport::unitsAndCodes_data()
{
    QTest::addColumn<sim::Family>("family");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("row"); // label, value, unit, meaning
    QTest::newRow("useful life") << sim::Family::ThreeChannel << "bank207"
                                 << QStringList{"Rated median useful life of luminaire", "100",
                                                "h", ""};
    QTest::newRow("light distribution") << sim::Family::ThreeChannel << "bank1"
                                        << QStringList{"Light distribution type", "1", "",
                                                       "type I"};
    QTest::newRow("content format") << sim::Family::ThreeChannel << "bank1"
                                    << QStringList{"Content Format ID", "3", "",
                                                   "luminaire data of IEC 62386-251"};
    QTest::newRow("r3c channels") << sim::Family::ThreeChannel << "settings"
                                  << QStringList{"Activated channels (mask)", "7", "",
                                                 "CH01, CH02, CH03"};
    QTest::newRow("r2c channels") << sim::Family::TwoChannel << "settings"
                                  << QStringList{"Activated channels (mask)", "5", "",
                                                 "CH01, CH02"};
}

// Values with their units, and codes in words beside their numbers.
void TestAddonReport::unitsAndCodes()
{
    QFETCH(sim::Family, family);
    QFETCH(QString, section);
    QFETCH(QStringList, row);
    GearRig rig(family);
    const QJsonObject report = gearReport(
        rig, family == sim::Family::TwoChannel ? DriverFamily::TwoChannel
                                               : DriverFamily::ThreeChannel);
    bool found = false;
    for (const ReportLayout::Section &s : ReportLayout::sections(report)) {
        for (const ReportLayout::Row &r : s.rows) {
            if (s.id != section || r.label != row[0])
                continue;
            found = true;
            QCOMPARE((QStringList{r.label, r.value, r.unit, r.meaning}), row);
        }
    }
    QVERIFY(found);
    const QString html = QStringLiteral("<tr><th>%1</th><td>%2</td><td class=\"unit\">%3</td>"
                                        "<td>%4</td></tr>")
                             .arg(row[0], row[1], row[2], row[3]);
    QVERIFY2(ReportHtml::page(report).contains(html), qPrintable(html));
}

void TestAddonReport::cloAxisFitsTheSteps_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("axisEnd");
    QTest::newRow("to 70 kh") << QList<int>{0, 10, 20, 30, 40, 50, 60, 70} << 80;
    QTest::newRow("to 120 kh") << QList<int>{0, 20, 40, 60, 80, 100, 110, 120} << 140;
    QTest::newRow("to 255 kh") << QList<int>{0, 10, 20, 30, 40, 50, 60, 255} << 300;
    QTest::newRow("to 9 kh") << QList<int>{0, 1, 2, 3, 4, 5, 6, 9} << 10;
    // Without a curve the axis spans what a step can hold.
    QTest::newRow("failed") << QList<int>{0, 10, 20, 30, 40, 50, 60, -1} << 250;
}

// The constant lumen output chart's time axis ends a round step past the
// last step, with the curve inside it.
void TestAddonReport::cloAxisFitsTheSteps()
{
    QFETCH(QList<int>, times);
    QFETCH(int, axisEnd);
    QJsonObject steps;
    for (int k = 0; k < times.size(); ++k)
        steps.insert(QStringLiteral("step%1").arg(k + 1),
                     QJsonObject{{"time", times[k] < 0 ? QJsonValue() : QJsonValue(times[k])},
                                 {"level", 80 + k}});
    const QString svg = ReportHtml::cloChart({{"enabled", true}, {"steps", steps}});
    QVERIFY(wellFormed(svg));
    QCOMPARE(lastTimeTick(svg), axisEnd);
    const bool curve = times.last() >= 0;
    QCOMPARE(svg.contains(QLatin1String("class=\"curve\"")), curve);
    if (curve) {
        // The last point lies inside the plot, not at its edge.
        static const QRegularExpression lastPoint(R"re(L([\d.]+),[\d.]+"/>)re");
        const QRegularExpressionMatch m = lastPoint.match(svg);
        QVERIFY(m.hasMatch());
        QVERIFY(m.captured(1).toDouble() < 660 - 20);
    }
}

// A long note is a paragraph of its own below the heading, line breaks kept;
// it leaves the heading and the tables their width.
void TestAddonReport::noteIsAParagraphOfItsOwn()
{
    GearRig rig(sim::Family::ThreeChannel);
    const QString note = longNote(2000);
    QVERIFY(note.size() >= 2000);
    const QJsonObject plain =
        gearReport(rig, DriverFamily::ThreeChannel, {"Stadtwerke Nord", "Depot 4", "J. Berg", ""});
    const QJsonObject noted = gearReport(rig, DriverFamily::ThreeChannel,
                                         {"Stadtwerke Nord", "Depot 4", "J. Berg", note});

    for (auto flavour : {ReportHtml::Flavour::Browser, ReportHtml::Flavour::Document}) {
        const QString page = ReportHtml::page(noted, flavour);
        const int headingAt = page.indexOf(QLatin1String("<table class=\"heading\""));
        const int headingEnd = page.indexOf(QLatin1String("</table>"), headingAt);
        QVERIFY(headingAt > 0 && headingEnd > headingAt);
        QVERIFY(!page.mid(headingAt, headingEnd - headingAt).contains(QLatin1String("Line 01")));
        const int noteAt = page.indexOf(QLatin1String("<p class=\"note\">Line 01: "));
        QVERIFY(noteAt > headingEnd);
        QVERIFY(noteAt < page.indexOf(QLatin1String("<h2>")));
        QVERIFY(page.contains(QLatin1String("tested.<br>\nLine 02: ")));
        QVERIFY(!ReportHtml::page(plain, flavour).contains(QLatin1String("class=\"note\"")));
    }

    const QStringList plainPages =
        pdfPages(writeFile(m_dir->filePath("plain.pdf"), ReportPdf::document(plain)));
    const QStringList pages =
        pdfPages(writeFile(m_dir->filePath("noted.pdf"), ReportPdf::document(noted)));
    QVERIFY2(!plainPages.isEmpty(), "pdftotext (poppler-utils) found no text");
    QVERIFY(pages.size() <= plainPages.size() + 1);
    // The first tables still start on the first page, below the whole note.
    QVERIFY(pages.first().contains(QLatin1String("Driver settings")));
    const int lastLine = pages.first().indexOf(QLatin1String("Line 21:"));
    QVERIFY(lastLine > 0 && lastLine < pages.first().indexOf(QLatin1String("Driver settings")));
    // Each line of the note starts a line of its own.
    const QStringList lines = pages.first().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("Line 0")))
            QCOMPARE(line.count(QRegularExpression(QStringLiteral("Line \\d\\d:"))), 1);
    }
    QVERIFY(std::count_if(lines.begin(), lines.end(), [](const QString &l) {
                return l.trimmed().startsWith(QLatin1String("Line "));
            }) >= 21);
}

void TestAddonReport::headingsStayWithTheirSections_data()
{
    QTest::addColumn<sim::Family>("family");
    QTest::addColumn<int>("noteLength");
    for (int length : {0, 300, 700, 1200, 2000}) {
        QTest::addRow("r3c, note %d", length) << sim::Family::ThreeChannel << length;
        QTest::addRow("r1c, note %d", length) << sim::Family::SingleChannel << length;
    }
}

// In the PDF each section's heading is on the page of its table's header row
// and first row; a values table that goes on over a page repeats its header
// row there; no page but the last is left half empty.
void TestAddonReport::headingsStayWithTheirSections()
{
    QFETCH(sim::Family, family);
    QFETCH(int, noteLength);
    GearRig rig(family);
    const DriverFamily driver = family == sim::Family::ThreeChannel ? DriverFamily::ThreeChannel
                                                                   : DriverFamily::SingleChannel;
    const QJsonObject report =
        gearReport(rig, driver, {"Stadtwerke Nord", "Depot 4", "J. Berg", longNote(noteLength)});
    const QStringList pages =
        pdfPages(writeFile(m_dir->filePath("report.pdf"), ReportPdf::document(report)));
    QVERIFY2(!pages.isEmpty(), "pdftotext (poppler-utils) found no text");
    QString fault;
    QVERIFY2(continuedTables(pages, report, &fault) >= 0, qPrintable(fault));
    const QVector<QVector<PdfWord>> words = pdfWords(m_dir->filePath("report.pdf"));
    QCOMPARE(words.size(), pages.size());
    for (int i = 0; i + 1 < words.size(); ++i)
        QVERIFY2(contentBottom(words.at(i)) > A4HeightPt / 2, qPrintable(QString::number(i + 1)));

    // A heading keeps a line's room from the table above it, as on the page
    // in a browser (14 pt above a heading, 6 pt below a table).
    int headings = 0;
    for (const QVector<PdfWord> &page : words) {
        for (const ReportLayout::Section &section : ReportLayout::sections(report)) {
            const QStringList title = section.title.split(QLatin1Char(' '));
            for (int i = 0; i + title.size() <= page.size(); ++i) {
                bool match = true;
                for (int k = 0; k < title.size() && match; ++k)
                    match = page[i + k].text == title[k] && page[i + k].top == page[i].top;
                if (!match)
                    continue;
                qreal above = -1;
                for (const PdfWord &w : page) {
                    if (w.bottom <= page[i].top)
                        above = qMax(above, w.bottom);
                }
                // A heading at the top of a page has only the margin above it.
                if (above > 0) {
                    ++headings;
                    QVERIFY2(page[i].top - above >= 12,
                             qPrintable(QStringLiteral("%1: %2 pt").arg(section.title)
                                            .arg(page[i].top - above)));
                }
            }
        }
    }
    QVERIFY(headings > 0);
}

void TestAddonReport::threeChannelReportPages_data()
{
    QTest::addColumn<int>("noteLines");
    QTest::newRow("note of 24 lines") << 24;
    QTest::newRow("no note") << 0;
}

// The three-channel report fills its A4 pages: five at most, the tables that
// go on over a page with their header row repeated there.
void TestAddonReport::threeChannelReportPages()
{
    QFETCH(int, noteLines);
    GearRig rig(sim::Family::ThreeChannel);
    const QString note = longNote(5000).split(QLatin1Char('\n')).mid(0, noteLines).join('\n');
    QCOMPARE(note.count(QLatin1String("Line ")), noteLines);
    const QJsonObject report =
        gearReport(rig, DriverFamily::ThreeChannel, {"Stadtwerke Nord", "Depot 4", "J. Berg", note});
    const QStringList pages =
        pdfPages(writeFile(m_dir->filePath("report.pdf"), ReportPdf::document(report)));
    QVERIFY2(!pages.isEmpty(), "pdftotext (poppler-utils) found no text");
    QVERIFY2(pages.size() <= 5, qPrintable(QString::number(pages.size())));
    QVERIFY(pages.last().contains(QStringLiteral("Page %1 of %1").arg(pages.size())));
    QString fault;
    QVERIFY2(continuedTables(pages, report, &fault) > 0, qPrintable(fault));
}

// Control characters a driver holds in its texts show as escapes in every
// form of the report; the note keeps its line breaks.
void TestAddonReport::controlBytesShowAsEscapes()
{
    GearRig rig(sim::Family::ThreeChannel);
    QList<int> colour{'A', 0x01, 0x07, 0x1B, 0x7F, 'B', 0x0A, 'C'};
    while (colour.size() < 24)
        colour.append(0);
    rig.setBytes(1, 36, colour);
    const QJsonObject report = gearReport(rig, DriverFamily::ThreeChannel,
                                          {"Stadtwerke\x1b[2J", "", "", "first\nsecond\x07"});
    // The JSON keeps what the driver holds.
    QCOMPARE(report.value("bank1").toObject().value("luminaireColour").toString(),
             QStringLiteral("A\x01\x07\x1b\x7f" "B\nC"));
    const QString shown = QStringLiteral("A\\x01\\x07\\x1b\\x7fB\\x0aC");

    const QString page = ReportHtml::page(report);
    QVERIFY(page.contains(QStringLiteral("<th>Luminaire colour</th><td>") + shown + "</td>"));
    QVERIFY(page.contains(QStringLiteral("<td>Stadtwerke\\x1b[2J</td>")));
    QVERIFY(page.contains(QStringLiteral("first<br>\nsecond\\x07</p>")));
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x09\\x0b-\\x1f\\x7f]"));
    QVERIFY(!page.contains(control));

    QVERIFY(SettingsReport::text(report).contains(QStringLiteral("luminaireColour: ") + shown
                                                  + '\n'));
    QVERIFY(SettingsReport::text(report).contains(
        QStringLiteral("note: first\\x0asecond\\x07\n")));

    const QString text =
        pdfText(writeFile(m_dir->filePath("report.pdf"), ReportPdf::document(report)));
    QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) found no text");
    // The value's cell may wrap it.
    QVERIFY(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(shown));
    QVERIFY(text.contains(QStringLiteral("second\\x07")));
}

// The save dialog starts with the type of the last report, in the queued
// prompts and in the real file dialog; a name without an extension takes the
// type selected.
void TestAddonReport::reportTypeRemembered()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    rig.prompts.queuePath(QueuedPrompts::Kind::SaveFile, QString());
    rig.action()->trigger();
    rig.save(m_dir->filePath(QStringLiteral("first.html")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QTRY_VERIFY(!rig.progress());
    rig.prompts.queuePath(QueuedPrompts::Kind::SaveFile, QString());
    rig.action()->trigger();
    const QList<QueuedPrompts::SaveOffer> offers = rig.prompts.saveOffers();
    QCOMPARE(offers.size(), 3);
    QCOMPARE(offers[0].selectedFilter, QStringLiteral("JSON report (*.json)"));
    QVERIFY(offers[0].dir.endsWith(QLatin1String(".json")));
    QCOMPARE(offers[2].selectedFilter, QStringLiteral("HTML report (*.html)"));
    QVERIFY(offers[2].dir.endsWith(QLatin1String(".html")));
    // A name without an extension is saved as the type selected.
    rig.save(m_dir->filePath(QStringLiteral("second")));
    const QString second = m_dir->filePath(QStringLiteral("second.html"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second), ReportWaitMs);
    QTRY_VERIFY(!rig.progress());
    QVERIFY(fileBytes(second).startsWith("<!DOCTYPE html>"));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("second"))));
    QVERIFY(rig.prompts.unexpected().isEmpty());

    // Another window on the real dialogs.
    DialogPrompts real;
    windowaddonfunctions window(*rig.link, 81, 0, real);
    window.show();
    QString filter, name;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        filter = dialog->selectedNameFilter();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name = edit->text();
        dialog->reject();
    });
    timer.start(50);
    // A dialog that does not come or go ends the wait instead of hanging it.
    QTimer patience;
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    patience.start(10000);
    window.findChild<QAction *>(QStringLiteral("actionSaveReport"))->trigger();
    timer.stop();
    QCOMPARE(filter, QStringLiteral("HTML report (*.html)"));
    QVERIFY2(name.startsWith(QLatin1String("report_NELO-R3C_")) && name.endsWith(".html"),
             qPrintable(name));
}

QTEST_MAIN(TestAddonReport)
#include "tst_addonreport.moc"
