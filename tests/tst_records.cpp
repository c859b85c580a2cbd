// The production records database: schema, run rows and driver records in
// SQLite (in-process) and in a PostgreSQL server the suite starts itself,
// the duplicate lookup, failures as values, the export and the yield report.

#include "production/recorddatabase.h"
#include "production/recordexport.h"
#include "support/recordfixture.h"
#ifdef Q_OS_UNIX
#include "support/clirig.h"
#include "support/pgcluster.h"
#endif

#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <ctime>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace RecordFixture;

namespace {

// Keeps the order of the records given. twoWritersAtOnce sorts the result because its order
// depends on the threads; upgradesAnOlderSchema compares it as it comes.
QStringList ids(const QVector<DriverRecord> &records)
{
    QStringList list;
    for (const DriverRecord &r : records)
        list.append(r.recordId);
    return list;
}

// A raw connection beside the program's, for looking into the file.
class RawSqlite
{
public:
    // The connection name is fixed, so one object at a time: a second would replace the first
    // one's connection. A failed open shows later, as exec() giving false and value() an invalid
    // QVariant.
    explicit RawSqlite(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name());
        db.setDatabaseName(file);
        db.open();
    }
    // Qt wants no handle or query of the connection left when it is removed, so queries on db()
    // must be declared after this object, to be destroyed before it.
    ~RawSqlite() { QSqlDatabase::removeDatabase(name()); }
    // Looked up by name at each call: a handle kept as a member would still be alive when the
    // destructor removes the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(name()); }
    // The first column of the first row. An error and an empty result both give an invalid
    // QVariant, which converts to an empty string or 0.
    QVariant value(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    bool exec(const QString &sql) const
    {
        QSqlQuery q(db());
        return q.exec(sql);
    }

private:
    static QString name() { return QStringLiteral("tst_records-raw"); }
};

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openRefusesWhatIsNoDatabase_data();
    void openRefusesWhatIsNoDatabase();

    // QtTest fills a test's rows from the function with its name and "_data". Those that call
    // backends() run their test once on SQLite and once on PostgreSQL.
    void roundTrip_data() { backends(); }
    void roundTrip();
    void duplicates_data() { backends(); }
    void duplicates();
    void twoWritersAtOnce_data() { backends(); }
    void twoWritersAtOnce();
    void twoWritersSameNumbers_data() { backends(); }
    void twoWritersSameNumbers();

    void sqliteFileIsWalWithFullSync();
    void upgradesAnOlderSchema();
    void refusesANewerSchema();
    void failedCommitIsAValueAndLeavesNoRecord();
    void stoppedServerIsAValueAndLeavesNoRecord();
    void passwordFromTheEnvironment_data();
    void passwordFromTheEnvironment();
    void urlParametersReachTheServer();
    void tlsRequired_data();
    void tlsRequired();

    void exportFilters_data();
    void exportFilters();
    void csvAndJson();
    void tallies_data();
    void tallies();
    void yieldReport();
    void parseTime_data();
    void parseTime();
    void readingWritesNothing_data() { backends(); }
    void readingWritesNothing();
    void recordsCommand();
    void exportIntoAPipeThatCloses_data();
    void exportIntoAPipeThatCloses();
    void recordsOutputNotARegularFile_data();
    void recordsOutputNotARegularFile();

private:
    void backends();
    // A fresh, empty database of the row's back end; false when PostgreSQL
    // cannot be had (the test then skips with *why).
    bool freshTarget(DatabaseTarget *target, QString *why);
    // The records database of the export tests: two work orders, three
    // stations, several hours, failures at several steps, a duplicate.
    void fillFixture(ProductionDatabase &db);

    // A new folder for each row, so a database file of the same name starts out absent every time.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Numbers the PostgreSQL databases. It is not reset between rows, because the server outlives
    // them and would refuse a name it already has.
    int m_databases = 0;
#ifdef Q_OS_UNIX
    // The server shared by the tests, null until the first one needs it and again after a start
    // that failed.
    std::unique_ptr<PgCluster> m_pg;
    // Why the first start failed. Once it is set, pgServer() does not try again.
    QString m_pgWhy;
    // Set once the role "line7" and its database exist on m_pg; the rows after the first must not
    // create them again.
    bool m_passwordUser = false;
    // A second server with TLS switched on, kept apart from m_pg so that its rules do not touch
    // the other tests.
    std::unique_ptr<PgCluster> m_tlsPg;
#endif
    // The running test server, started on first use; false (with the reason
    // in *why) when there is none to be had.
    bool pgServer(QString *why);
};

void TestRecords::initTestCase()
{
    // SQLite is required: without its driver this check fails and QtTest runs none of the tests. A
    // missing PostgreSQL, in contrast, makes its rows skip.
    QVERIFY(QSqlDatabase::isDriverAvailable("QSQLITE"));
    // The plant of the fixtures: their records carry +01:00, the yield
    // report shows them in the zone of the computer that makes it.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the new TZ, so that later conversions to local time use it.
    tzset();
}

void TestRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Destroys the servers at the end of the run. Either pointer may still be null when no test got as
// far as starting its server.
void TestRecords::cleanupTestCase()
{
#ifdef Q_OS_UNIX
    m_pg.reset();
    m_tlsPg.reset();
#endif
}

void TestRecords::backends()
{
    // freshTarget() fetches this column by name, so a test that uses FRESH_TARGET needs it in its
    // data, as tallies_data() adds it for itself.
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgresql") << true;
}

bool TestRecords::freshTarget(DatabaseTarget *target, QString *why)
{
    QFETCH(bool, postgres);
    QString error;
    if (!postgres) {
        // The name can be the same each time, as the folder is new for each row. Nothing is
        // created here; the file comes into being when the database is opened.
        return parseDatabaseArgument(m_dir->filePath("production.db"), target, &error);
    }
#ifdef Q_OS_UNIX
    if (!pgServer(why))
        return false;
    // The counter is raised before use, so the first database is "records1" and the next
    // "records2".
    const QString name = QStringLiteral("records%1").arg(++m_databases);
    if (!m_pg->createDatabase(name, why))
        return false;
    // The target is made from the server's URL by the same parser that reads the --db argument, so
    // these tests cover that path too.
    if (!parseDatabaseArgument(m_pg->url(name), target, &error)) {
        *why = error;
        return false;
    }
    return true;
#else
    *why = "the PostgreSQL tests start their server on POSIX systems only";
    return false;
#endif
}

// Three outcomes: no driver or no server gives false with the reason, a running server gives true,
// and one that was stopped is started again. Callers skip on false.
bool TestRecords::pgServer(QString *why)
{
#ifdef Q_OS_UNIX
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        *why = "Qt's PostgreSQL driver is not installed (libqt5sql5-psql)";
        return false;
    }
    // One attempt for the whole run. If it fails, m_pg goes back to null but m_pgWhy keeps the
    // reason, so the condition is false from then on and later tests skip at once instead of
    // waiting for another failed start.
    if (!m_pg && m_pgWhy.isEmpty()) {
        m_pg = std::make_unique<PgCluster>();
        if (!m_pg->start(&m_pgWhy))
            m_pg.reset();
    }
    if (!m_pg) {
        *why = "no PostgreSQL server: " + m_pgWhy;
        return false;
    }
    // stoppedServerIsAValueAndLeavesNoRecord stops the server, and a check failing there may leave
    // it down. The next test gets it started again here.
    return m_pg->running() || m_pg->start(why);
#else
    *why = "the PostgreSQL tests start their server on POSIX systems only";
    return false;
#endif
}

// Has to be a macro: QSKIP returns from the function it stands in, which must be the test itself.
// The target is declared outside the do block so that the test can use it afterwards.
#define FRESH_TARGET(target)                                                                     \
    DatabaseTarget target;                                                                       \
    do {                                                                                         \
        QString why;                                                                             \
        if (!freshTarget(&target, &why))                                                         \
            QSKIP(qPrintable(why));                                                              \
    } while (false)

void TestRecords::openRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a folder") << "folder";
    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    QTest::newRow("in a missing folder") << "missing/production.db";
    QTest::newRow("not SQLite") << "notes.txt";
}

