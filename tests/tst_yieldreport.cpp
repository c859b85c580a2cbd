// The yield report as a plant reads it: names shown as they were typed,
// station faults apart from product failures, every time in the plant's
// zone, and a trend with a place for every bucket.

#include "production/recorddatabase.h"
#include "production/recordexport.h"
#include "support/recordfixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace RecordFixture;

namespace {

// The texts of the elements named `element` inside the part of a page that
// `from` opens, read as XML (so an escape that went wrong fails the read).
QStringList xmlTexts(const QString &page, const QString &from, const QString &element)
{
    const int start = page.indexOf(from);
    if (start < 0)
        return {"(missing) " + from};
    const QString tag = from.mid(1, from.indexOf(' ') - 1);
    const QString closing = "</" + tag + ">";
    QXmlStreamReader xml(page.mid(start, page.indexOf(closing, start) + closing.size() - start));
    QStringList texts;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
            texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    if (xml.hasError())
        texts.append("(error) " + xml.errorString());
    return texts;
}

} // namespace

class TestYieldReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesStayAsTyped_data();
    void namesStayAsTyped();
    void faultsCountInNoYield();
    void timesInThePlantsZone();
    void trendGapsAndTicks_data();
    void trendGapsAndTicks();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestYieldReport::initTestCase()
{
    // The plant of these records: Berlin, +01:00 in March and December.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestYieldReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestYieldReport::namesStayAsTyped_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"%1", "%4", "L%4", "L%2 \"S\xc3\xbc" "d\"", "'Q' \"Q\"", "<b>&amp;",
                             "left, near the door", "L1\nL2", "S\xc3\xbc" "d \xe2\x82\xac %%1"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// A station name, a work order and an operator are shown as typed in the
// yield report's tables, charts, notes and scope line: nothing in them is
// read as a place to fill, and all of it is escaped.
void TestYieldReport::namesStayAsTyped()
{
    QFETCH(QString, name);
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("names.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        RunInfo run = makeRun(name, {name});
        run.operatorName = name;
        qint64 runId = 0;
        QVERIFY2(db.beginRun(run, &runId, &error), qPrintable(error));
        const RecordResult results[] = {RecordResult::Pass, RecordResult::Fail,
                                        RecordResult::Stopped, RecordResult::Fault};
        int minute = 0;
        for (RecordResult result : results) {
            ++minute;
            DriverRecord r = makeRecord(runId, name, Morning.addSecs(60 * minute), false,
                                        QString::number(minute), name);
            r.result = result;
            QVERIFY2(db.addRecord(r, &error), qPrintable(error));
        }
    }
    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    RecordFilter filter;
    filter.workOrder = name;
    filter.station = name;
    QString page;
    qint64 records = 0;
    QVERIFY2(RecordExport::yieldReport(db, filter, RecordExport::Bucket::Auto, Morning, &page,
                                       &records, &error),
             qPrintable(error));
    QCOMPARE(records, 4);
    const QString esc = name.toHtmlEscaped();
    // The tables and the charts, read back as XML.
    QCOMPARE(xmlTexts(page, "<table id=\"per-station\">", "td").mid(0, 1), QStringList{name});
    QCOMPARE(xmlTexts(page, "<table id=\"per-order\">", "td").mid(0, 1), QStringList{name});
    QCOMPARE(xmlTexts(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"failures\"", "title")
                 .mid(0, 1),
             QStringList{name + ": 1"});
    const QStringList stationSvg =
        xmlTexts(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"stations\"", "title");
    QCOMPARE(stationSvg, QStringList({name + ": final yield 50.0 %",
                                      name + ": first-pass yield 50.0 %"}));
    QVERIFY(xmlTexts(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"stations\"", "text")
                .contains(name));
    // The notes and the scope line.
    QVERIFY2(page.contains("1 drivers stopped by the operator (" + esc + ": 1)"), qPrintable(page));
    QVERIFY2(page.contains("1 drivers cut off by station faults (" + esc + ": 1)"),
             qPrintable(page));
    QVERIFY2(page.contains("<p>Records: work order " + esc + ", station " + esc + "; 4 records"),
             qPrintable(page));
}

// A driver whose station's tool or records failed under it is no product
// failure: its record counts in no yield and no failure step, is listed per
// station as a station fault, and a later record of the same number is the
// driver's first.
void TestYieldReport::faultsCountInNoYield()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("faults.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        qint64 runId = 0;
        QVERIFY2(db.beginRun(makeRun("WO-9"), &runId, &error), qPrintable(error));
        const struct
        {
            const char *station, *id, *step;
            RecordResult result;
        } rows[] = {
            {"A", "1", "", RecordResult::Pass},
            {"A", "2", "identity", RecordResult::Fault},
            {"B", "3", "verify", RecordResult::Fail},
            {"B", "2", "", RecordResult::Pass},
            {"B", "4", "apply", RecordResult::Fault},
        };
        int minute = 0;
        for (const auto &row : rows) {
            DriverRecord r = makeRecord(runId, row.station, Morning.addSecs(60 * ++minute),
                                        false, row.id, row.step);
            r.result = row.result;
            QVERIFY2(db.addRecord(r, &error), qPrintable(error));
        }
    }
    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    YieldTallies tallies;
    QVERIFY2(db.yieldTallies({}, &tallies, &error), qPrintable(error));
    QCOMPARE(tallies.failuresByStep, (QVector<QPair<QString, qint64>>{{"verify", 1}}));
    QString page;
    qint64 records = 0;
    QVERIFY2(RecordExport::yieldReport(db, {}, RecordExport::Bucket::Auto, Morning, &page,
                                       &records, &error),
             qPrintable(error));
    QCOMPARE(records, 5);
    for (const QString &row :
         {countRow("A", 1, 0, "100.0 %", "100.0 %", 1, 0, 0, 1),
          countRow("B", 2, 0, "50.0 %", "50.0 %", 1, 1, 0, 1),
          totalRow(3, 0, "66.7 %", "66.7 %", 2, 1, 0, 2),
          QString("<span id=\"faults\">2 drivers cut off by station faults (A: 1, B: 1), "
                  "counted in no yield.</span>")})
        QVERIFY2(page.contains(row), qPrintable(row));
}

