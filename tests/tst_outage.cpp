// A line that outlives its database: `nelo-cli produce` in the test's
// process, stations on simulated tools on virtual time, records to a real
// throwaway PostgreSQL server that the test stops, starts again, or replaces
// by its promoted standby in the middle of a run. The stations' steps run on
// virtual time; the server's stops, starts and the forwarder's tries take
// real time.

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "production/recorddatabase.h"
#include "production/recordforwarder.h"
#include "production/recordjournal.h"
#include "sim/lineport.h"
#include "support/clirig.h"
#include "support/csvtext.h"
#include "support/pgcluster.h"

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>

namespace {

const QByteArray R1cProfile = "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n";

// What the plant's database holds after a run.
struct Stored
{
    QVector<DriverRecord> records;
    QVector<StoredRun> runs;
};

// A run row of another line, or of a test's own forwarding.
RunInfo aRun()
{
    RunInfo run;
    run.start = QDateTime::currentDateTime();
    return run;
}

} // namespace

class TestOutage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void outage_data();
    void outage();
    void answerLostAfterCommit_data();
    void answerLostAfterCommit();
    void journalLeftByARun_data();
    void journalLeftByARun();
    void failoverToPromotedStandby();
    void journalOnAFullDisk();
    void journalCommandRefusals_data();
    void journalCommandRefusals();

private:
    // A fresh database on a running throwaway server; false (with the
    // reason) when there is no server to start.
    bool database(PgCluster &cluster, const QString &name, QString *url, QString *why);
    // The same on the suite's own server, started once: each case gets a
    // database of its own on it.
    bool plantDatabase(const QString &name, QString *url, QString *why);
    // produce on `stations` simulated tools, each with R1C drivers; `react`
    // hears every line of stdout in the station's thread.
    CliRig::Run produce(int stations, const QStringList &args,
                        const std::function<void(const QString &)> &react);
    Stored stored(const QString &url);
    QList<QStringList> logged() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CliRig> m_rig;
    std::unique_ptr<PgCluster> m_pg;
    int m_databases = 0;
    QString m_cwd;
};

void TestOutage::init()
{
    m_cwd = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile profile(m_dir->filePath("configNELO_R1D.ini"));
    QVERIFY(profile.open(QIODevice::WriteOnly) && profile.write(R1cProfile) > 0);
    profile.close();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_rig = std::make_unique<CliRig>();
}

void TestOutage::cleanup()
{
    m_rig.reset();
    QDir::setCurrent(m_cwd);
    m_dir.reset();
}

void TestOutage::cleanupTestCase()
{
    m_pg.reset();
}

bool TestOutage::plantDatabase(const QString &name, QString *url, QString *why)
{
    if (!m_pg)
        m_pg = std::make_unique<PgCluster>();
    return database(*m_pg, name + QString::number(++m_databases), url, why);
}

bool TestOutage::database(PgCluster &cluster, const QString &name, QString *url, QString *why)
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        *why = "Qt's PostgreSQL driver is not installed (libqt5sql5-psql)";
        return false;
    }
    if (!cluster.start(why) || !cluster.createDatabase(name, why))
        return false;
    *url = cluster.url(name);
    return true;
}

CliRig::Run TestOutage::produce(int stations, const QStringList &args,
                                const std::function<void(const QString &)> &react)
{
    QStringList ports;
    QVector<std::shared_ptr<sim::LinePort>> lines;
    for (int i = 0; i < stations; ++i) {
        lines.append(std::make_shared<sim::LinePort>(
            QVector<sim::Family>{sim::Family::SingleChannel}));
        lines.last()->plug(true);
        const QString device = QStringLiteral("ttyO%1").arg(i);
        m_rig->addPort(device, lines.last());
        ports << "--port" << QStringLiteral("S%1=%2").arg(i).arg(device);
    }
    // The operator: a driver off when its station shows the result, the
    // next one on when it waits.
    m_rig->onOut = [react, lines](const QString &text) {
        const QString line = text.trimmed();
        for (int i = 0; i < lines.size(); ++i) {
            const QString prefix = QStringLiteral("station S%1: ").arg(i);
            if (!line.startsWith(prefix))
                continue;
            const QString what = line.mid(prefix.size());
            if (what.endsWith(" - remove the driver"))
                lines.at(i)->plug(false);
            else if (what == "waiting for a driver" || what.endsWith(" - put the next driver on"))
                lines.at(i)->plug(true);
        }
        react(line);
    };
    return m_rig->run(QStringList{"produce", "--profile", "configNELO_R1D.ini", "--log",
                                  "log.csv"}
                      + ports + args);
}