void TestRecords::openRefusesWhatIsNoDatabase()
{
    QFETCH(QString, file);
    // All the obstacles are laid out for each row; the row's column picks the one that is opened.
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    QFile notes(m_dir->filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    // 20 bytes repeated 200 times make 4000 bytes, well past the 100-byte header by which SQLite
    // knows its files. An empty file would not do, since SQLite takes that for a new database.
    notes.write(QByteArray("time,station,family\n").repeated(200));
    notes.close();

    DatabaseTarget target;
    QString error;
    // Parsing succeeds for all three rows: it does not look at what the path leads to. The refusal
    // is expected from open().
    QVERIFY(parseDatabaseArgument(m_dir->filePath(file), &target, &error));
    ProductionDatabase db;
    QVERIFY(!db.open(target, &error));
    // The message has to begin with the path, so that the operator sees which file was meant.
    QVERIFY2(error.startsWith(m_dir->filePath(file) + ": "), qPrintable(error));
    QVERIFY(!db.isOpen());
}

void TestRecords::roundTrip()
{
    FRESH_TARGET(target);
    QString error;
    qint64 runId = 0;
    // The comma in the first station's name would split it in two if the list were stored as plain
    // comma-separated text.
    RunInfo run = makeRun("WO-4711", {"left, near the door", "B"});
    DriverRecord passed = makeRecord(0, "left, near the door", Morning.addSecs(60), true, "1001");
    DriverRecord failed = makeRecord(0, "B", Morning.addSecs(75), false, "", "identity");
    // Quotes and a line break, to show that text reaches the database and comes back unchanged.
    failed.message = "no answer to \"read bank 0\"\nafter 3 tries";
    // Cleared fields stand for what could not be read from the driver; they must come back as
    // empty strings, not as a failed insert.
    failed.gtin.clear();
    failed.firmwareVersion.clear();
    // Ctrl-C before its read-back: neither passed nor failed.
    DriverRecord stopped = makeRecord(0, "B", Morning.addSecs(90), false, "1002", "verify");
    stopped.result = RecordResult::Stopped;
    // Its tool pulled while the profile was written: no verdict on the driver.
    DriverRecord fault = makeRecord(0, "B", Morning.addSecs(105), false, "1003", "apply");
    fault.result = RecordResult::Fault;
    fault.message = "the DALI interface tool was lost";
    {
        // The block ends the connection before the reading below starts, so what is read comes
        // from the database and not from this object.
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        QCOMPARE(db.schemaVersion(&error), ProductionDatabase::SchemaVersion);
        QVERIFY2(db.beginRun(run, &runId, &error), qPrintable(error));
        // The database gives out the run's id, so the records can be tied to it only after
        // beginRun.
        passed.runId = failed.runId = stopped.runId = fault.runId = runId;
        QVERIFY2(db.addRecord(passed, &error), qPrintable(error));
        QVERIFY2(db.addRecord(failed, &error), qPrintable(error));
        QVERIFY2(db.addRecord(stopped, &error), qPrintable(error));
        QVERIFY2(db.addRecord(fault, &error), qPrintable(error));
        // A commit tried again with the same id stores nothing new.
        QVERIFY2(db.addRecord(passed, &error), qPrintable(error));
        QVERIFY2(db.finishRun(runId, Morning.addSecs(3600), &error), qPrintable(error));
    }

    // Read back through a new connection, as the export does.
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY2(db.records({}, &records, &error), qPrintable(error));
    // Five calls of addRecord but four records: the repeated one was recognised by its record id.
    QCOMPARE(records.size(), 4);
    // The order in which they were added is also that of their times (60, 75, 90 and 105 seconds
    // after Morning).
    const QVector<DriverRecord> expected = {passed, failed, stopped, fault};
    for (int i = 0; i < expected.size(); ++i) {
        const DriverRecord &got = records.at(i), &want = expected.at(i);
        QCOMPARE(got.recordId, want.recordId);
        QCOMPARE(got.runId, runId);
        QCOMPARE(got.station, want.station);
        // QDateTime's == compares instants, so 05:16Z would equal 06:16+01:00. The offset
        // therefore needs the check of its own that follows.
        QCOMPARE(got.time, want.time);
        QCOMPARE(got.time.offsetFromUtc(), 3600); // the offset the line's clock had
        QCOMPARE(got.family, want.family);
        QCOMPARE(got.productIndex, want.productIndex);
        QCOMPARE(got.gtin, want.gtin);
        QCOMPARE(got.identification, want.identification);
        QCOMPARE(got.firmwareVersion, want.firmwareVersion);
        QCOMPARE(got.firmwareFileVersion, want.firmwareFileVersion);
        QCOMPARE(got.identityKnown, want.identityKnown);
        QCOMPARE(got.result, want.result);
        QCOMPARE(got.step, want.step);
        QCOMPARE(got.message, want.message);
        QCOMPARE(got.seconds, want.seconds);
        // This holds for `passed` as well: adding the same record again is not a second pass of
        // its number.
        QCOMPARE(got.duplicate, false);
    }
    // Each result stored as its own text.
    QStringList texts;
    QVERIFY2(db.eachRecord({}, [&](const RecordRow &r) { return texts.append(r.result), true; },
                           &error),
             qPrintable(error));
    // The four results in the order added; the texts are fixed here because the reports and the
    // SQL in these tests use them as they stand.
    QCOMPARE(texts, QStringList({"pass", "fail", "stopped", "fault"}));
    QVector<StoredRun> runs;
    QVERIFY2(db.runs({runId}, &runs, &error), qPrintable(error));
    QCOMPARE(runs.size(), 1);
    const RunInfo &got = runs.first().info;
    QCOMPARE(got.start, run.start);
    // The end time is kept beside the run's info, as it is known only when finishRun is called.
    QCOMPARE(runs.first().end, Morning.addSecs(3600));
    QCOMPARE(got.host, run.host);
    QCOMPARE(got.programVersion, run.programVersion);
    QCOMPARE(got.operatorName, run.operatorName);
    QCOMPARE(got.workOrder, run.workOrder);
    QCOMPARE(got.profileFile, run.profileFile);
    QCOMPARE(got.profileSha256, run.profileSha256);
    QCOMPARE(got.firmwareFile, run.firmwareFile);
    QCOMPARE(got.firmwareSha256, run.firmwareSha256);
    QCOMPARE(got.firmwareChecksum, run.firmwareChecksum);
    QCOMPARE(got.stations, run.stations);
}

void TestRecords::duplicates()
{
    FRESH_TARGET(target);
    QString error;
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    qint64 runId = 0;
    QVERIFY(db.beginRun(makeRun("WO-1"), &runId, &error));

    // Starts out true, so a lookup that succeeded without setting it would be noticed.
    bool passed = true;
    QVERIFY(db.identificationPassed("5005", &passed, &error));
    QVERIFY(!passed);
    // A failed driver's number is no reason to flag the next one.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning, false, "5005", "verify"), &error));
    QVERIFY(db.identificationPassed("5005", &passed, &error));
    QVERIFY(!passed);
    // The number failed first and passes now. As no earlier record of it passed, this one is not a
    // duplicate.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning.addSecs(20), true, "5005"), &error));
    QVERIFY(db.identificationPassed("5005", &passed, &error));
    QVERIFY(passed);
    QVERIFY(db.identificationPassed("5006", &passed, &error));
    QVERIFY(!passed);

    // A second pass of the same number is stored as a duplicate even when
    // the station did not look it up first; a failure keeps the flag given.
    QVERIFY(db.addRecord(makeRecord(runId, "B", Morning.addSecs(40), true, "5005"), &error));
    DriverRecord flaggedFail = makeRecord(runId, "B", Morning.addSecs(60), false, "5005",
                                          "duplicate");
    // Set by the caller, as a station does that stops a driver because its number was seen before.
    // addRecord must not clear it merely because the record is a failure.
    flaggedFail.duplicate = true;
    QVERIFY(db.addRecord(flaggedFail, &error));
    // Drivers whose number could not be read are never duplicates.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning.addSecs(80), true, ""), &error));
    // The second pass without a number. If an empty number took part in the lookup, this record
    // would be flagged.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning.addSecs(90), true, ""), &error));

    QVector<DriverRecord> records;
    QVERIFY(db.records({}, &records, &error));
    QVector<bool> flags;
    for (const DriverRecord &r : records)
        flags.append(r.duplicate);
    // In the order added: the failure of 5005, its first pass, its second pass at B (flagged by
    // addRecord), the failure flagged by the caller, and the two without a number.
    QCOMPARE(flags, QVector<bool>({false, false, true, true, false, false}));
}

namespace {

// One station's thread: its own connection, its own run, `count` records.
class Writer : public QThread
{
public:
    // Numbers "PREFIX-i"; the station's name when no prefix is given.
    Writer(const DatabaseTarget &target, const QString &station, int count,
           const QString &prefix = QString())
        : m_target(target), m_station(station), m_count(count),
          m_prefix(prefix.isEmpty() ? station : prefix)
    {
    }
    // The thread fills these three and the test reads them after wait() has returned, so they need
    // no lock. An empty error means that the thread got through to the end.
    QString error;
    qint64 runId = 0;
    QStringList written;

protected:
    void run() override
    {
        // Opened inside run() because a Qt database connection may be used only in the thread that
        // created it.
        ProductionDatabase db;
        if (!db.open(m_target, &error) || !db.beginRun(makeRun("WO-9", {m_station}), &runId,
                                                       &error))
            return;
        for (int i = 0; i < m_count; ++i) {
            // Station A without a prefix gives "A-0", "A-1" and so on; with the prefix "N" both
            // writers give "N-0", "N-1".
            const QString number = QStringLiteral("%1-%2").arg(m_prefix).arg(i);
            bool seen = false;
            // Looked up first, as a station does before it takes a driver. Between this answer and
            // addRecord the other writer may store a pass of the same number, so `seen` can be out
            // of date by then.
            if (!db.identificationPassed(number, &seen, &error))
                return;
            DriverRecord r = makeRecord(runId, m_station, Morning.addSecs(i), true, number);
            r.duplicate = seen;
            if (!db.addRecord(r, &error))
                return;
            // Noted only after the record is stored, so the list can be compared with what the
            // database holds.
            written.append(r.recordId);
        }
        // A failure here does not end the thread early but leaves its reason in `error`, which the
        // tests check.
        db.finishRun(runId, Morning.addSecs(m_count), &error);
    }

private:
    DatabaseTarget m_target;
    QString m_station;
    int m_count;
    // What the numbers begin with. Two writers with the same prefix produce the same numbers.
    QString m_prefix;
};

} // namespace

void TestRecords::twoWritersAtOnce()
{
    FRESH_TARGET(target);
    // Both open a database without a schema at the same moment too.
    const int count = 60;
    // Own prefixes, "A" and "B", so the two writers share the database but no identification
    // number.
    Writer a(target, "A", count), b(target, "B", count);
    a.start();
    b.start();
    // Two minutes at most for each thread. A deadlock between the writers shows as a failed wait
    // instead of a test that hangs.
    QVERIFY(a.wait(120000));
    QVERIFY(b.wait(120000));
    // The errors are checked before the counts, so that a failure prints the database's reason and
    // not just a wrong number.
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QCOMPARE(a.written.size(), count);
    QCOMPARE(b.written.size(), count);
    // Both runs were begun at about the same time; the same id for both would mix their records.
    QVERIFY(a.runId != b.runId);

    QString error;
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(db.records({}, &records, &error));
    QStringList stored = ids(records);
    QStringList all = a.written + b.written;
    // How the two threads interleave is up to the scheduler, so both lists are sorted. Equal lists
    // then mean that no record was lost and none stored twice.
    stored.sort();
    all.sort();
    QCOMPARE(stored, all);
    for (const DriverRecord &r : records) {
        // The record still belongs to the run of the station that wrote it. "A-3" and "B-3" are
        // different numbers, so none may be flagged.
        QCOMPARE(r.runId, r.station == "A" ? a.runId : b.runId);
        QVERIFY(!r.duplicate);
    }
}

// Two stations record the same numbers at the same moments, each having
// looked them up first and found none passed: every number still has
// exactly one record that is not a duplicate.
void TestRecords::twoWritersSameNumbers()
{
    FRESH_TARGET(target);
    const int count = 40;
    // With the common prefix both write N-0 to N-39, so each number is passed twice, at nearly the
    // same moment.
    Writer a(target, "A", count, "N"), b(target, "B", count, "N");
    a.start();
    b.start();
    QVERIFY(a.wait(120000));
    QVERIFY(b.wait(120000));
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));

    QString error;
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(db.records({}, &records, &error));
    QCOMPARE(records.size(), 2 * count);
    // Counts the unflagged records of each number. Adding 0 for a duplicate still creates the
    // map's entry, so a number whose records were both flagged shows up with 0 instead of dropping
    // out.
    QMap<QString, int> firsts;
    for (const DriverRecord &r : records)
        firsts[r.identification] += r.duplicate ? 0 : 1;
    QCOMPARE(firsts.size(), count);
    // Two unflagged records would mean that both writers slipped past the check; none would mean
    // that each was flagged because of the other. Both fail here.
    for (auto it = firsts.cbegin(); it != firsts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1: %2 records not flagged")
                                                 .arg(it.key())
                                                 .arg(it.value())));
}

