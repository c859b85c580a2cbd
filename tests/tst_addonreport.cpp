// Tests of the driver report: the UI-free read of everything the driver holds
// (what `nelo-cli read --all` prints), its HTML page with the two profile
// charts, and the add-on window's Save report with its worker, progress
// dialog, cancel and file errors.

#include "addon/addonfunctions.h"
#include "report/reportfile.h"
#include "report/reporthtml.h"
#include "report/settingsreport.h"
#include "sim/simdevice.h"
#include "support/addonwindowrig.h"
#include "support/gearfaults.h"
#include "support/gearrig.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QXmlStreamReader>
#include <QtTest>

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
    // Saves a report to `path` through the action and its file dialog.
    void save(const QString &path)
    {
        prompts.queuePath(QueuedPrompts::Kind::SaveFile, path);
        action()->trigger();
    }
    QProgressDialog *progress() const
    {
        return window->findChild<QProgressDialog *>(QStringLiteral("reportProgress"));
    }
};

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
    void profilesFromMemory();
    void failedReadsShowAndCount_data();
    void failedReadsShowAndCount();
    void htmlPage();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void unwritablePathKeepsWindowUsable();
    void broadcastWayHasNoReport();
    void toolBarLeavesTheFormItsRoom();
    void formatFromName_data();
    void formatFromName();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAddonReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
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
    QTest::newRow("r3c") << sim::Family::ThreeChannel << 81 << "NELO-R3C";
    QTest::newRow("r2c") << sim::Family::TwoChannel << 6029 << "NELO-R2C";
    QTest::newRow("r1c") << sim::Family::SingleChannel << 86 << "NELO-R1C";
}

// What the window saves is what `read --all` reads of the same driver, plus
// the time, the version and the failed count.
void TestAddonReport::windowReportIsReadAll()
{
    QFETCH(sim::Family, family);
    QFETCH(int, guiType);
    QFETCH(QString, name);
    ReportRig rig(family);
    rig.openWindow(guiType);
    QVERIFY(rig.w<QToolBar>(QStringLiteral("toolBar"))->actions().contains(rig.action()));

    const QString path = m_dir->filePath(QStringLiteral("report.json"));
    rig.save(path);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QCOMPARE(rig.prompts.shownTexts(QueuedPrompts::Kind::SaveFile),
             QStringList{"JSON report (*.json);;HTML report (*.html)"});
    QTRY_VERIFY(!rig.progress());
    QVERIFY(rig.action()->isEnabled());

    QJsonObject saved = jsonFile(path);
    QCOMPARE(saved.value("family").toString(), name);
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)")
                .match(saved.value("time").toString())
                .hasMatch());
    QCOMPARE(saved.value("version").toString(), SettingsReport::programVersion());
    QVERIFY(!saved.value("version").toString().isEmpty());
    QCOMPARE(saved.value("failedCount").toInt(-1), 0);
    for (const char *added : {"time", "version", "failedCount"})
        saved.remove(QLatin1String(added));

    bool allRead = true;
    const QJsonObject readAll = SettingsReport::readAll(
        *rig.link, familyOfGuiType(guiType)->family, rig.link->portEntry().trimmed(), &allRead);
    QVERIFY(allRead);
    QCOMPARE(saved, readAll);
    // Everything the report promises is in it.
    for (const char *part : {"settings", "daliConfiguration", "bank0", "bank1", "bank202",
                             "bank203", "bank205", "bank206", "bank207", "clo", "std"})
        QVERIFY2(!saved.value(QLatin1String(part)).toObject().isEmpty(), part);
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
    QCOMPARE(at(clo, {"steps", "step2", "timeKHours"}).toInt(), 10);
    QCOMPARE(at(clo, {"steps", "step1", "levelPercent"}).toInt(), 100);
    QCOMPARE(at(clo, {"steps", "step8", "levelPercent"}).toInt(), 50);
    QCOMPARE(clo.value("currentTimeHours").toObject(),
             (QJsonObject{{"CH01", "1.0"}, {"CH02", "0.2778"}}));

    QCOMPARE(std.value("mode").toString(), "Midnight centric timer");
    QCOMPARE(std.value("midnightShiftMin").toInt(), -10);
    const QStringList times = {"16:00", "20:00", "01:00", "03:00", "05:00"};
    const QList<int> levels = {100, 80, 50, 20, 0};
    const QList<int> fades = {0, 3, 5, 10, 2};
    for (int k = 0; k < 5; ++k) {
        const QJsonObject step = at(std, {"steps", QStringLiteral("step%1").arg(k + 1)}).toObject();
        QCOMPARE(step.value("time").toString(), times[k]);
        QCOMPARE(step.value("levelPercent").toInt(-1), levels[k]);
        QCOMPARE(step.value("fadeS").toInt(-1), fades[k]);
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
    QTest::newRow("CLO level") << 5 << 14
                               << QList<QStringList>{{"clo", "steps", "step3", "levelPercent"}}
                               << 1;
    QTest::newRow("CLO current time")
        << 5 << 25 << QList<QStringList>{{"clo", "currentTimeHours", "CH02"}} << 2;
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
    QVERIFY(at(all, {"clo", "steps", "step4", "levelPercent"}).isDouble());
    QVERIFY(!at(all, {"std", "steps", "step1", "levelPercent"}).isNull());

    const QJsonObject report = SettingsReport::report(all, QDateTime::currentDateTime(), "1");
    QCOMPARE(report.value("failedCount").toInt(), nulls.size());
    const QString page = ReportHtml::page(report);
    QCOMPARE(page.count(QLatin1String("<td class=\"failed\">failed</td>")), nulls.size());
    QVERIFY(page.contains(QStringLiteral("%1 value(s) could not be read").arg(nulls.size())));
    QCOMPARE(page.count(QLatin1String("class=\"curve\"")), curves);
    QCOMPARE(svgElements(page).size(), 2);
}

