// The production records database: schema, run rows and driver records in
// SQLite (in-process) and in a PostgreSQL server the suite starts itself,
// the duplicate lookup, failures as values, the export and the yield report.

#include "production/recorddatabase.h"
#include "production/recordexport.h"
#ifdef Q_OS_UNIX
#include "support/clirig.h"
#include "support/pgcluster.h"
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

const QDateTime Morning(QDate(2026, 3, 2), QTime(6, 15, 0), Qt::OffsetFromUTC, 3600);

RunInfo makeRun(const QString &order, const QStringList &stations = {"A", "B"})
{
    RunInfo run;
    run.start = Morning;
    run.host = "line-pc-3";
    run.programVersion = "0.1.0";
    run.operatorName = "M. Rossi";
    run.workOrder = order;
    run.profileFile = "configNELO_R3C.ini";
    run.profileSha256 = QString(64, 'a');
    run.firmwareFile = "app.hex";
    run.firmwareSha256 = QString(64, 'b');
    run.firmwareChecksum = "0x1a2b3c";
    run.stations = stations;
    return run;
}

DriverRecord makeRecord(qint64 runId, const QString &station, const QDateTime &time, bool passed,
                        const QString &identification, const QString &step = QString())
{
    DriverRecord r;
    r.recordId = ProductionDatabase::newRecordId();
    r.runId = runId;
    r.station = station;
    r.time = time;
    r.family = "R3C";
    r.productIndex = "129";
    r.gtin = "4012345678901";
    r.identification = identification;
    r.firmwareVersion = "2.7";
    r.firmwareFileVersion = "2.7";
    r.identityKnown = !identification.isEmpty();
    r.passed = passed;
    r.step = step;
    r.message = passed ? QString() : QStringLiteral("the driver did not keep the setting");
    r.seconds = 9.5;
    return r;
}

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
    explicit RawSqlite(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name());
        db.setDatabaseName(file);
        db.open();
    }
    ~RawSqlite() { QSqlDatabase::removeDatabase(name()); }
    QSqlDatabase db() const { return QSqlDatabase::database(name()); }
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

    void parseArgument_data();
    void parseArgument();
    void openRefusesWhatIsNoDatabase_data();
    void openRefusesWhatIsNoDatabase();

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
    void yieldReport();
    void recordsCommand();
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

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_databases = 0;
#ifdef Q_OS_UNIX
    std::unique_ptr<PgCluster> m_pg;
    QString m_pgWhy;
    bool m_passwordUser = false;
    std::unique_ptr<PgCluster> m_tlsPg;
#endif
    // The running test server, started on first use; false (with the reason
    // in *why) when there is none to be had.
    bool pgServer(QString *why);
};

void TestRecords::initTestCase()
{
    QVERIFY(QSqlDatabase::isDriverAvailable("QSQLITE"));
}

void TestRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecords::cleanupTestCase()
{
#ifdef Q_OS_UNIX
    m_pg.reset();
    m_tlsPg.reset();
#endif
}

void TestRecords::backends()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgresql") << true;
}

bool TestRecords::freshTarget(DatabaseTarget *target, QString *why)
{
    QFETCH(bool, postgres);
    QString error;
    if (!postgres) {
        return parseDatabaseArgument(m_dir->filePath("production.db"), target, &error);
    }
#ifdef Q_OS_UNIX
    if (!pgServer(why))
        return false;
    const QString name = QStringLiteral("records%1").arg(++m_databases);
    if (!m_pg->createDatabase(name, why))
        return false;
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

bool TestRecords::pgServer(QString *why)
{
#ifdef Q_OS_UNIX
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        *why = "Qt's PostgreSQL driver is not installed (libqt5sql5-psql)";
        return false;
    }
    if (!m_pg && m_pgWhy.isEmpty()) {
        m_pg = std::make_unique<PgCluster>();
        if (!m_pg->start(&m_pgWhy))
            m_pg.reset();
    }
    if (!m_pg) {
        *why = "no PostgreSQL server: " + m_pgWhy;
        return false;
    }
    return m_pg->running() || m_pg->start(why);
#else
    *why = "the PostgreSQL tests start their server on POSIX systems only";
    return false;
#endif
}