void TestRecords::sqliteFileIsWalWithFullSync()
{
    DatabaseTarget target;
    QString error;
    // No back-end rows here: journal mode and sync level are SQLite's own settings.
    QVERIFY(parseDatabaseArgument(m_dir->filePath("line.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    // The journal mode is a property of the file, seen from any connection.
    RawSqlite raw(target.file);
    QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QString("wal"));
    // Full sync is the connection's own: asked through the program's handle.
    QSqlQuery q(QSqlDatabase::database(QSqlDatabase::connectionNames().filter("nelo-production")
                                           .value(0)));
    // The program's connection is found by a part of its name, so renaming it breaks this lookup.
    // `db` has to be open still, since the connection and its setting go away with it.
    QVERIFY(q.exec("PRAGMA synchronous") && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
}

void TestRecords::upgradesAnOlderSchema()
{
    // A database as the first schema wrote it, with one record.
    const QString file = m_dir->filePath("old.db");
    {
        // Closed at the end of the block, so the upgrade below finds nobody else connected to the
        // file.
        RawSqlite raw(file);
        // The records table of this schema has no columns for the firmware file's version or for
        // whether the identity is known; the upgrade has to supply both. Of its two records one
        // passed with a full identity, and the other failed at "detect" with none. Leave these
        // statements as they are when the schema changes: they stand for files that already exist.
        const QStringList v1 = {
            "CREATE TABLE schema_version (version INTEGER NOT NULL)",
            "INSERT INTO schema_version (version) VALUES (1)",
            "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL, "
            "ended TEXT, host TEXT NOT NULL, program_version TEXT NOT NULL, operator TEXT NOT "
            "NULL, work_order TEXT NOT NULL, profile_file TEXT NOT NULL, profile_sha256 TEXT NOT "
            "NULL, firmware_file TEXT NOT NULL, firmware_sha256 TEXT NOT NULL, firmware_checksum "
            "TEXT NOT NULL, stations TEXT NOT NULL)",
            "CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, record_id TEXT NOT NULL "
            "UNIQUE, run_id INTEGER NOT NULL REFERENCES runs(id), station TEXT NOT NULL, time "
            "TEXT NOT NULL, time_utc TEXT NOT NULL, family TEXT NOT NULL, product_index TEXT NOT "
            "NULL, gtin TEXT NOT NULL, identification TEXT NOT NULL, firmware_version TEXT NOT "
            "NULL, result TEXT NOT NULL, step TEXT NOT NULL, message TEXT NOT NULL, duration_s "
            "DOUBLE PRECISION NOT NULL, duplicate INTEGER NOT NULL DEFAULT 0)",
            "CREATE INDEX records_identification ON records (identification)",
            "INSERT INTO runs VALUES (1, '2026-01-05T07:00:00+01:00', NULL, 'pc', '0.0.9', '', "
            "'', 'configNELO_R1D.ini', '', '', '', '', '[\"/dev/ttyUSB0\"]')",
            "INSERT INTO records (record_id, run_id, station, time, time_utc, family, "
            "product_index, gtin, identification, firmware_version, result, step, message, "
            "duration_s) VALUES ('old-1', 1, '/dev/ttyUSB0', '2026-01-05T07:01:00+01:00', "
            "'2026-01-05T06:01:00.000Z', 'R1C', '134', '4012345000001', '777', '1.4', 'pass', "
            "'', '', 15.9)",
            "INSERT INTO records (record_id, run_id, station, time, time_utc, family, "
            "product_index, gtin, identification, firmware_version, result, step, message, "
            "duration_s) VALUES ('old-2', 1, '/dev/ttyUSB0', '2026-01-05T07:02:00+01:00', "
            "'2026-01-05T06:02:00.000Z', '', '', '', '', '', 'fail', 'detect', 'no driver', 2.0)",
        };
        for (const QString &sql : v1)
            QVERIFY2(raw.exec(sql), qPrintable(sql));
        // The narrower indexes an earlier build made for the yield report.
        QVERIFY(raw.exec("CREATE INDEX records_run ON records (run_id, result)"));
        // An index over an expression, the first 13 characters of the time, which is the date and
        // hour as written. The upgrade has to drop it by name like the other.
        QVERIFY(raw.exec("CREATE INDEX records_tally ON records (station, (substr(time, 1, 13)), "
                         "result, identification)"));
    }

    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(file, &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QCOMPARE(db.schemaVersion(&error), ProductionDatabase::SchemaVersion);
    {
        RawSqlite raw(file);
        QSqlQuery q(raw.db());
        // SQLite names the indexes it makes for UNIQUE columns "sqlite_autoindex...", and those
        // are left out of the list.
        QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name"));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString();
        // records_run and records_tally are gone, records_identification has stayed, and the other
        // four are new.
        QCOMPARE(indexes, QStringList({"records_cells", "records_driver", "records_duplicates",
                                       "records_identification", "records_time"}));
    }

    QVector<DriverRecord> records;
    QVERIFY2(db.records({}, &records, &error), qPrintable(error));
    QCOMPARE(ids(records), QStringList({"old-1", "old-2"}));
    QCOMPARE(records.at(0).identification, QString("777"));
    // The old table does not say whether an identity was known. The upgrade has to work it out:
    // yes for old-1 with its family and numbers, no for old-2, whose fields are empty.
    QVERIFY(records.at(0).identityKnown);
    QVERIFY(!records.at(1).identityKnown);
    // Stays empty. The old record's firmware version "1.4" is the driver's and must not be passed
    // off as that of a firmware file.
    QCOMPARE(records.at(0).firmwareFileVersion, QString());

    // The old records take part in the duplicate lookup, and new ones go in.
    bool passed = false;
    QVERIFY(db.identificationPassed("777", &passed, &error));
    QVERIFY(passed);
    qint64 runId = 0;
    QVERIFY2(db.beginRun(makeRun("WO-2"), &runId, &error), qPrintable(error));
    // The old database used run id 1, so a new run has to get a higher one.
    QVERIFY(runId > 1);
    QVERIFY2(db.addRecord(makeRecord(runId, "A", Morning, true, "778"), &error),
             qPrintable(error));
    db.close();

    // Opening an upgraded database again changes nothing.
    ProductionDatabase again;
    QVERIFY2(again.open(target, &error), qPrintable(error));
    QVERIFY(again.records({}, &records, &error));
    // The two old records and the new one. An upgrade run a second time would have failed or
    // changed the count.
    QCOMPARE(records.size(), 3);
}

void TestRecords::refusesANewerSchema()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("new.db"), &target, &error));
    {
        ProductionDatabase db;
        // The first open creates the tables at the current version; the block then closes the
        // connection before the number is changed.
        QVERIFY2(db.open(target, &error), qPrintable(error));
    }
    {
        RawSqlite raw(target.file);
        // One above the current version, 2. When SchemaVersion is raised, this number and the text
        // expected below have to go up with it.
        QVERIFY(raw.exec("UPDATE schema_version SET version = 3"));
    }
    ProductionDatabase db;
    // Refused rather than opened as it is, since this program cannot know what a later schema
    // expects of its writers.
    QVERIFY(!db.open(target, &error));
    QVERIFY2(error.contains("schema version 3 is newer than this program's 2"),
             qPrintable(error));
}

void TestRecords::failedCommitIsAValueAndLeavesNoRecord()
{
#ifndef Q_OS_UNIX
    QSKIP("a file size limit stands in for a full disk on POSIX systems only");
#else
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("full.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    qint64 runId = 0;
    QVERIFY(db.beginRun(makeRun("WO-1"), &runId, &error));
    // A record stored while there was still room. It has to survive what follows.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning, true, "1"), &error));

    // The disk fills up: no file of this process grows any more.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Only the soft limit is lowered. The hard one keeps its value, so the process may raise the
    // limit again without special rights.
    rlimit full = saved;
    full.rlim_cur = 1;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
    const DriverRecord lost = makeRecord(runId, "B", Morning.addSecs(30), true, "2");
    // Kept in a variable instead of being checked on the spot. A failed QVERIFY returns at once
    // and would leave the limit and the ignored signal in force for all later tests.
    const bool stored = db.addRecord(lost, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!stored);
    // The message begins with the file and what was being done; the rest is the database's own
    // reason and is not compared.
    QVERIFY2(error.startsWith(target.file + ": cannot record the driver: "), qPrintable(error));
    // The handle stays broken: nothing is recorded after a fault.
    QString again;
    // The limit is lifted by now, so this write could succeed. It is refused with the same text as
    // before because the first failure is remembered by the handle.
    QVERIFY(!db.addRecord(makeRecord(runId, "A", Morning.addSecs(60), true, "3"), &again));
    QCOMPARE(again, error);
    db.close();

    ProductionDatabase reopened;
    QVERIFY2(reopened.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(reopened.records({}, &records, &error));
    // A new connection works again and finds the record from before the limit: "2" was not half
    // stored, and "3" was not stored at all.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().identification, QString("1"));
#endif
}

void TestRecords::stoppedServerIsAValueAndLeavesNoRecord()
{
#ifndef Q_OS_UNIX
    QSKIP("the PostgreSQL tests start their server on POSIX systems only");
#else
    DatabaseTarget target;
    QString why;
    // Calls pgServer() itself: FRESH_TARGET needs the "postgres" column, and this test has no data
    // rows.
    if (!pgServer(&why))
        QSKIP(qPrintable(why));
    const QString name = QStringLiteral("records%1").arg(++m_databases);
    QVERIFY2(m_pg->createDatabase(name, &why), qPrintable(why));
    QVERIFY(parseDatabaseArgument(m_pg->url(name), &target, &why));
    QString error;
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    qint64 runId = 0;
    QVERIFY(db.beginRun(makeRun("WO-1"), &runId, &error));
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning, true, "1"), &error));

    QVERIFY(m_pg->stop());
    // Kept for later: the same record, with the same id, is added again once the server is back.
    const DriverRecord lost = makeRecord(runId, "B", Morning.addSecs(30), true, "2");
    QVERIFY(!db.addRecord(lost, &error));
    QVERIFY2(error.startsWith(target.display() + ": cannot record the driver: "),
             qPrintable(error));
    // Refused as well: after the failed commit this handle takes no further record.
    QVERIFY(!db.addRecord(makeRecord(runId, "A", Morning.addSecs(60), true, "3"), &error));

    QVERIFY2(m_pg->start(&why), qPrintable(why));
    ProductionDatabase reopened;
    // The same target is used for the restarted server, so its address has to stay as it was.
    QVERIFY2(reopened.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(reopened.records({}, &records, &error));
    // The list is compared with one made of its own first element, which holds for exactly one
    // record. An empty result would give a list of one empty id and fail.
    QCOMPARE(ids(records), QStringList({records.value(0).recordId}));
    QCOMPARE(records.first().identification, QString("1"));
    // The driver left without a record is taken again under its id, once.
    QVERIFY2(reopened.addRecord(lost, &error), qPrintable(error));
    QVERIFY2(reopened.addRecord(lost, &error), qPrintable(error));
    QVERIFY(reopened.records({}, &records, &error));
    // "1" and `lost`. Of the two calls for `lost`, the second found its id already there and
    // reported success without storing anything.
    QCOMPARE(records.size(), 2);
#endif
}

void TestRecords::passwordFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("pgpassword");
    QTest::addColumn<QByteArray>("pgpassLine"); // a line of the password file
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason"); // the end of the refusal
    QTest::newRow("PGPASSWORD") << QByteArray("line7pw") << QByteArray() << true << "";
    // The fields are host, port, database, user and password; the stars match any server and
    // database.
    QTest::newRow("password file") << QByteArray() << QByteArray("*:*:*:line7:line7pw\n")
                                   << true << "";
    QTest::newRow("wrong PGPASSWORD") << QByteArray("guess42") << QByteArray() << false
                                      << "password authentication failed for user \"line7\"";
    // libpq's words say what is missing; the program's, where it goes.
    QTest::newRow("no password")
        << QByteArray() << QByteArray() << false
        << "no password supplied; give the password in PGPASSWORD or in ~/.pgpass";
}