Stored TestOutage::stored(const QString &url)
{
    Stored s;
    DatabaseTarget target;
    QString why;
    ProductionDatabase db;
    if (!parseDatabaseArgument(url, &target, &why) || !db.openForReading(target, &why)
        || !db.records(RecordFilter(), &s.records, &why))
        qWarning("%s", qPrintable(why));
    QVector<qint64> ids;
    for (const DriverRecord &r : s.records)
        if (!ids.contains(r.runId))
            ids.append(r.runId);
    db.runs(ids, &s.runs, &why);
    return s;
}

QList<QStringList> TestOutage::logged() const
{
    return CsvText::read(m_dir->filePath("log.csv")).mid(1);
}

// The server goes while a driver is programmed and comes back: within that
// driver (the station's duplicate check and the forwarder both find their
// connections cut and connect again), or while several drivers are
// programmed (they wait in the journal, the board counts them). Each
// driver's record is in the database once, the run has its end, and the
// duplicate check that could not reach the plant is made when the record is
// forwarded: the plant holds a pass of the same number from another line.
void TestOutage::outage_data()
{
    QTest::addColumn<int>("drivers");
    QTest::addColumn<QString>("backAt"); // the station's text at whose first sight it returns
    QTest::addColumn<int>("backAfterResults");
    QTest::addColumn<int>("lateDuplicates");

    QTest::newRow("within one driver") << 2 << "verifying the profile" << 0 << 0;
    QTest::newRow("over several drivers") << 4 << "waiting for a driver" << 3 << 1;
}

void TestOutage::outage()
{
    QFETCH(int, drivers);
    QFETCH(QString, backAt);
    QFETCH(int, backAfterResults);
    QFETCH(int, lateDuplicates);
    QString url, why;
    if (!plantDatabase("outage", &url, &why))
        QSKIP(qPrintable(why));
    if (lateDuplicates > 0) {
        // Another line passed a driver with the simulated drivers' number.
        DatabaseTarget target;
        QVERIFY(parseDatabaseArgument(url, &target, &why));
        ProductionDatabase db;
        qint64 run = 0;
        DriverRecord seed;
        seed.identification = "2024052100000134";
        seed.result = RecordResult::Pass;
        seed.recordId = ProductionDatabase::newRecordId();
        seed.time = QDateTime::currentDateTime();
        QVERIFY2(db.open(target, &why) && db.beginRun(aRun(),
                                                       &run, &why),
                 qPrintable(why));
        seed.runId = run;
        QVERIFY2(db.addRecord(seed, &why), qPrintable(why));
    }
    bool stopped = false, back = false, failed = false;
    int results = 0;
    const CliRig::Run r = produce(
        1, {"--db", url, "--count", QString::number(drivers)}, [&](const QString &line) {
            if (line.startsWith("station S0: PASS") || line.startsWith("station S0: DUP"))
                ++results;
            if (!stopped && line == "station S0: applying the profile") {
                stopped = true;
                failed = failed || !m_pg->stop();
            } else if (stopped && !back && results >= backAfterResults
                       && line == "station S0: " + backAt) {
                back = true;
                QString why;
                failed = failed || !m_pg->start(&why);
            }
        });
    QVERIFY(stopped && back && !failed);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QRegularExpression("database away since \\d\\d:\\d\\d:\\d\\d: ")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains("database back at "), qPrintable(r.out));
    if (drivers > 2)
        QVERIFY2(r.out.contains(QRegularExpression(
                     "database away since \\d\\d:\\d\\d:\\d\\d, [2-9] records waiting")),
                 qPrintable(r.out));
    const Stored s = stored(url);
    QCOMPARE(logged().size(), drivers);
    QCOMPARE(s.records.size(), drivers + (lateDuplicates > 0 ? 1 : 0));
    QSet<QString> ids;
    for (const DriverRecord &record : s.records)
        ids.insert(record.recordId);
    QCOMPARE(ids.size(), s.records.size());
    for (const StoredRun &run : s.runs)
        QVERIFY(run.end.isValid() || run.info.stations.isEmpty());
    // In the summary, and on the board's line once the database is back.
    const QString late =
        QStringLiteral("%1 duplicates found after the database returned").arg(lateDuplicates);
    QCOMPARE(r.err.contains(late), lateDuplicates > 0);
    QCOMPARE(r.out.contains(QRegularExpression("^" + late + "$",
                                               QRegularExpression::MultilineOption)),
             lateDuplicates > 0);
    int duplicates = 0;
    for (const DriverRecord &record : s.records)
        duplicates += record.duplicate;
    // Every driver of the run after the other line's pass is a duplicate.
    QCOMPARE(duplicates, lateDuplicates > 0 ? drivers : drivers - 1);
}