#define FRESH_TARGET(target)                                                                     \
    DatabaseTarget target;                                                                       \
    do {                                                                                         \
        QString why;                                                                             \
        if (!freshTarget(&target, &why))                                                         \
            QSKIP(qPrintable(why));                                                              \
    } while (false)

void TestRecords::parseArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options"); // what libpq is given

    QTest::newRow("default file") << "" << true << false << "production.db" << "" << "" << -1 << "";
    QTest::newRow("other file") << "line2/records.db" << true << false << "line2/records.db" << ""
                                << "" << -1 << "";
    QTest::newRow("server") << "postgresql://ops@db.plant:5433/line" << true << true << ""
                            << "ops" << "db.plant" << 5433 << "line" << "connect_timeout=10";
    QTest::newRow("default port") << "postgres://ops@db.plant/line" << true << true << "" << "ops"
                                  << "db.plant" << -1 << "line" << "connect_timeout=10";
    QTest::newRow("socket folder") << "postgresql://ops@%2Fvar%2Frun%2Fpostgresql/line" << true
                                   << true << "" << "ops" << "/var/run/postgresql" << -1 << "line"
                                   << "connect_timeout=10";
    // What messages show must read back as the same server.
    QTest::newRow("slash in the host") << "postgresql://ops@db%2Fplant/line" << true << true << ""
                                       << "ops" << "db/plant" << -1 << "line"
                                       << "connect_timeout=10";
    QTest::newRow("TLS and a name")
        << "postgresql://ops@db.plant/line?sslmode=verify-full"
           "&sslrootcert=%2Fetc%2Fnelo%2Fplant%20ca.crt&application_name=line%202"
        << true << true << "" << "ops" << "db.plant" << -1 << "line"
        << "connect_timeout=10;sslmode='verify-full';sslrootcert='/etc/nelo/plant ca.crt';"
           "application_name='line 2'";
    QTest::newRow("own time-out, quotes kept apart")
        << "postgresql://ops@db.plant/line?connect_timeout=3&application_name=O'Neil%5C"
        << true << true << "" << "ops" << "db.plant" << -1 << "line"
        << "connect_timeout='3';application_name='O\\'Neil\\\\'";
    QTest::newRow("password parameter") << "postgresql://ops@db.plant/line?password=s3cret"
                                        << false;
    QTest::newRow("password parameter, other case")
        << "postgresql://ops@db.plant/line?sslmode=require&PASSWORD=s3cret" << false;
    // Qt's driver makes every ';' a space: this would give libpq a password.
    QTest::newRow("';' in a value")
        << "postgresql://ops@db.plant/line?application_name=a%3Bpassword%3Ds3cret" << false;
    QTest::newRow("server setting") << "postgresql://ops@db.plant/line?options=-cs3cret" << false;
    QTest::newRow("host as a parameter") << "postgresql://ops@db.plant/line?host=s3cret" << false;
    QTest::newRow("unknown sslmode") << "postgresql://ops@db.plant/line?sslmode=s3cret" << false;
    QTest::newRow("time-out not a number")
        << "postgresql://ops@db.plant/line?connect_timeout=s3cret" << false;
    QTest::newRow("parameter twice")
        << "postgresql://ops@db.plant/line?sslmode=require&sslmode=disable" << false;
    QTest::newRow("parameter without a value") << "postgresql://ops@db.plant/line?sslmode"
                                               << false;
    QTest::newRow("password") << "postgresql://ops:s3cret@db.plant/line" << false;
    QTest::newRow("no user") << "postgresql://db.plant/line" << false;
    QTest::newRow("no database") << "postgresql://ops@db.plant/" << false;
    QTest::newRow("bad port") << "postgresql://ops@db.plant:99999/line" << false;
    QTest::newRow("other scheme") << "mysql://ops@db.plant/line" << false;
}