void TestRecords::passwordFromTheEnvironment()
{
#ifndef Q_OS_UNIX
    QSKIP("the PostgreSQL tests start their server on POSIX systems only");
#else
    QFETCH(QByteArray, pgpassword);
    QFETCH(QByteArray, pgpassLine);
    QFETCH(bool, ok);
    QString why;
    if (!pgServer(&why))
        QSKIP(qPrintable(why));
    // The role and its database are made by the first row that gets here and are used by the later
    // ones.
    if (!m_passwordUser) {
        QVERIFY2(m_pg->addPasswordUser("line7", "line7pw", &why), qPrintable(why));
        QVERIFY2(m_pg->createDatabase("plant", &why, "line7"), qPrintable(why));
        m_passwordUser = true;
    }
    // Written for all rows, though empty for some. Pointing libpq at this file keeps the password
    // file of whoever runs the tests from supplying a password.
    const QString passFile = m_dir->filePath("pgpass");
    QFile file(passFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pgpassLine);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)); // libpq insists
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    // Unset rather than set to nothing: one inherited from the shell would win over the password
    // file and spoil the rows without it.
    if (pgpassword.isEmpty())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", pgpassword);

    DatabaseTarget target;
    QString error;
    // The cluster's URL names its own user, who needs no password here, so the user is swapped for
    // the role that has one.
    QVERIFY(parseDatabaseArgument(
        m_pg->url("plant").replace(PgCluster::user() + "@", "line7@"), &target, &error));
    ProductionDatabase db;
    // The result is kept until the environment has been put right, because a failing check would
    // return and leave the password variables set for later tests.
    const bool opened = db.open(target, &error);
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    QCOMPARE(opened, ok);
    // Starting a run writes to the database, so this also shows that the role may use what it has
    // opened.
    if (ok) {
        qint64 runId = 0;
        QVERIFY2(db.beginRun(makeRun("WO-5"), &runId, &error), qPrintable(error));
    } else {
        QFETCH(QString, reason);
        QVERIFY2(error.startsWith(target.display() + ": cannot open the database: "),
                 qPrintable(error));
        // The end of the message carries the reason. "no password" expects the program's hint
        // there, after libpq's own words.
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        // Neither the right password nor the wrong one may be repeated in a message that ends up
        // on screens and in logs.
        QVERIFY(!error.contains("line7pw") && !error.contains("guess42"));
    }
#endif
}

namespace {

// One value of a query on the server, through a connection of the test's own
// (the cluster's superuser over the socket).
QVariant serverValue(const QString &url, const QString &sql)
{
    // The program's own parser takes the URL apart, so the observer reaches the same server and
    // database as the connection it looks at. A bad URL, a failed open and a query without a row
    // all give an invalid QVariant.
    DatabaseTarget target;
    QString error;
    if (!parseDatabaseArgument(url, &target, &error))
        return QVariant();
    QVariant value;
    {
        // In a block of its own, so that the handle and the query are gone before the connection
        // is removed by name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "observer");
        db.setHostName(target.host);
        // Left alone when the URL names no port, so that the driver's default applies.
        if (target.port > 0)
            db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.databaseName);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase("observer");
    return value;
}

} // namespace