// Records taken in UTC, read in Berlin: every time of the report in the
// plant's zone, with its offset where it stands alone, and the zone named.
void TestYieldReport::timesInThePlantsZone()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("zone.db"), &target, &error));
    const QDateTime utc(QDate(2026, 12, 18), QTime(8, 29, 14), Qt::UTC);
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        qint64 runId = 0;
        QVERIFY2(db.beginRun(makeRun("WO-5"), &runId, &error), qPrintable(error));
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(db.addRecord(makeRecord(runId, "A", utc.addSecs(120 * i), true, "77"),
                                  &error),
                     qPrintable(error));
        }
    }
    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    RecordFilter filter;
    filter.since = QDateTime(QDate(2026, 12, 18), QTime(6, 0), Qt::UTC);
    QString page;
    qint64 records = 0;
    QVERIFY2(RecordExport::yieldReport(db, filter, RecordExport::Bucket::Auto, utc.addSecs(3600),
                                       &page, &records, &error),
             qPrintable(error));
    for (const QString &text :
         {QString("since 2026-12-18T07:00:00+01:00;"), QString(" from 2026-12-18 09:29 to "
                                                                "2026-12-18 09:31."),
          QString("Made 2026-12-18T10:29:14+01:00."),
          QString("Times are the plant's local time, Europe/Berlin (UTC+01:00)."),
          countRow("2026-12-18 09:00", 1, 0, "100.0 %", "100.0 %", 2, 0, 0),
          QString("<td>2026-12-18T09:31:14+01:00</td><td>A</td>")})
        QVERIFY2(page.contains(text), qPrintable(text + "\n" + page));
    QVERIFY(!page.contains("08:"));
}

void TestYieldReport::trendGapsAndTicks_data()
{
    QTest::addColumn<QStringList>("weeks"); // with drivers, in order
    QTest::addColumn<qint64>("drivers");    // in each
    QTest::addColumn<int>("buckets");
    QTest::addColumn<int>("lines");         // runs of the yield line
    QTest::addColumn<int>("dots");          // points with no neighbour
    QTest::addColumn<QStringList>("ticks"); // of the drivers axis

    QTest::newRow("a year apart")
        << QStringList{"2025-12-22", "2026-12-14"} << qint64(3) << 52 << 2 << 2
        << QStringList{"0", "1", "2", "3"};
    QTest::newRow("one bucket") << QStringList{"2026-03-02"} << qint64(7641) << 1 << 1 << 1
                                << QStringList{"0", "2000", "4000", "6000", "8000"};
    QTest::newRow("a gap of one")
        << QStringList{"2026-03-02", "2026-03-09", "2026-03-23"} << qint64(3820) << 4 << 2 << 1
        << QStringList{"0", "1000", "2000", "3000", "4000"};
}

// The trend has a slot for every bucket from the first to the last: an
// empty one breaks the yield lines, a lone bucket still shows its point,
// and the drivers axis has round ticks.
void TestYieldReport::trendGapsAndTicks()
{
    QFETCH(QStringList, weeks);
    QFETCH(qint64, drivers);
    QFETCH(int, buckets);
    QFETCH(int, lines);
    QFETCH(int, dots);
    QFETCH(QStringList, ticks);
    YieldTallies tallies;
    RecordSpan span;
    for (const QString &week : weeks) {
        YieldCount c;
        c.passed = c.drivers = c.firstPass = c.finalPass = drivers;
        const QDateTime at(QDate::fromString(week, Qt::ISODate), QTime(10, 0),
                           Qt::OffsetFromUTC, 3600);
        tallies.cells.append({"A", at, c});
        span.records += drivers;
        (span.first.isValid() ? span.last : span.first) = at;
    }
    const QString page =
        RecordExport::yieldReport(tallies, span, {}, RecordExport::Bucket::Week, Morning);
    const int start = page.indexOf("id=\"trend\"");
    const QString trend = page.mid(start, page.indexOf("</svg>", start) - start);
    QCOMPARE(trend.count("<rect class=\"drivers\""), weeks.size());
    const QRegularExpression final("<path class=\"final\" d=\"([^\"]*)\"");
    const QString d = final.match(trend).captured(1);
    QCOMPARE(d.count('M'), lines);
    QCOMPARE(trend.count("<circle class=\"final-point\""), dots);
    // Slots: a bar is 0.7 of a slot, the buckets share the plot's 790 units.
    const QRegularExpression bar("<rect class=\"drivers\" x=\"[\\d.]+\" y=\"[\\d.]+\" "
                                 "width=\"([\\d.]+)\"");
    QCOMPARE(qRound(790 * 0.7 / bar.match(trend).captured(1).toDouble()), buckets);
    QStringList right;
    const QRegularExpression tick("<text x=\"846.0\" y=\"[\\d.]+\">(\\d+)</text>");
    for (auto it = tick.globalMatch(trend); it.hasNext();)
        right.append(it.next().captured(1));
    QCOMPARE(right, ticks);
}

QTEST_GUILESS_MAIN(TestYieldReport)
#include "tst_yieldreport.moc"