// The database commits a forwarded record, and the connection is cut
// before its answer arrives: the journal still holds the record as waiting
// and sends it again. The database keeps it once, as it stored it first.
void TestOutage::answerLostAfterCommit_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void TestOutage::answerLostAfterCommit()
{
    QFETCH(bool, postgres);
    QString url = m_dir->filePath("plant.db"), why;
    if (postgres && !plantDatabase("cut", &url, &why))
        QSKIP(qPrintable(why));
    DatabaseTarget target;
    QVERIFY(parseDatabaseArgument(url, &target, &why));
    ProductionDatabase db;
    qint64 run = 0;
    QVERIFY2(db.open(target, &why) && db.beginRun(aRun(), &run,
                                                  &why),
             qPrintable(why));
    const QString path = m_dir->filePath("line.journal");
    RecordJournal journal;
    QVERIFY2(journal.open(path, RecordJournal::Access::Create, &why), qPrintable(why));
    for (int i = 0; i < 2; ++i) {
        DriverRecord record;
        record.recordId = ProductionDatabase::newRecordId();
        record.runId = run;
        record.station = QStringLiteral("S%1").arg(i);
        record.identification = QStringLiteral("77%1").arg(i);
        record.result = RecordResult::Pass;
        record.time = QDateTime::currentDateTime();
        QVERIFY2(journal.add(record, target.display(), &why), qPrintable(why));
    }
    RecordForwarder::Tally tally;
    QCOMPARE(RecordForwarder::forwardWaiting(journal, db, &tally, &why, {}),
             RecordForwarder::Pass::Done);
    // The second record's answer never came: the journal did not mark it.
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "cut");
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QVERIFY(QSqlQuery(raw).exec("UPDATE journal SET forwarded = 0 WHERE sequence = 2"));
    }
    QSqlDatabase::removeDatabase("cut");
    QVERIFY2(db.finishRun(run, QDateTime::currentDateTime(), &why), qPrintable(why));
    tally = RecordForwarder::Tally();
    QCOMPARE(RecordForwarder::forwardWaiting(journal, db, &tally, &why, {}),
             RecordForwarder::Pass::Done);
    QCOMPARE(tally.records, 1);
    // Sent twice, stored once, and not a duplicate of itself.
    QCOMPARE(tally.lateDuplicates, 0);
    QVector<JournalEntry> waiting;
    QVERIFY(journal.waiting(QString(), 10, &waiting, &why));
    QVERIFY(waiting.isEmpty());
    const Stored s = stored(url);
    QCOMPARE(s.records.size(), 2);
    QCOMPARE(s.records.at(1).station, QStringLiteral("S1"));
    QVERIFY(!s.records.at(1).duplicate);
}