// The URL's parameters are the connection's: the server sees the name (and
// over the socket, sslmode asks for no TLS).
void TestRecords::urlParametersReachTheServer()
{
#ifndef Q_OS_UNIX
    QSKIP("the PostgreSQL tests start their server on POSIX systems only");
#else
    QString why;
    if (!pgServer(&why))
        QSKIP(qPrintable(why));
    // A fixed name will do: the test has no data rows, so it is created once, and it cannot clash
    // with the numbered "records" names.
    QVERIFY2(m_pg->createDatabase("named", &why), qPrintable(why));
    DatabaseTarget target;
    QString error;
    QVERIFY2(parseDatabaseArgument(m_pg->url("named")
                                       + "?application_name=line%207%20%27south%27"
                                         "&target_session_attrs=read-write&connect_timeout=5"
                                         "&sslmode=require",
                                   &target, &error),
             qPrintable(error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    // pg_stat_activity lists live sessions, so `db` must be open while this is asked. The
    // observer's own session does not carry the name, so the count is 1. SQL writes a quote inside
    // a text as two.
    QCOMPARE(serverValue(m_pg->url("named"),
                         "SELECT count(*) FROM pg_stat_activity "
                         "WHERE application_name = 'line 7 ''south''' AND datname = 'named'")
                 .toInt(),
             1);
#endif
}

void TestRecords::tlsRequired_data()
{
    QTest::addColumn<QString>("query"); // CERT stands for the server's certificate
    QTest::addColumn<QString>("refusal"); // empty: the connection is made, with TLS

    // "require" asks for encryption without checking the certificate, so no file is given.
    QTest::newRow("require") << "sslmode=require" << "";
    // "verify-full" also checks who signed the certificate and whether it names the host. The
    // server's own certificate is given as the root to check against.
    QTest::newRow("verify-full against the plant's CA")
        << "sslmode=verify-full&sslrootcert=CERT" << "";
    // The server's pg_hba.conf refuses TCP without TLS.
    QTest::newRow("disable") << "sslmode=disable" << "no encryption";
    // The root file does not exist, so the client has nothing to check the server against and
    // gives up; the message names the file.
    QTest::newRow("verify-full without the CA")
        << "sslmode=verify-full&sslrootcert=%2Fnonexistent%2Froot.crt" << "root.crt";
}

// A plant's server that takes TCP connections only with TLS, as docs/production.md
// sets one up: the URL's sslmode decides, and what opens is encrypted.
void TestRecords::tlsRequired()
{
#ifndef Q_OS_UNIX
    QSKIP("the PostgreSQL tests start their server on POSIX systems only");
#else
    QFETCH(QString, query);
    QFETCH(QString, refusal);
    // This test does not go through pgServer(), so it has to check for the driver itself.
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        QSKIP("Qt's PostgreSQL driver is not installed (libqt5sql5-psql)");
    QString why;
    // The server is kept in m_tlsPg only once it runs and has its database. If a start fails, the
    // pointer stays null, this row skips and the next one tries again.
    if (!m_tlsPg) {
        auto cluster = std::make_unique<PgCluster>();
        // Before start(), which is when the server takes up its settings.
        cluster->setTls(true);
        if (!cluster->start(&why))
            QSKIP(qPrintable("no PostgreSQL server with TLS: " + why));
        QVERIFY2(cluster->createDatabase("plant", &why), qPrintable(why));
        m_tlsPg = std::move(cluster);
    }
    // The path goes into a URL's query, so its slashes are encoded, as the fourth row has them
    // written out. The replacement minds upper and lower case, so "sslrootcert" is left alone and
    // rows without CERT stay unchanged.
    query.replace("CERT", QUrl::toPercentEncoding(m_tlsPg->certificateFile()));
    DatabaseTarget target;
    QString error;
    // tcpUrl() and not url(): the rules on TLS apply to TCP, while the local socket works without
    // it.
    QVERIFY2(parseDatabaseArgument(
                 m_tlsPg->tcpUrl("plant") + "?application_name=tls%20check&" + query, &target,
                 &error),
             qPrintable(error));
    ProductionDatabase db;
    const bool opened = db.open(target, &error);
    // Rows with a refusal end here. Their text is matched anywhere in the message, since libpq
    // words the rest.
    if (!refusal.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(opened, qPrintable(error));
    qint64 runId = 0;
    QVERIFY2(db.beginRun(makeRun("WO-TLS"), &runId, &error), qPrintable(error));
    // Asked over the socket by a session with another name, so the observer's unencrypted
    // connection is not counted. bool_and is null when no session matches, which is not true
    // either, so a lost name fails as well.
    QCOMPARE(serverValue(m_tlsPg->url("plant"),
                         "SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN pg_stat_activity a "
                         "USING (pid) WHERE a.application_name = 'tls check'"),
             QVariant(true));
#endif
}

// A failed QVERIFY in here returns to the test, which then goes on, but the test is already marked
// as failed.
void TestRecords::fillFixture(ProductionDatabase &db)
{
    QString error;
    qint64 first = 0, second = 0;
    QVERIFY(db.beginRun(makeRun("WO-100", {"A", "B"}), &first, &error));
    // The angle brackets in a station's name are there for the report's HTML escaping. Station A
    // appears in both runs, so that filtering by station and by order gives different results.
    QVERIFY(db.beginRun(makeRun("WO-200", {"A", "C <south>"}), &second, &error));
    // Morning is 06:15, so this is 06:00, from which the rows below count their minutes.
    const QDateTime six = Morning.addSecs(-15 * 60); // 06:00 +01:00
    struct Row
    {
        qint64 run;
        const char *station;
        int minutes;
        bool passed;
        const char *id;
        const char *step;
    };
    // In time order: 5 to 20 minutes fall into the hour of 06:00, 70 and 75 into 07:00, and 130 to
    // 150 into 08:00. There are five records for each run. The expected lists, counts and
    // percentages of exportFilters, yieldReport and recordsCommand are worked out from these rows,
    // so a change here means changing them all.
    const Row rows[] = {
        {first, "A", 5, true, "100", ""},
        {first, "A", 10, false, "101", "verify"},
        {first, "B", 20, true, "102", ""},
        {first, "B", 70, false, "", "detect"},
        {first, "A", 75, true, "103", ""},
        {second, "A", 130, true, "104", ""},
        {second, "C <south>", 135, false, "105", "apply"},
        {second, "C <south>", 140, false, "106", "verify"},
        {second, "C <south>", 145, true, "102", ""}, // passed before at B
        {second, "A", 150, false, "107", "verify"},
    };
    for (const Row &row : rows) {
        // The duplicate flag is left to addRecord, which sets it on the second pass of 102.
        QVERIFY2(db.addRecord(makeRecord(row.run, row.station, six.addSecs(row.minutes * 60),
                                         row.passed, row.id, row.step),
                              &error),
                 qPrintable(error));
    }
}

void TestRecords::exportFilters_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QStringList>("identifications");

    // 06:15 plus 45 minutes.
    const QDateTime seven = Morning.addSecs(45 * 60); // 07:00 +01:00
    const QDateTime none;
    // An invalid time and an empty text mean no limit. The empty entry is the driver that failed
    // at "detect", before its number was read.
    QTest::newRow("all") << "" << none << none << ""
                         << QStringList{"100", "101", "102", "", "103", "104", "105", "106",
                                        "102", "107"};
    QTest::newRow("one order") << "WO-100" << none << none << ""
                               << QStringList{"100", "101", "102", "", "103"};
    // The three records before 07:00 drop out, which leaves seven of the ten.
    QTest::newRow("since seven") << "" << seven << none << ""
                                 << QStringList{"", "103", "104", "105", "106", "102", "107"};
    // The same instant written in UTC: records are compared as instants.
    QTest::newRow("since seven, in UTC") << "" << seven.toUTC() << none << ""
                                         << QStringList{"", "103", "104", "105", "106", "102",
                                                        "107"};
    QTest::newRow("order and since") << "WO-100" << seven << none << "" << QStringList{"", "103"};
    // Until leaves out the record at its very instant (07:10).
    QTest::newRow("until") << "" << none << seven.addSecs(10 * 60) << ""
                           << QStringList{"100", "101", "102"};
    // From 07:00 up to but not including 08:15. 104 at 08:10 is in; 105, recorded at exactly
    // 08:15, is out.
    QTest::newRow("since and until") << "" << seven << seven.addSecs(75 * 60) << ""
                                     << QStringList{"", "103", "104"};
    QTest::newRow("one station") << "" << none << none << "C <south>"
                                 << QStringList{"105", "106", "102"};
    // Station A has five records in the two runs, and three of them are of this order.
    QTest::newRow("station and order") << "WO-100" << none << none << "A"
                                       << QStringList{"100", "101", "103"};
    // An unknown order is no error but an empty result; the test then expects no runs either.
    QTest::newRow("no such order") << "WO-999" << none << none << "" << QStringList{};
}

void TestRecords::exportFilters()
{
    QFETCH(QString, order);
    QFETCH(QDateTime, since);
    QFETCH(QDateTime, until);
    QFETCH(QString, station);
    QFETCH(QStringList, identifications);
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        fillFixture(db);
    }
    // Opened for reading, as the export does, on a file that was written and closed before.
    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    const RecordFilter filter{order, since, until, station};
    QStringList got;
    // Collected from the records themselves, to have something to hold eachRun's answer against.
    QSet<qint64> runsUsed;
    QVERIFY2(db.eachRecord(filter,
                           [&](const RecordRow &r) {
                               got.append(r.identification);
                               runsUsed.insert(r.runId);
                               return true;
                           },
                           &error),
             qPrintable(error));
    // Compared as a list, so the order counts too: the records come out by time.
    QCOMPARE(got, identifications);
    // Exactly the runs the records belong to come with them.
    QSet<qint64> runsRead;
    QVERIFY2(db.eachRun(filter,
                        [&](const StoredRun &run) {
                            runsRead.insert(run.id);
                            return true;
                        },
                        &error),
             qPrintable(error));
    // Runs without a selected record must be left out: for the station "C <south>", only the
    // second run may come.
    QCOMPARE(runsRead, runsUsed);
}

void TestRecords::csvAndJson()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    qint64 runId = 0;
    // Quotes and a comma in the work order as well, since it reaches the CSV by way of the run.
    RunInfo run = makeRun("WO-\"7\", night");
    QVERIFY(db.beginRun(run, &runId, &error));
    DriverRecord r = makeRecord(runId, "A", Morning, false, "42", "apply");
    // What each format has trouble with: a comma and quotes for CSV, a line break for both, a tab
    // and a control character for JSON.
    r.message = "refused, \"bus power\"\n\t\x01";
    QVERIFY(db.addRecord(r, &error));

    // The sink is handed pieces of any size and appends them, so a test has to clear the buffer
    // before the next export.
    QByteArray written;
    const RecordExport::Sink sink = [&written](const QByteArray &bytes) {
        written += bytes;
        return true;
    };
    qint64 count = 0;
    QVERIFY2(RecordExport::writeCsv(db, {}, sink, &count, &error), qPrintable(error));
    QCOMPARE(count, 1);
    // The last line is ended too, so counting line breaks counts lines, as recordsCommand does.
    QVERIFY(written.endsWith('\n'));
    const QString csv = QString::fromUtf8(written);
    const int headerEnd = csv.indexOf('\n');
    QCOMPARE(csv.left(headerEnd), RecordColumns::exportHeader().join(','));
    // Spreadsheets read the columns by their place: the order stays.
    QCOMPARE(csv.left(headerEnd),
             QStringLiteral("time,station,family,product_index,gtin,identification,"
                            "firmware_version,firmware_file_version,firmware_checksum,result,"
                            "step,message,duration_s,duplicate,identity_known,operator,"
                            "work_order,run,record_id"));
    const QString expected =
        QStringLiteral("2026-03-02T06:15:00+01:00,A,R3C,129,4012345678901,42,2.7,2.7,0x1a2b3c,"
                       "fail,apply,\"refused, \"\"bus power\"\"\n\t\x01\",9.5,no,yes,M. Rossi,"
                       "\"WO-\"\"7\"\", night\",%1,%2\n")
            .arg(runId)
            .arg(r.recordId);
    // A field with a comma, a quote or a line break is put in quotes, and a quote inside it is
    // doubled, so "bus power" comes with two on either side. The line break, the tab and the
    // control character stand inside the quotes as they are. That is also why the header is cut
    // off at the first line break instead of splitting the text into lines.
    QCOMPARE(csv.mid(headerEnd + 1), expected);

    written.clear();
    QVERIFY2(RecordExport::writeJson(db, {}, sink, &count, &error), qPrintable(error));
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(written, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    const QJsonArray runs = json.value("runs").toArray();
    const QJsonArray records = json.value("records").toArray();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(records.size(), 1);
    QCOMPARE(runs.at(0)["workOrder"].toString(), run.workOrder);
    // finishRun was not called. The key is still there with a null, so that a reader need not tell
    // a missing key from a running run.
    QCOMPARE(runs.at(0)["end"].type(), QJsonValue::Null); // the run has not ended
    QCOMPARE(runs.at(0)["stations"].toArray().size(), 2);
    // One record per line, its keys in the database's order.
    const QList<QByteArray> lines = written.split('\n');
    // The message's line break is written as an escape, so it adds no line and a record can be
    // read line by line.
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.at(5),
             QStringLiteral("{\"id\":\"%1\",\"run\":%2,\"station\":\"A\","
                            "\"time\":\"2026-03-02T06:15:00+01:00\",\"family\":\"R3C\","
                            "\"productIndex\":\"129\",\"gtin\":\"4012345678901\","
                            "\"identification\":\"42\",\"firmwareVersion\":\"2.7\","
                            "\"firmwareFileVersion\":\"2.7\",\"identityKnown\":true,"
                            "\"result\":\"fail\",\"step\":\"apply\",\"message\":"
                            "\"refused, \\\"bus power\\\"\\u000a\\u0009\\u0001\","
                            "\"durationSeconds\":9.5,\"duplicate\":false}")
                 .arg(r.recordId)
                 .arg(runId)
                 .toUtf8());
    // The exact text was compared above; this shows that a JSON parser gets the original message
    // back from the escapes.
    const QJsonObject rec = records.at(0).toObject();
    QCOMPARE(rec["run"].toVariant().toLongLong(), runId);
    QCOMPARE(rec["message"].toString(), r.message);
    QCOMPARE(rec["result"].toString(), QString("fail"));
    QCOMPARE(rec["durationSeconds"].toDouble(), 9.5);
    QCOMPARE(rec["duplicate"].toBool(), false);
    QCOMPARE(rec["identityKnown"].toBool(), true);

    // An empty selection is still a whole document.
    written.clear();
    // The filter's fields are order, since, until and station. No run has this order.
    QVERIFY(RecordExport::writeJson(db, {"WO-none", {}, {}, {}}, sink, &count, &error));
    QCOMPARE(count, 0);
    // The array has to be there and the text has to parse, even with nothing in it.
    QCOMPARE(QJsonDocument::fromJson(written, &parseError).object()["records"].toArray().size(), 0);
    QCOMPARE(parseError.error, QJsonParseError::NoError);

    // A sink that refuses ends the export as a value with no database reason.
    int pieces = 0;
    error.clear();
    // The first piece is taken (1 < 2), the second refused (2 < 2 is false). That pieces ends at 2
    // shows that the export stops at once and does not call the sink again.
    QVERIFY(!RecordExport::writeCsv(db, {}, [&pieces](const QByteArray &) { return ++pieces < 2; },
                                    &count, &error));
    QCOMPARE(pieces, 2);
    // An empty reason lets the caller tell a refusing sink from a failing database. That is why
    // the text was cleared before the call.
    QVERIFY(error.isEmpty());
}