// The page through the window: the tables of every part and the two charts,
// well-formed, with the values of the driver.
void TestAddonReport::htmlPage()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    const QString path = m_dir->filePath(QStringLiteral("report.HTML"));
    rig.save(path);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);

    const QString page = QString::fromUtf8(fileBytes(path));
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.trimmed().endsWith("</html>"));
    QCOMPARE(page.count("<table"), page.count("</table>"));
    for (const char *title : {"Driver settings", "DALI configuration and status", "Bank 0",
                              "Bank 1:", "Bank 202", "Bank 203", "Bank 205", "Bank 206",
                              "Bank 207", "Constant lumen output", "Smart timer dim"})
        QVERIFY2(page.contains(QStringLiteral("<h2>") + title), title);
    QVERIFY(page.contains("<tr><th>family</th><td>NELO-R3C</td></tr>"));
    QVERIFY(page.contains("<tr><th>failedCount</th><td>0</td></tr>"));
    QVERIFY(!page.contains("class=\"failed\""));
    const QStringList svgs = svgElements(page);
    QCOMPARE(svgs.size(), 2);
    for (const QString &svg : svgs) {
        QVERIFY(wellFormed(svg));
        QVERIFY(svg.contains("class=\"curve\""));
    }
    QVERIFY(svgs[0].contains("Operation Time (K Hours)"));
    QVERIFY(svgs[1].contains("Operation Time (HH:MM)"));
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

// A path that cannot be written fails the save; the window goes on working.
void TestAddonReport::unwritablePathKeepsWindowUsable()
{
    ReportRig rig(sim::Family::ThreeChannel);
    rig.openWindow();
    rig.save(m_dir->filePath(QStringLiteral("no-such-folder/report.json")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Failed, ReportWaitMs);
    QTRY_VERIFY(!rig.progress());
    QVERIFY(rig.action()->isEnabled());

    // Another operation of the window, then the report to a good place.
    rig.click(QStringLiteral("btnReadSTDMode"));
    QCOMPARE(rig.status(), QStringLiteral("Read STD mode successfully."));
    const QString good = m_dir->filePath(QStringLiteral("report.json"));
    rig.save(good);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), Saved, ReportWaitMs);
    QVERIFY(!jsonFile(good).isEmpty());
    QVERIFY(rig.prompts.unexpected().isEmpty());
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

QTEST_MAIN(TestAddonReport)
#include "tst_addonreport.moc"