// A run ends while the database is still away: what it could not forward
// within --forward-wait stays in the journal, the summary says how many and
// where, and the exit status says so. `records --pending` lists it; once the
// database is back, `records --forward` or the next run with the journal
// hands it over, each record once, and the run gets its end.
void TestOutage::journalLeftByARun_data()
{
    QTest::addColumn<bool>("nextRun"); // forwarded by the next produce, not by records
    // The line logs in as the role init-db made for it, which may add records
    // and end its runs but change nothing else.
    QTest::addColumn<bool>("asLine");
    QTest::newRow("records --forward") << false << false;
    QTest::newRow("the next produce") << true << false;
    QTest::newRow("records --forward, the line's role") << false << true;
    QTest::newRow("the next produce, the line's role") << true << true;
}

void TestOutage::journalLeftByARun()
{
    QFETCH(bool, nextRun);
    QFETCH(bool, asLine);
    QString owner, why;
    if (!plantDatabase("left", &owner, &why))
        QSKIP(qPrintable(why));
    QString url = owner;
    if (asLine) {
        const CliRig::Run init = m_rig->run({"init-db", "--db", owner});
        QVERIFY2(init.code == 0, qPrintable(init.out + init.err));
        url.replace(QRegularExpression("^postgresql://[^@]*@"), "postgresql://nelo_line@");
        QVERIFY(url != owner);
    }
    bool stopped = false;
    const CliRig::Run r =
        produce(1, {"--db", url, "--count", "3", "--forward-wait", "1"}, [&](const QString &l) {
            if (!stopped && l.endsWith(": applying the profile")) {
                stopped = true;
                QVERIFY(m_pg->stop());
            }
        });
    QVERIFY(stopped);
    QVERIFY2(r.code == 11, qPrintable(r.out + r.err));
    const QString journal = m_dir->filePath("log.journal");
    QVERIFY2(r.err.contains("3 records (and the run's end) wait in the journal " + journal),
             qPrintable(r.err));
    QCOMPARE(logged().size(), 3);

    const CliRig::Run pending = m_rig->run({"records", "--pending", "--journal", "log.journal"});
    QCOMPARE(pending.code, 0);
    const QStringList lines = pending.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5); // the header, three records, the run's end
    QVERIFY(lines.last().contains(",run end,"));
    QVERIFY2(pending.err.contains("3 records and 1 run ends wait in " + journal),
             qPrintable(pending.err));

    QVERIFY(m_pg->start(&why));
    int expected = 3;
    if (nextRun) {
        const CliRig::Run next = m_rig->run({"produce", "--profile", "configNELO_R1D.ini",
                                             "--db", url, "--count", "1", "--log", "log.csv",
                                             "--port", "S0=ttyO0"});
        QVERIFY2(next.code == 0, qPrintable(next.out + next.err));
        expected = 4;
    } else {
        const CliRig::Run forward =
            m_rig->run({"records", "--forward", "--journal", "log.journal", "--db", url});
        QVERIFY2(forward.code == 0, qPrintable(forward.err));
        QVERIFY2(forward.err.contains("3 records and 1 run ends forwarded"),
                 qPrintable(forward.err));
        // Again: nothing waits, nothing is stored twice.
        QCOMPARE(m_rig->run({"records", "--forward", "--journal", "log.journal", "--db", url})
                     .code,
                 0);
    }
    const Stored s = stored(owner);
    QCOMPARE(s.records.size(), expected);
    QCOMPARE(s.runs.size(), nextRun ? 2 : 1);
    for (const StoredRun &run : s.runs)
        QVERIFY(run.end.isValid());
    const CliRig::Run after = m_rig->run({"records", "--pending", "--journal", "log.journal"});
    QVERIFY2(after.err.contains("nothing waits in " + journal), qPrintable(after.err));
}