namespace {

// A statement straight to the database, beside the program's connection.
bool rawExec(const DatabaseTarget &target, const QString &sql)
{
    // Another name than RawSqlite's, so both connections can exist side by side.
    const QString name = QStringLiteral("tst_records-exec");
    bool ok = false;
    {
        // As in serverValue, the block sees to it that handle and query are gone before the
        // connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            target.kind == DatabaseTarget::Kind::PostgreSQL ? "QPSQL" : "QSQLITE", name);
        if (target.kind == DatabaseTarget::Kind::PostgreSQL) {
            db.setHostName(target.host);
            db.setPort(target.port);
            db.setUserName(target.user);
            db.setDatabaseName(target.databaseName);
        } else {
            db.setDatabaseName(target.file);
        }
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            // The statement's error goes to the test's log, since the caller gets no more than
            // false.
            if (!ok)
                qWarning() << q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A row of the report's station and time tables.

} // namespace

void TestRecords::tallies_data()
{
    // Not taken from backends(), because each case below has to be paired with each database. The
    // column keeps the name that freshTarget() fetches.
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("station");
    QTest::addColumn<int>("bucket");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // The percentages count drivers, the last three numbers count records. A has the drivers 204,
    // 200, 201 and 202: two of four passed at first (50 %), and with the retest of 200 three did
    // in the end (75 %), from three passed and three failed records. Over both stations that is 2
    // and 3 of 6 drivers.
    const QStringList everyStation = {
        // 200 failed at A and passed later at B: a retest, counted at A.
        // 201 passed twice: one driver. Two records without an identity at
        // B: two drivers. 202 failed twice. 203 was stopped: no driver.
        countRow("A", 4, 1, "50.0 %", "75.0 %", 3, 3, 0),
        countRow("B", 2, 0, "0.0 %", "0.0 %", 1, 2, 1),
        totalRow(6, 1, "33.3 %", "50.0 %", 4, 5, 1),
        "<b>6</b> drivers: first-pass yield <b>33.3 %</b>, final yield <b>50.0 %</b>, 1 retested.",
        "1 drivers stopped by the operator (B: 1)",
    };
    // Each driver counts in the bucket where it was first seen. On the first day these are 204 and
    // 200: one of two passed at once, and both in the end, although 200's pass was recorded a day
    // later. The second day has 201, 202 and the two without a number, so one of four. Its seven
    // record counts and the stopped one still include the pass of 200.
    const struct
    {
        const char *name;
        const char *station;
        RecordExport::Bucket bucket;
        QStringList present;
        QStringList absent;
    } cases[] = {
        // One minute before midnight is the day before (and Sunday the week before).
        {"days", "", RecordExport::Bucket::Day,
         everyStation
             + QStringList{countRow("2026-03-01", 2, 1, "50.0 %", "100.0 %", 1, 1, 0),
                           countRow("2026-03-02", 4, 0, "25.0 %", "25.0 %", 3, 4, 1)},
         {}},
        {"weeks", "", RecordExport::Bucket::Week,
         everyStation
             + QStringList{countRow("2026-W09", 2, 1, "50.0 %", "100.0 %", 1, 1, 0),
                           countRow("2026-W10", 4, 0, "25.0 %", "25.0 %", 3, 4, 1)},
         {"2026-03-01</td>"}},
        {"hours", "", RecordExport::Bucket::Hour,
         everyStation
             + QStringList{countRow("2026-03-01 22:00", 1, 0, "100.0 %", "100.0 %", 1, 0, 0),
                           countRow("2026-03-01 23:00", 1, 1, "0.0 %", "100.0 %", 0, 1, 0),
                           countRow("2026-03-02 00:00", 3, 0, "33.3 %", "33.3 %", 3, 2, 0),
                           countRow("2026-03-02 01:00", 1, 0, "0.0 %", "0.0 %", 0, 2, 1)},
         {}},
        // Only B's records: 200's pass there is its first.
        {"one station", "B", RecordExport::Bucket::Day,
         {countRow("B", 3, 0, "33.3 %", "33.3 %", 1, 2, 1),
          countRow("2026-03-02", 3, 0, "33.3 %", "33.3 %", 1, 2, 1),
          totalRow(3, 0, "33.3 %", "33.3 %", 1, 2, 1)},
         {"<td>A</td>", "2026-03-01</td>"}},
    };
    // The same expected texts for both databases, so a difference between their SQL shows up as a
    // failed row.
    for (const char *backend : {"sqlite", "postgresql"}) {
        for (const auto &c : cases) {
            // The bucket travels as an int, which needs no registered type, and the test turns it
            // back into the enum.
            QTest::addRow("%s: %s", backend, c.name)
                << (QByteArray(backend) == "postgresql") << c.station << int(c.bucket)
                << c.present << c.absent;
        }
    }
}

// The report's counts as both databases make them.
void TestRecords::tallies()
{
    QFETCH(QString, station);
    QFETCH(int, bucket);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    FRESH_TARGET(target);
    QString error;
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        qint64 runId = 0;
        QVERIFY(db.beginRun(makeRun("WO-300"), &runId, &error));
        // A time on a day of March 2026 at the fixtures' offset of one hour, so the buckets follow
        // the clock of the line and not UTC.
        const auto at = [](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::OffsetFromUTC, 3600);
        };
        // In time order. A driver's first record decides its station, its bucket and its
        // first-pass result, so moving a row changes the expected counts.
        const struct
        {
            const char *station;
            QDateTime time;
            bool passed;
            const char *id;
            const char *step;
        } rows[] = {
            {"A", at(1, 22, 0), true, "204", ""},
            {"A", at(1, 23, 59), false, "200", "verify"},
            {"B", at(2, 0, 0), true, "200", ""},
            {"A", at(2, 0, 10), true, "201", ""},
            {"A", at(2, 0, 20), true, "201", ""},
            {"B", at(2, 0, 30), false, "", "detect"},
            {"B", at(2, 0, 40), false, "", "detect"},
            {"A", at(2, 1, 0), false, "202", "apply"},
            {"A", at(2, 1, 5), false, "202", "verify"},
            {"B", at(2, 1, 10), false, "203", "verify"},
        };
        for (const auto &row : rows) {
            QVERIFY2(db.addRecord(makeRecord(runId, row.station, row.time, row.passed, row.id,
                                             row.step),
                                  &error),
                     qPrintable(error));
        }
    }
    // A driver the operator stopped.
    QVERIFY(rawExec(target, "UPDATE records SET result = 'stopped', step = '' "
                            "WHERE identification = '203'"));

    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    RecordFilter filter;
    // Empty for the cases over all stations, which leaves the filter open.
    filter.station = station;
    QString page;
    qint64 records = 0;
    QVERIFY2(RecordExport::yieldReport(db, filter, RecordExport::Bucket(bucket), Morning, &page,
                                       &records, &error),
             qPrintable(error));
    // Ten records in all, four of them at B. The count is of records, so it includes the stopped
    // driver and the repeated pass.
    QCOMPARE(records, station.isEmpty() ? 10 : 4);
    // The page is searched for whole table rows; where they stand is not checked.
    for (const QString &text : present)
        QVERIFY2(page.contains(text), qPrintable(text));
    for (const QString &text : absent)
        QVERIFY2(!page.contains(text), qPrintable(text));
    // The duplicate of 201 is listed where it was recorded.
    QCOMPARE(page.contains("<td>2026-03-02T00:20:00+01:00</td><td>A</td><td>201</td>"),
             station.isEmpty());

    // A database without the indexes the report reads in order (one a
    // reading command does not make) counts the same.
    db.close();
    // Dropped while the program has no connection open, so neither database has a reason to block
    // it.
    for (const char *index : {"records_cells", "records_driver", "records_duplicates"})
        QVERIFY(rawExec(target, QStringLiteral("DROP INDEX %1").arg(index)));
    ProductionDatabase bare;
    QVERIFY2(bare.openForReading(target, &error), qPrintable(error));
    QString again;
    QVERIFY2(RecordExport::yieldReport(bare, filter, RecordExport::Bucket(bucket), Morning,
                                       &again, &records, &error),
             qPrintable(error));
    // The whole page is compared, which works because both calls get the same filter, bucket and
    // time. Without the indexes the order of the rows read must still be the same.
    QCOMPARE(again, page);
}