void TestRecords::parseArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, ok);
    DatabaseTarget target;
    QString error;
    QCOMPARE(parseDatabaseArgument(argument, &target, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains("s3cret"), qPrintable(error)); // never echoed
        return;
    }
    QFETCH(bool, postgres);
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QCOMPARE(target.kind == DatabaseTarget::Kind::PostgreSQL, postgres);
    QCOMPARE(target.file, file);
    QCOMPARE(target.user, user);
    QCOMPARE(target.host, host);
    QCOMPARE(target.port, port);
    QCOMPARE(target.databaseName, database);
    if (postgres) {
        QFETCH(QString, options);
        QCOMPARE(connectOptions(target), options);
        // What messages show reads back as the same target.
        DatabaseTarget again;
        QVERIFY(parseDatabaseArgument(target.display(), &again, &error));
        QCOMPARE(again.host, host);
        QCOMPARE(again.parameters, target.parameters);
    }
}

void TestRecords::openRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("in a missing folder") << "missing/production.db";
    QTest::newRow("not SQLite") << "notes.txt";
}

void TestRecords::openRefusesWhatIsNoDatabase()
{
    QFETCH(QString, file);
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    QFile notes(m_dir->filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray("time,station,family\n").repeated(200));
    notes.close();

    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath(file), &target, &error));
    ProductionDatabase db;
    QVERIFY(!db.open(target, &error));
    QVERIFY2(error.startsWith(m_dir->filePath(file) + ": "), qPrintable(error));
    QVERIFY(!db.isOpen());
}

void TestRecords::roundTrip()
{
    FRESH_TARGET(target);
    QString error;
    qint64 runId = 0;
    RunInfo run = makeRun("WO-4711", {"left, near the door", "B"});
    DriverRecord passed = makeRecord(0, "left, near the door", Morning.addSecs(60), true, "1001");
    DriverRecord failed = makeRecord(0, "B", Morning.addSecs(75), false, "", "identity");
    failed.message = "no answer to \"read bank 0\"\nafter 3 tries";
    failed.gtin.clear();
    failed.firmwareVersion.clear();
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        QCOMPARE(db.schemaVersion(&error), ProductionDatabase::SchemaVersion);
        QVERIFY2(db.beginRun(run, &runId, &error), qPrintable(error));
        passed.runId = failed.runId = runId;
        QVERIFY2(db.addRecord(passed, &error), qPrintable(error));
        QVERIFY2(db.addRecord(failed, &error), qPrintable(error));
        // A commit tried again with the same id stores nothing new.
        QVERIFY2(db.addRecord(passed, &error), qPrintable(error));
        QVERIFY2(db.finishRun(runId, Morning.addSecs(3600), &error), qPrintable(error));
    }

    // Read back through a new connection, as the export does.
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY2(db.records({}, &records, &error), qPrintable(error));
    QCOMPARE(records.size(), 2);
    const QVector<DriverRecord> expected = {passed, failed};
    for (int i = 0; i < 2; ++i) {
        const DriverRecord &got = records.at(i), &want = expected.at(i);
        QCOMPARE(got.recordId, want.recordId);
        QCOMPARE(got.runId, runId);
        QCOMPARE(got.station, want.station);
        QCOMPARE(got.time, want.time);
        QCOMPARE(got.time.offsetFromUtc(), 3600); // the offset the line's clock had
        QCOMPARE(got.family, want.family);
        QCOMPARE(got.productIndex, want.productIndex);
        QCOMPARE(got.gtin, want.gtin);
        QCOMPARE(got.identification, want.identification);
        QCOMPARE(got.firmwareVersion, want.firmwareVersion);
        QCOMPARE(got.firmwareFileVersion, want.firmwareFileVersion);
        QCOMPARE(got.identityKnown, want.identityKnown);
        QCOMPARE(got.passed, want.passed);
        QCOMPARE(got.step, want.step);
        QCOMPARE(got.message, want.message);
        QCOMPARE(got.seconds, want.seconds);
        QCOMPARE(got.duplicate, false);
    }
    QVector<StoredRun> runs;
    QVERIFY2(db.runs({runId}, &runs, &error), qPrintable(error));
    QCOMPARE(runs.size(), 1);
    const RunInfo &got = runs.first().info;
    QCOMPARE(got.start, run.start);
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

    bool passed = true;
    QVERIFY(db.identificationPassed("5005", &passed, &error));
    QVERIFY(!passed);
    // A failed driver's number is no reason to flag the next one.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning, false, "5005", "verify"), &error));
    QVERIFY(db.identificationPassed("5005", &passed, &error));
    QVERIFY(!passed);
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
    flaggedFail.duplicate = true;
    QVERIFY(db.addRecord(flaggedFail, &error));
    // Drivers whose number could not be read are never duplicates.
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning.addSecs(80), true, ""), &error));
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning.addSecs(90), true, ""), &error));

    QVector<DriverRecord> records;
    QVERIFY(db.records({}, &records, &error));
    QVector<bool> flags;
    for (const DriverRecord &r : records)
        flags.append(r.duplicate);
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
    QString error;
    qint64 runId = 0;
    QStringList written;