// A plant's primary with a streaming standby: the primary stops in the
// middle of a run and the standby is promoted. The line's URL names both
// hosts and asks for the writable one; the stations go on, the forwarder
// finds the promoted standby, and every record and the run's end are there.
void TestOutage::failoverToPromotedStandby()
{
    // A primary of its own: it ends the case stopped, its standby promoted.
    PgCluster primary;
    QString url, why;
    if (!database(primary, "plant", &url, &why))
        QSKIP(qPrintable(why));
    PgCluster standby;
    standby.setStandbyOf(&primary);
    QVERIFY2(standby.start(&why), qPrintable(why));
    const auto encoded = [](const QString &dir) { return QUrl::toPercentEncoding(dir); };
    const QString both = QStringLiteral("postgresql://%1@%2,%3/plant?target_session_attrs="
                                        "read-write")
                             .arg(PgCluster::user(), encoded(primary.socketDirectory()),
                                  encoded(standby.socketDirectory()));
    bool stopped = false, promoted = false, failed = false;
    int results = 0;
    const CliRig::Run r = produce(1, {"--db", both, "--count", "4"}, [&](const QString &line) {
        if (line.startsWith("station S0: PASS") || line.startsWith("station S0: DUP"))
            ++results;
        if (!stopped && line == "station S0: applying the profile") {
            stopped = true;
            failed = failed || !primary.stop();
        } else if (stopped && !promoted && results == 2) {
            promoted = true;
            QString why;
            failed = failed || !standby.promote(&why);
        }
    });
    QVERIFY2(stopped && promoted && !failed, qPrintable(r.out + r.err));
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("database back at "), qPrintable(r.out));
    const Stored s = stored(standby.url("plant"));
    QCOMPARE(s.records.size(), 4);
    QCOMPARE(s.runs.size(), 1);
    QVERIFY(s.runs.at(0).end.isValid());
}

// The disk under the journal fills up: the record is refused with the
// journal's name and the system's reason (the station then stops the run, as
// for a full log disk), and nothing half-written is read back as waiting.
void TestOutage::journalOnAFullDisk()
{
    const QString path = m_dir->filePath("full.journal");
    RecordJournal journal;
    QString error;
    QVERIFY2(journal.open(path, RecordJournal::Access::Create, &error), qPrintable(error));
    DriverRecord record;
    record.recordId = ProductionDatabase::newRecordId();
    record.runId = 1;
    record.result = RecordResult::Pass;
    record.identification = "42";
    record.time = QDateTime::currentDateTime();
    QVERIFY2(journal.add(record, "plant", &error), qPrintable(error));

    // No file of this process grows any more.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit full = saved;
    full.rlim_cur = 1;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
    DriverRecord next = record;
    next.recordId = ProductionDatabase::newRecordId();
    next.message = QString(20000, QLatin1Char('x')); // more than the journal's free pages
    const bool added = journal.add(next, "plant", &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!added);
    QVERIFY2(error.startsWith(QFileInfo(path).absoluteFilePath()
                              + ": cannot record the driver in the journal: "),
             qPrintable(error));
    QVector<JournalEntry> waiting;
    QVERIFY2(journal.waiting("plant", 10, &waiting, &error), qPrintable(error));
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.at(0).record.recordId, record.recordId);
}

// records --pending and --forward: what they refuse before reading anything.
void TestOutage::journalCommandRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QString both = "--pending or --forward, with --journal FILE";
    QTest::newRow("a journal alone") << QStringList{"--journal", "x.journal"} << 2 << both;
    QTest::newRow("no journal") << QStringList{"--pending"} << 2 << both;
    QTest::newRow("both at once")
        << QStringList{"--pending", "--forward", "--journal", "x.journal"} << 2 << both;
    QTest::newRow("no such journal")
        << QStringList{"--pending", "--journal", "missing.journal"} << 8 << ": no such journal";
    QTest::newRow("not a regular file")
        << QStringList{"--pending", "--journal", "/dev/null"} << 8
        << "/dev/null: not a regular file";
    QTest::newRow("no such database")
        << QStringList{"--forward", "--journal", "x.journal", "--db", "p.db"} << 8
        << "p.db: no such database file";
}

void TestOutage::journalCommandRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const CliRig::Run r = m_rig->run(QStringList{"records"} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists("p.db") && !QFileInfo::exists("missing.journal"));
}

QTEST_GUILESS_MAIN(TestOutage)
#include "tst_outage.moc"