void TestRecords::yieldReport()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        fillFixture(db);
    }
    ProductionDatabase db;
    QVERIFY2(db.openForReading(target, &error), qPrintable(error));
    // Read separately, so that the charts can be made here from the same counts and then looked
    // for in the page.
    YieldTallies tallies;
    QVERIFY2(db.yieldTallies({}, &tallies, &error), qPrintable(error));
    QString page;
    qint64 records = 0;
    // With Auto the report picks the size of the bucket from the span of the records, here from
    // 06:05 to 08:30.
    QVERIFY2(RecordExport::yieldReport(db, {}, RecordExport::Bucket::Auto, Morning, &page,
                                       &records, &error),
             qPrintable(error));
    QCOMPARE(records, 10);

    // Three hours of records: hourly buckets, a station's name escaped.
    QVERIFY(page.contains("<h2>Yield per hour</h2>"));
    // Of 08:00's records 102 passed again: it counts where it was first seen, at B.
    QVERIFY(page.contains(countRow("2026-03-02 08:00", 4, 0, "25.0 %", "25.0 %", 2, 3, 0)));
    // Three records but two drivers: 102 was first seen at B and counts there. Its pass at this
    // station still appears among the records, as one passed and two failed.
    QVERIFY(page.contains(countRow("C &lt;south&gt;", 2, 0, "0.0 %", "0.0 %", 1, 2, 0)));
    // Five records of the order, three passed and two failed. The share, 3 of 5, is worked out
    // over all its drivers.
    QVERIFY(page.contains("<tr><td>WO-100</td><td class=\"n\">3</td><td class=\"n\">2</td>"
                          "<td class=\"n\">60.0 %</td><td class=\"n\">0</td>"
                          "<td class=\"n\">0</td></tr>"));
    QVERIFY(!page.contains("<south>"));

    // Failures by step as a Pareto chart: the most first (ties by name), the
    // bars' heights in proportion, the cumulative share rising to all.
    const QString chart = RecordExport::failureChart(tallies);
    QVERIFY(page.contains(chart));
    // Takes from each bar its height, the step and the count in the tooltip. The pattern depends
    // on the order of the attributes: class first, height somewhere before the end of the tag.
    const QRegularExpression bar(
        "<rect class=\"bar\" [^>]*height=\"([\\d.]+)\"[^>]*><title>([^:]+): (\\d+)</title>");
    QStringList steps;
    QVector<int> counts;
    QVector<double> heights;
    for (auto it = bar.globalMatch(chart); it.hasNext();) {
        const auto m = it.next();
        heights.append(m.captured(1).toDouble());
        steps.append(m.captured(2));
        counts.append(m.captured(3).toInt());
    }
    // Matches come in the order they are drawn, so this checks the sorting. "verify" stands for
    // 101, 106 and 107, "apply" for 105, and "detect" for the driver without a number.
    QCOMPARE(steps, QStringList({"verify", "apply", "detect"}));
    QCOMPARE(counts, QVector<int>({3, 1, 1}));
    QCOMPARE(heights.at(1), heights.at(2));
    // Three failures against one, so three times the height. The tolerance allows for the rounding
    // of the heights in the SVG text.
    QVERIFY(qAbs(heights.at(0) - 3 * heights.at(1)) < 0.2);
    const QRegularExpression cumulative("<circle class=\"cumulative\"[^>]*><title>([^<]+)</title>");
    QStringList shares;
    for (auto it = cumulative.globalMatch(chart); it.hasNext();)
        shares.append(it.next().captured(1));
    // The running sum over five failures: 3, then 4, then 5 of 5.
    QCOMPARE(shares, QStringList({"60.0 %", "80.0 %", "100.0 %"}));

    // Yield per station side by side, and the trend.
    QVERIFY(page.contains(RecordExport::stationChart(tallies)));
    QVERIFY(page.contains("<title>C &lt;south&gt;: final yield 0.0 %</title>"));
    QVERIFY(page.contains("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"trend\""));

    // The duplicate list stops at its first hundred and says how many there are.
    QVERIFY(page.contains("1 records of an identification number that had passed before."));
    RawSqlite raw(target.file);
    QVERIFY(raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
                     "INSERT INTO records (record_id, run_id, station, time, time_utc, family, "
                     "product_index, gtin, identification, firmware_version, result, step, "
                     "message, duration_s, duplicate) SELECT 'dup-' || i, run_id, station, time, "
                     "time_utc, family, product_index, gtin, identification, firmware_version, "
                     "result, step, message, duration_s, 1 FROM n, records WHERE "
                     "record_id = (SELECT record_id FROM records WHERE duplicate = 1)"));
    // The same reader is used again and has to see the rows that the other connection has added in
    // the meantime.
    QVERIFY(RecordExport::yieldReport(db, {}, RecordExport::Bucket::Auto, Morning, &page, &records,
                                      &error));
    // The fixture's one duplicate and the 150 copies made of it.
    QVERIFY(page.contains("151 records of an identification number that had passed before; the "
                          "first 100 are listed."));
    // Only the part up to the end of that table is searched, so rows of other tables do not count.
    const int list = page.indexOf("<table id=\"duplicates\">");
    QCOMPARE(page.mid(list, page.indexOf("</table>", list) - list).count("<tr><td>"), 100);
}

void TestRecords::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: refused
    QTest::addColumn<bool>("dateOnly");

    const QDate day(2026, 3, 2);
    // A bare date means the start of that day in local time, which initTestCase has fixed; the
    // flag lets --until take the whole day.
    QTest::newRow("date") << "2026-03-02" << day.startOfDay() << true;
    // Without an offset the time is local.
    QTest::newRow("local time") << "2026-03-02T06:00" << QDateTime(day, QTime(6, 0)) << false;
    // The fraction .25 is 250 milliseconds, not 25.
    QTest::newRow("seconds, fraction, UTC")
        << "2026-03-02T06:00:30.25Z" << QDateTime(day, QTime(6, 0, 30, 250), Qt::UTC) << false;
    QTest::newRow("offset") << "2026-03-02T06:00+02:00"
                            << QDateTime(day, QTime(6, 0), Qt::OffsetFromUTC, 7200) << false;
    // Minus 5 hours 30 minutes is -(5 * 3600 + 30 * 60) = -19800 seconds.
    QTest::newRow("negative offset, no colon")
        << "2026-03-02T06:00:00-0530" << QDateTime(day, QTime(6, 0), Qt::OffsetFromUTC, -19800)
        << false;
    // Among them: a day that does not exist, hours, minutes and offsets out of range, text or a
    // line break after a valid time, a leading blank, a missing zero or missing minutes. The
    // invalid QDateTime in the second column says that the text is to be refused.
    for (const char *bad :
         {"2026-03-02T25:00", "2026-03-02junk", "2026-03-02T06:00junk", "2026-02-30",
          "2026-03-02T06", "2026-03-02T06:00\n", " 2026-03-02", "2026-03-02T06:60",
          "2026-03-02T06:00+15:00", "2026-03-02T06:00+01:99", "2026-3-2", "yesterday", "",
          "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6-03-02"}) // Arabic-Indic digits
        QTest::addRow("refused: %s", bad) << QString::fromUtf8(bad) << QDateTime() << false;
}

void TestRecords::parseTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(bool, dateOnly);
    QDateTime time;
    // Starts as the opposite of what is expected, so the comparison fails if parseTime leaves it
    // unset.
    bool wasDate = !dateOnly;
    QCOMPARE(RecordExport::parseTime(text, &time, &wasDate), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(time, expected);
        // Equal instants can have different offsets, so the offset is compared by itself.
        QCOMPARE(time.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(wasDate, dateOnly);
    }
}