protected:
    void run() override
    {
        ProductionDatabase db;
        if (!db.open(m_target, &error) || !db.beginRun(makeRun("WO-9", {m_station}), &runId,
                                                       &error))
            return;
        for (int i = 0; i < m_count; ++i) {
            const QString number = QStringLiteral("%1-%2").arg(m_prefix).arg(i);
            bool seen = false;
            if (!db.identificationPassed(number, &seen, &error))
                return;
            DriverRecord r = makeRecord(runId, m_station, Morning.addSecs(i), true, number);
            r.duplicate = seen;
            if (!db.addRecord(r, &error))
                return;
            written.append(r.recordId);
        }
        db.finishRun(runId, Morning.addSecs(m_count), &error);
    }

private:
    DatabaseTarget m_target;
    QString m_station;
    int m_count;
    QString m_prefix;
};

} // namespace

void TestRecords::twoWritersAtOnce()
{
    FRESH_TARGET(target);
    // Both open a database without a schema at the same moment too.
    const int count = 60;
    Writer a(target, "A", count), b(target, "B", count);
    a.start();
    b.start();
    QVERIFY(a.wait(120000));
    QVERIFY(b.wait(120000));
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QCOMPARE(a.written.size(), count);
    QCOMPARE(b.written.size(), count);
    QVERIFY(a.runId != b.runId);

    QString error;
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(db.records({}, &records, &error));
    QStringList stored = ids(records);
    QStringList all = a.written + b.written;
    stored.sort();
    all.sort();
    QCOMPARE(stored, all);
    for (const DriverRecord &r : records) {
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
    QMap<QString, int> firsts;
    for (const DriverRecord &r : records)
        firsts[r.identification] += r.duplicate ? 0 : 1;
    QCOMPARE(firsts.size(), count);
    for (auto it = firsts.cbegin(); it != firsts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1: %2 records not flagged")
                                                 .arg(it.key())
                                                 .arg(it.value())));
}

void TestRecords::sqliteFileIsWalWithFullSync()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("line.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    // The journal mode is a property of the file, seen from any connection.
    RawSqlite raw(target.file);
    QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QString("wal"));
    // Full sync is the connection's own: asked through the program's handle.
    QSqlQuery q(QSqlDatabase::database(QSqlDatabase::connectionNames().filter("nelo-production")
                                           .value(0)));
    QVERIFY(q.exec("PRAGMA synchronous") && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
}