// A read command changes nothing: a database without the production tables
// is refused as it is found.
void TestRecords::readingWritesNothing()
{
    QFETCH(bool, postgres);
    FRESH_TARGET(target);
    // FRESH_TARGET only names the SQLite file. Opening it for writing creates it with no bytes,
    // which is a database without tables to SQLite. The PostgreSQL one exists already and is
    // empty.
    if (!postgres) {
        QFile empty(target.file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    CliRig rig;
    const QString db = postgres ? target.display() : target.file;
    // One run for each kind of output: CSV by default, JSON, and the report into a file.
    for (const QStringList &output :
         {QStringList{}, QStringList{"--json"}, QStringList{"--html", m_dir->filePath("y.html")}}) {
        const CliRig::Run r = rig.run(QStringList{"records", "--db", db} + output);
        // The same status as for a database that is missing, in recordsCommand.
        QCOMPARE(r.code, 8);
        QVERIFY2(r.err.contains("no production records"), qPrintable(r.err));
    }
    // The database is refused before the output file is begun, so no empty report is left behind.
    QVERIFY(!QFile::exists(m_dir->filePath("y.html")));
    ProductionDatabase reader;
    QString error;
    QVERIFY(!reader.openForReading(target, &error));
    if (postgres) {
        // A connection of the test's own counts the tables, and its block ends before the
        // connection is removed.
        const QString name = "tst_records-look";
        {
            QSqlDatabase look = QSqlDatabase::addDatabase("QPSQL", name);
            look.setHostName(target.host);
            look.setPort(target.port);
            look.setUserName(target.user);
            look.setDatabaseName(target.databaseName);
            QVERIFY(look.open());
            QSqlQuery q(look);
            QVERIFY(q.exec("SELECT COUNT(*) FROM information_schema.tables "
                           "WHERE table_schema = current_schema()")
                    && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        // Still no byte in the file. A single table, or a change to the journal mode, would have
        // written SQLite's header.
        QCOMPARE(QFileInfo(target.file).size(), 0);
    }
}

// `nelo-cli records` in-process, run in the fixture's folder as an
// operator would.
void TestRecords::recordsCommand()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        fillFixture(db);
    }
    // The working folder for the commands, the test's own again at the end.
    struct InFolder
    {
        // Initialised before the constructor's body runs, so it holds the folder from before the
        // change.
        const QString was = QDir::currentPath();
        explicit InFolder(const QString &folder) { QDir::setCurrent(folder); }
        // Also runs when a check fails and returns early, and before the temporary folder is
        // deleted.
        ~InFolder() { QDir::setCurrent(was); }
    } inFolder(m_dir->path());
    CliRig rig;
    // Runs the command in this process and returns its exit status; the output is handed over only
    // when asked for.
    const auto cli = [&rig](const QStringList &args, QByteArray *out = nullptr) {
        const CliRig::Run r = rig.run(QStringList{"records"} + args);
        if (out)
            *out = r.out.toUtf8();
        return r.code;
    };
    QByteArray out;
    QCOMPARE(cli({"--db", "fixture.db", "--order", "WO-200", "--json"}, &out), 0);
    QCOMPARE(QJsonDocument::fromJson(out).object()["records"].toArray().size(), 5);
    // The offset is written out, so the result does not hang on the time zone of the run. The five
    // records from 08:10 on are all of the second run.
    QCOMPARE(cli({"--db", "fixture.db", "--since", "2026-03-02T08:00:00+01:00"}, &out), 0);
    QCOMPARE(out.count('\n'), 1 + 5); // header and five records, CSV on stdout
    // A date as --until takes its whole day; a time leaves its instant out.
    QCOMPARE(cli({"--db", "fixture.db", "--until", "2026-03-02", "--csv", "-"}, &out), 0);
    // A date taken as midnight would leave out all ten records, since they were made on that day.
    QCOMPARE(out.count('\n'), 1 + 10);
    QCOMPARE(cli({"--db", "fixture.db", "--since", "2026-03-02T08:00+01:00", "--until",
                  "2026-03-02T08:20+01:00", "--station", "C <south>"},
                 &out),
             0);
    // The station has records at 08:15, 08:20 and 08:25. The first is in, and the second falls on
    // the excluded instant.
    QCOMPARE(out.count('\n'), 1 + 1);
    // The bucket is asked for here; the later report without it chooses hours by itself.
    QCOMPARE(cli({"--db", "fixture.db", "--html", "yield.html", "--bucket", "day"}), 0);
    QFile html(m_dir->filePath("yield.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QByteArray page = html.readAll();
    QVERIFY(page.contains("<svg"));
    QVERIFY(page.contains("<h2>Yield per day</h2>"));
    QCOMPARE(cli({"--db", "fixture.db", "--html", "-"}, &out), 0);
    QVERIFY(out.contains("<h2>Yield per hour</h2>"));

    // Nothing selected: an empty export, and a word on stderr.
    const CliRig::Run none = rig.run({"records", "--db", "fixture.db", "--order", "NOPE"});
    QCOMPARE(none.code, 0);
    // The header line and nothing more, so a script that reads the CSV still finds its columns.
    QCOMPARE(none.out.count('\n'), 1);
    QVERIFY2(none.err.contains("no record matched"), qPrintable(none.err));

    // Refusals: a password in the URL, bad times (named), two outputs, a
    // bucket without the report or of no known size, no database.
    QCOMPARE(cli({"--db", "postgresql://ops:pw@db/line"}), 2);
    // These are wrong arguments, refused with 2. --bucket stands alone in one of them because it
    // means nothing without --html, and another asks for a range that ends before it begins.
    for (const QStringList &bad :
         {QStringList{"--since", "yesterday"}, QStringList{"--since", "2026-03-02T25:00"},
          QStringList{"--since", "2026-03-02junk"}, QStringList{"--until", "2026-03-02junk"},
          QStringList{"--since", "2026-03-03", "--until", "2026-03-02T12:00"},
          QStringList{"--bucket", "week"},
          QStringList{"--html", "y.html", "--bucket", "fortnight"}}) {
        const CliRig::Run r = rig.run(QStringList{"records", "--db", "fixture.db"} + bad);
        QCOMPARE(r.code, 2);
        // For a single bad --since the message has to repeat the text that was given. The other
        // rows pass this check whatever the message says; the pair with two times is left out by
        // its size.
        QVERIFY2(bad.at(0) != "--since" || bad.size() > 2 || r.err.contains(bad.at(1)),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
    QCOMPARE(cli({"--db", "fixture.db", "--json", "--csv", "x.csv"}), 2);
    QCOMPARE(cli({"--db", "missing.db"}), 8);
    // SQLite creates a missing file when it opens it for writing, so a mistyped name could leave
    // an empty database behind.
    QVERIFY(!QFile::exists(m_dir->filePath("missing.db")));
    QCOMPARE(cli({"--db", "fixture.db", "--html", "no/such/folder/yield.html"}), 8);
#ifdef Q_OS_UNIX
    // A FIFO is no file to export into: refused before anything is read, and
    // left as it is.
    const QByteArray fifo = QFile::encodeName(m_dir->filePath("fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Nobody reads from this FIFO, so a command that opened it for writing would hang the test.
    const CliRig::Run intoFifo = rig.run({"records", "--db", "fixture.db", "--csv", "fifo"});
    QCOMPARE(intoFifo.code, 8);
    QVERIFY2(intoFifo.err.contains("fifo"), qPrintable(intoFifo.err));
    // Not a plain file now, and still there: the export neither replaced the FIFO nor removed it.
    QVERIFY(!QFileInfo(m_dir->filePath("fifo")).isFile());
    QVERIFY(QFileInfo(m_dir->filePath("fifo")).exists());
#endif
}

void TestRecords::exportIntoAPipeThatCloses_data()
{
    QTest::addColumn<bool>("ignorePipeSignal");
    QTest::addColumn<QString>("output");
    // As the shell reports it: 128 plus the signal's number for a process ended by a signal,
    // otherwise the program's own exit status.
    QTest::addColumn<int>("status");
    // As `records --csv - | head` ends in a shell: by the pipe signal, or,
    // where the signal is ignored, with the write failure as a file error.
    QTest::newRow("csv, the pipe's signal") << false << "--csv -" << 128 + SIGPIPE;
    QTest::newRow("csv, signal ignored") << true << "--csv -" << 8;
    QTest::newRow("json, signal ignored") << true << "--json" << 8;
}

void TestRecords::exportIntoAPipeThatCloses()
{
#ifndef Q_OS_UNIX
    QSKIP("runs the export in a POSIX shell's pipe");
#else
    QFETCH(bool, ignorePipeSignal);
    QFETCH(QString, output);
    QFETCH(int, status);
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("big.db"), &target, &error));
    {
        // Opened to create the tables and a run that the inserted records can refer to; they go in
        // by one SQL statement instead of 20000 calls.
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        qint64 runId = 0;
        QVERIFY(db.beginRun(makeRun("WO-1"), &runId, &error));
        RawSqlite raw(target.file);
        // Far more than a pipe holds: the export is still writing when the reader goes.
        QVERIFY(raw.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO records (record_id, run_id, station, time, time_utc, family, "
            "product_index, gtin, identification, firmware_version, result, step, message, "
            "duration_s) SELECT 'r' || i, %1, 'A', '2026-03-02T06:00:00+01:00', "
            "'2026-03-02T05:00:00.000Z', 'R3C', '129', '4012345678901', i, '2.7', 'pass', '', "
            "'a message to fill the pipe', 9.5 FROM n").arg(runId)));
    }
    // The real program is run and not CliRig: the signal would end the test's own process, and a
    // closing pipe needs two of them.
    QProcess shell;
    shell.setProgram("bash");
    // After the script come its arguments: $0 is the program, $1 the database and $2 the file for
    // the messages, so that paths need no quoting inside the script. head leaves after 1000 bytes
    // and so closes the pipe. A signal ignored by trap stays ignored in the programs the shell
    // starts. PIPESTATUS, which gives the status of the export instead of head's, is bash's own.
    shell.setArguments(
        {"-c",
         QStringLiteral("%1 \"$0\" records --db \"$1\" %2 2>\"$2\" | head -c 1000 >/dev/null; "
                        "echo ${PIPESTATUS[0]}")
             .arg(ignorePipeSignal ? "trap '' PIPE;" : "", output),
         QStringLiteral(NELO_CLI_PATH), target.file, m_dir->filePath("err.txt")});
    shell.start();
    // Up to a minute; an export that kept on after the pipe had closed would run into this limit.
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardOutput().trimmed().toInt(), status);
    QFile err(m_dir->filePath("err.txt"));
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QByteArray message = err.readAll();
    // A process ended by the signal has no chance to print anything, so the message is expected
    // only where the signal was ignored.
    if (status == 8)
        QVERIFY2(message.contains("cannot write to stdout"), message.constData());
#endif
}

void TestRecords::recordsOutputNotARegularFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("kind"); // fifo, or device (/dev/null itself)

    QTest::newRow("--csv, FIFO") << "--csv" << "fifo";
    QTest::newRow("--html, FIFO") << "--html" << "fifo";
    QTest::newRow("--csv, device") << "--csv" << "device";
    QTest::newRow("--html, device") << "--html" << "device";
}

// The export is written beside its target and renamed over it: a FIFO or a
// device would be replaced by a plain file. Refused before the database is
// opened, and the target stays what it was.
void TestRecords::recordsOutputNotARegularFile()
{
    QFETCH(QString, option);
    QFETCH(QString, kind);
    const QString database = m_dir->filePath("fixture.db");
    {
        // The database is a good one, so the output is the only thing the command can object to.
        DatabaseTarget target;
        QString error;
        QVERIFY(parseDatabaseArgument(database, &target, &error));
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        fillFixture(db);
    }
    // The device row uses /dev/null itself, which is present on any POSIX system; a FIFO has to be
    // made in the test's folder.
    QString out = QStringLiteral("/dev/null");
    if (kind == "fifo") {
        out = m_dir->filePath("export");
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    }
    CliRig rig;
    const CliRig::Run r = rig.run({"records", "--db", database, option, out});
    QCOMPARE(r.code, 8);
    // The whole of stderr, so a second message after the refusal would fail too.
    QCOMPARE(r.err, "nelo-cli records: " + out + ": not a regular file\n");
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &status), 0);
    const auto type = status.st_mode & S_IFMT;
    // The mask leaves just the file type. A rename over the target would have turned it into a
    // regular file.
    QCOMPARE(type, kind == "fifo" ? S_IFIFO : S_IFCHR);
}

// No window is opened here, so the tests get a main without a GUI application and run without a
// display.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