void TestRecords::upgradesAnOlderSchema()
{
    // A database as the first schema wrote it, with one record.
    const QString file = m_dir->filePath("old.db");
    {
        RawSqlite raw(file);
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
    }

    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(file, &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    QCOMPARE(db.schemaVersion(&error), ProductionDatabase::SchemaVersion);

    QVector<DriverRecord> records;
    QVERIFY2(db.records({}, &records, &error), qPrintable(error));
    QCOMPARE(ids(records), QStringList({"old-1", "old-2"}));
    QCOMPARE(records.at(0).identification, QString("777"));
    QVERIFY(records.at(0).identityKnown);
    QVERIFY(!records.at(1).identityKnown);
    QCOMPARE(records.at(0).firmwareFileVersion, QString());

    // The old records take part in the duplicate lookup, and new ones go in.
    bool passed = false;
    QVERIFY(db.identificationPassed("777", &passed, &error));
    QVERIFY(passed);
    qint64 runId = 0;
    QVERIFY2(db.beginRun(makeRun("WO-2"), &runId, &error), qPrintable(error));
    QVERIFY(runId > 1);
    QVERIFY2(db.addRecord(makeRecord(runId, "A", Morning, true, "778"), &error),
             qPrintable(error));
    db.close();

    // Opening an upgraded database again changes nothing.
    ProductionDatabase again;
    QVERIFY2(again.open(target, &error), qPrintable(error));
    QVERIFY(again.records({}, &records, &error));
    QCOMPARE(records.size(), 3);
}

void TestRecords::refusesANewerSchema()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("new.db"), &target, &error));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
    }
    {
        RawSqlite raw(target.file);
        QVERIFY(raw.exec("UPDATE schema_version SET version = 3"));
    }
    ProductionDatabase db;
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
    QVERIFY(db.addRecord(makeRecord(runId, "A", Morning, true, "1"), &error));

    // The disk fills up: no file of this process grows any more.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit full = saved;
    full.rlim_cur = 1;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
    const DriverRecord lost = makeRecord(runId, "B", Morning.addSecs(30), true, "2");
    const bool stored = db.addRecord(lost, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!stored);
    QVERIFY2(error.startsWith(target.file + ": cannot record the driver: "), qPrintable(error));
    // The handle stays broken: nothing is recorded after a fault.
    QString again;
    QVERIFY(!db.addRecord(makeRecord(runId, "A", Morning.addSecs(60), true, "3"), &again));
    QCOMPARE(again, error);
    db.close();

    ProductionDatabase reopened;
    QVERIFY2(reopened.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(reopened.records({}, &records, &error));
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
    const DriverRecord lost = makeRecord(runId, "B", Morning.addSecs(30), true, "2");
    QVERIFY(!db.addRecord(lost, &error));
    QVERIFY2(error.startsWith(target.display() + ": cannot record the driver: "),
             qPrintable(error));
    QVERIFY(!db.addRecord(makeRecord(runId, "A", Morning.addSecs(60), true, "3"), &error));

    QVERIFY2(m_pg->start(&why), qPrintable(why));
    ProductionDatabase reopened;
    QVERIFY2(reopened.open(target, &error), qPrintable(error));
    QVector<DriverRecord> records;
    QVERIFY(reopened.records({}, &records, &error));
    QCOMPARE(ids(records), QStringList({records.value(0).recordId}));
    QCOMPARE(records.first().identification, QString("1"));
    // The driver left without a record is taken again under its id, once.
    QVERIFY2(reopened.addRecord(lost, &error), qPrintable(error));
    QVERIFY2(reopened.addRecord(lost, &error), qPrintable(error));
    QVERIFY(reopened.records({}, &records, &error));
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
    if (!m_passwordUser) {
        QVERIFY2(m_pg->addPasswordUser("line7", "line7pw", &why), qPrintable(why));
        QVERIFY2(m_pg->createDatabase("plant", &why, "line7"), qPrintable(why));
        m_passwordUser = true;
    }
    const QString passFile = m_dir->filePath("pgpass");
    QFile file(passFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pgpassLine);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)); // libpq insists
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    if (pgpassword.isEmpty())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", pgpassword);

    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(
        m_pg->url("plant").replace(PgCluster::user() + "@", "line7@"), &target, &error));
    ProductionDatabase db;
    const bool opened = db.open(target, &error);
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    QCOMPARE(opened, ok);
    if (ok) {
        qint64 runId = 0;
        QVERIFY2(db.beginRun(makeRun("WO-5"), &runId, &error), qPrintable(error));
    } else {
        QFETCH(QString, reason);
        QVERIFY2(error.startsWith(target.display() + ": cannot open the database: "),
                 qPrintable(error));
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        QVERIFY(!error.contains("line7pw") && !error.contains("guess42"));
    }
#endif
}

namespace {

// One value of a query on the server, through a connection of the test's own
// (the cluster's superuser over the socket).
QVariant serverValue(const QString &url, const QString &sql)
{
    DatabaseTarget target;
    QString error;
    if (!parseDatabaseArgument(url, &target, &error))
        return QVariant();
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "observer");
        db.setHostName(target.host);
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

    QTest::newRow("require") << "sslmode=require" << "";
    QTest::newRow("verify-full against the plant's CA")
        << "sslmode=verify-full&sslrootcert=CERT" << "";
    // The server's pg_hba.conf refuses TCP without TLS.
    QTest::newRow("disable") << "sslmode=disable" << "no encryption";
    QTest::newRow("verify-full without the CA")
        << "sslmode=verify-full&sslrootcert=%2Fnonexistent%2Froot.crt" << "root.crt";
}

// A plant's server that takes TCP connections only with TLS, as the README
// sets one up: the URL's sslmode decides, and what opens is encrypted.
void TestRecords::tlsRequired()
{
#ifndef Q_OS_UNIX
    QSKIP("the PostgreSQL tests start their server on POSIX systems only");
#else
    QFETCH(QString, query);
    QFETCH(QString, refusal);
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        QSKIP("Qt's PostgreSQL driver is not installed (libqt5sql5-psql)");
    QString why;
    if (!m_tlsPg) {
        auto cluster = std::make_unique<PgCluster>();
        cluster->setTls(true);
        if (!cluster->start(&why))
            QSKIP(qPrintable("no PostgreSQL server with TLS: " + why));
        QVERIFY2(cluster->createDatabase("plant", &why), qPrintable(why));
        m_tlsPg = std::move(cluster);
    }
    query.replace("CERT", QUrl::toPercentEncoding(m_tlsPg->certificateFile()));
    DatabaseTarget target;
    QString error;
    QVERIFY2(parseDatabaseArgument(
                 m_tlsPg->tcpUrl("plant") + "?application_name=tls%20check&" + query, &target,
                 &error),
             qPrintable(error));
    ProductionDatabase db;
    const bool opened = db.open(target, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(opened, qPrintable(error));
    qint64 runId = 0;
    QVERIFY2(db.beginRun(makeRun("WO-TLS"), &runId, &error), qPrintable(error));
    QCOMPARE(serverValue(m_tlsPg->url("plant"),
                         "SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN pg_stat_activity a "
                         "USING (pid) WHERE a.application_name = 'tls check'"),
             QVariant(true));
#endif
}

void TestRecords::fillFixture(ProductionDatabase &db)
{
    QString error;
    qint64 first = 0, second = 0;
    QVERIFY(db.beginRun(makeRun("WO-100", {"A", "B"}), &first, &error));
    QVERIFY(db.beginRun(makeRun("WO-200", {"A", "C <south>"}), &second, &error));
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
    QTest::addColumn<QStringList>("identifications");

    const QDateTime seven = Morning.addSecs(45 * 60); // 07:00 +01:00
    QTest::newRow("all") << "" << QDateTime()
                         << QStringList{"100", "101", "102", "", "103", "104", "105", "106",
                                        "102", "107"};
    QTest::newRow("one order") << "WO-100" << QDateTime()
                               << QStringList{"100", "101", "102", "", "103"};
    QTest::newRow("since seven") << "" << seven
                                 << QStringList{"", "103", "104", "105", "106", "102", "107"};
    // The same instant written in UTC: records are compared as instants.
    QTest::newRow("since seven, in UTC") << "" << seven.toUTC()
                                         << QStringList{"", "103", "104", "105", "106", "102",
                                                        "107"};
    QTest::newRow("order and since") << "WO-100" << seven << QStringList{"", "103"};
    QTest::newRow("no such order") << "WO-999" << QDateTime() << QStringList{};
}

void TestRecords::exportFilters()
{
    QFETCH(QString, order);
    QFETCH(QDateTime, since);
    QFETCH(QStringList, identifications);
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    fillFixture(db);

    RecordExport::Selection selection;
    QVERIFY2(RecordExport::select(db, {order, since}, &selection, &error), qPrintable(error));
    QStringList got;
    QSet<qint64> runsUsed;
    for (const DriverRecord &r : selection.records) {
        got.append(r.identification);
        runsUsed.insert(r.runId);
    }
    QCOMPARE(got, identifications);
    // Exactly the runs the records belong to come with them.
    QCOMPARE(selection.runs.size(), runsUsed.size());
    for (const StoredRun &run : selection.runs)
        QVERIFY(runsUsed.contains(run.id));
}

void TestRecords::csvAndJson()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    qint64 runId = 0;
    RunInfo run = makeRun("WO-\"7\", night");
    QVERIFY(db.beginRun(run, &runId, &error));
    DriverRecord r = makeRecord(runId, "A", Morning, false, "42", "apply");
    r.message = "refused, \"bus power\"";
    QVERIFY(db.addRecord(r, &error));

    RecordExport::Selection selection;
    QVERIFY(RecordExport::select(db, {}, &selection, &error));
    const QStringList lines = QString::fromUtf8(RecordExport::csv(selection)).split('\n');
    QCOMPARE(lines.size(), 3); // header, the record, the empty rest after the last line end
    QCOMPARE(lines.at(0), RecordExport::csvHeader().join(','));
    QCOMPARE(lines.at(2), QString());
    const QString expected =
        QStringLiteral("2026-03-02T06:15:00+01:00,A,R3C,129,4012345678901,42,2.7,2.7,0x1a2b3c,"
                       "fail,apply,\"refused, \"\"bus power\"\"\",9.5,no,yes,M. Rossi,"
                       "\"WO-\"\"7\"\", night\",%1,%2")
            .arg(runId)
            .arg(r.recordId);
    QCOMPARE(lines.at(1), expected);

    QJsonParseError parseError;
    const QJsonObject json =
        QJsonDocument::fromJson(RecordExport::json(selection), &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    const QJsonArray runs = json.value("runs").toArray();
    const QJsonArray records = json.value("records").toArray();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(records.size(), 1);
    QCOMPARE(runs.at(0)["workOrder"].toString(), run.workOrder);
    QCOMPARE(runs.at(0)["end"].type(), QJsonValue::Null); // the run has not ended
    QCOMPARE(runs.at(0)["stations"].toArray().size(), 2);
    const QJsonObject rec = records.at(0).toObject();
    QCOMPARE(rec["run"].toVariant().toLongLong(), runId);
    QCOMPARE(rec["message"].toString(), r.message);
    QCOMPARE(rec["result"].toString(), QString("fail"));
    QCOMPARE(rec["durationSeconds"].toDouble(), 9.5);
    QCOMPARE(rec["duplicate"].toBool(), false);
}

void TestRecords::yieldReport()
{
    DatabaseTarget target;
    QString error;
    QVERIFY(parseDatabaseArgument(m_dir->filePath("fixture.db"), &target, &error));
    ProductionDatabase db;
    QVERIFY2(db.open(target, &error), qPrintable(error));
    fillFixture(db);
    RecordExport::Selection selection;
    QVERIFY(RecordExport::select(db, {}, &selection, &error));
    const QString page = RecordExport::yieldReport(selection, Morning);

    const auto row = [](const QString &key, int passed, int failed, const QString &yield) {
        return QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td class=\"n\">%3</td>"
                              "<td class=\"n\">%4</td></tr>")
            .arg(key)
            .arg(passed)
            .arg(failed)
            .arg(yield);
    };
    // Per station (a name is escaped), per hour, per work order, and in all.
    QVERIFY(page.contains(row("A", 3, 2, "60.0 %")));
    QVERIFY(page.contains(row("B", 1, 1, "50.0 %")));
    QVERIFY(page.contains(row("C &lt;south&gt;", 1, 2, "33.3 %")));
    QVERIFY(page.contains(row("2026-03-02 06:00", 2, 1, "66.7 %")));
    QVERIFY(page.contains(row("2026-03-02 07:00", 1, 1, "50.0 %")));
    QVERIFY(page.contains(row("2026-03-02 08:00", 2, 3, "40.0 %")));
    QVERIFY(page.contains(row("WO-100", 3, 2, "60.0 %")));
    QVERIFY(page.contains(row("WO-200", 2, 3, "40.0 %")));
    QCOMPARE(page.count(QStringLiteral("<tr class=\"total\"><td>All</td><td class=\"n\">5</td>"
                                       "<td class=\"n\">5</td><td class=\"n\">50.0 %</td>")),
             3);
    QVERIFY(!page.contains("<south>"));

    // Failures by step: one bar per step in the order a driver meets them,
    // the longest bar for the most failures.
    const QString chart = RecordExport::failureChart(selection);
    QVERIFY(page.contains(chart));
    const QRegularExpression bar(
        "<rect class=\"bar\" [^>]*width=\"(\\d+)\"[^>]*><title>([^:]+): (\\d+)</title>");
    QStringList steps;
    QVector<int> counts, widths;
    for (auto it = bar.globalMatch(chart); it.hasNext();) {
        const auto m = it.next();
        widths.append(m.captured(1).toInt());
        steps.append(m.captured(2));
        counts.append(m.captured(3).toInt());
    }
    QCOMPARE(steps, QStringList({"detect", "apply", "verify"}));
    QCOMPARE(counts, QVector<int>({1, 1, 3}));
    QCOMPARE(widths.at(0), widths.at(1));
    QCOMPARE(widths.at(2), 3 * widths.at(0));

    // The duplicate identification number is listed with where it passed again.
    const int duplicates = page.indexOf("<table id=\"duplicates\">");
    QVERIFY(duplicates > 0);
    const QString list = page.mid(duplicates, page.indexOf("</table>", duplicates) - duplicates);
    QCOMPARE(list.count("<tr><td>"), 1);
    QVERIFY(list.contains("<td>C &lt;south&gt;</td><td>102</td>"));
    QVERIFY(list.contains("<td>WO-200</td>"));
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
        const QString was = QDir::currentPath();
        explicit InFolder(const QString &folder) { QDir::setCurrent(folder); }
        ~InFolder() { QDir::setCurrent(was); }
    } inFolder(m_dir->path());
    CliRig rig;
    const auto cli = [&rig](const QStringList &args, QByteArray *out = nullptr) {
        const CliRig::Run r = rig.run(QStringList{"records"} + args);
        if (out)
            *out = r.out.toUtf8();
        return r.code;
    };
    QByteArray out;
    QCOMPARE(cli({"--db", "fixture.db", "--order", "WO-200", "--json"}, &out), 0);
    QCOMPARE(QJsonDocument::fromJson(out).object()["records"].toArray().size(), 5);
    QCOMPARE(cli({"--db", "fixture.db", "--since", "2026-03-02T08:00:00+01:00"}, &out), 0);
    QCOMPARE(out.count('\n'), 1 + 5); // header and five records, CSV on stdout
    QCOMPARE(cli({"--db", "fixture.db", "--html", "yield.html"}), 0);
    QFile html(m_dir->filePath("yield.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("<svg"));

    // Refusals: a password in the URL, a bad time, two outputs, no database.
    QCOMPARE(cli({"--db", "postgresql://ops:pw@db/line"}), 2);
    QCOMPARE(cli({"--db", "fixture.db", "--since", "yesterday"}), 2);
    QCOMPARE(cli({"--db", "fixture.db", "--json", "--csv", "x.csv"}), 2);
    QCOMPARE(cli({"--db", "missing.db"}), 8);
    QVERIFY(!QFile::exists(m_dir->filePath("missing.db")));
    QCOMPARE(cli({"--db", "fixture.db", "--html", "no/such/folder/yield.html"}), 8);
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
        DatabaseTarget target;
        QString error;
        QVERIFY(parseDatabaseArgument(database, &target, &error));
        ProductionDatabase db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        fillFixture(db);
    }
    QString out = QStringLiteral("/dev/null");
    if (kind == "fifo") {
        out = m_dir->filePath("export");
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    }
    CliRig rig;
    const CliRig::Run r = rig.run({"records", "--db", database, option, out});
    QCOMPARE(r.code, 8);
    QCOMPARE(r.err, "nelo-cli records: " + out + ": not a regular file\n");
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &status), 0);
    const auto type = status.st_mode & S_IFMT;
    QCOMPARE(type, kind == "fifo" ? S_IFIFO : S_IFCHR);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
