// A plant's PostgreSQL records database under its roles, on a throwaway
// server: init-db run by the database's owner (a login that is no
// superuser) makes the schema and the roles; the lines' role adds records
// and ends its runs but cannot change a record, the readers' role only
// reads; produce under the lines' role makes no schema change, and refuses
// a schema that needs one. The server listens on ::1 too, so a URL with a
// bracketed IPv6 address is read as psql reads it.

#include "production/recorddatabase.h"
#include "sim/lineport.h"
#include "support/clirig.h"
#include "support/csvtext.h"
#include "support/pgcluster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QByteArray R1cProfile = "[General]\nDALIBusPower=1\nCurrentProgrammingValue=1400\n"
                              "OTPTriggerPoint=95\nCurrentDimLevel=200\nNTCType=1\n";

const char *const Owner = "plant_owner";

} // namespace

class TestPlantDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void initDb();
    void initDbRefusals_data();
    void initDbRefusals();
    void rolesRights_data();
    void rolesRights();
    void linesAndReportUnderTheirRoles();
    void lineRefusesASchemaToUpgrade_data();
    void lineRefusesASchemaToUpgrade();
    void recordsOverIpv6();

private:
    // The database's URL for `role`, over the socket.
    QString url(const QString &database, const QString &role) const;
    // A fresh database owned by the plant's owner; false (with the reason)
    // without a server.
    bool freshDatabase(const QString &name, QString *why);
    // One statement as `role`; the error's SQLSTATE, empty when it ran (its
    // first value in *value). A statement that runs is rolled back.
    QString tryAs(const QString &database, const QString &role, const QString &sql,
                  QVariant *value = nullptr);
    // One statement as the cluster's superuser; false with the reason.
    bool exec(const QString &database, const QString &sql, QString *why);
    CliRig::Run cli(const QStringList &args);
    // nelo-cli produce under the lines' role: a line of `stations` stations,
    // each with a driver on its fresh tool, one driver each.
    CliRig::Run produce(const QString &database, const QString &line, int stations);

    std::unique_ptr<PgCluster> m_pg;
    QString m_pgWhy;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CliRig> m_rig;
    QVector<std::shared_ptr<sim::LinePort>> m_lines;
    QString m_cwd;
    int m_databases = 0;
    bool m_rightsReady = false;
};

void TestPlantDb::initTestCase()
{
    m_cwd = QDir::currentPath();
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        m_pgWhy = "Qt's PostgreSQL driver is not installed (libqt5sql5-psql)";
        return;
    }
    m_pg = std::make_unique<PgCluster>();
    m_pg->setIpv6(true);
    QString why;
    if (!m_pg->start(&why)) {
        m_pgWhy = "no PostgreSQL server: " + why;
        m_pg.reset();
        return;
    }
    // The owner a plant's administrator makes: no superuser, but it may
    // make the roles.
    QVERIFY2(exec("postgres", QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE").arg(Owner), &why),
             qPrintable(why));
}

void TestPlantDb::init()
{
    if (!m_pg)
        QSKIP(qPrintable(m_pgWhy));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QFile profile(m_dir->filePath("configNELO_R1D.ini"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(R1cProfile);
    profile.close();
    m_rig = std::make_unique<CliRig>();
}

void TestPlantDb::cleanup()
{
    m_rig.reset();
    m_lines.clear();
    QDir::setCurrent(m_cwd);
    m_dir.reset();
}

void TestPlantDb::cleanupTestCase()
{
    m_pg.reset();
}

QString TestPlantDb::url(const QString &database, const QString &role) const
{
    return m_pg->url(database).replace(PgCluster::user() + "@", role + "@");
}

bool TestPlantDb::freshDatabase(const QString &name, QString *why)
{
    return m_pg->createDatabase(name, why, QLatin1String(Owner));
}

bool TestPlantDb::exec(const QString &database, const QString &sql, QString *why)
{
    DatabaseTarget target;
    if (!parseDatabaseArgument(m_pg->url(database), &target, why))
        return false;
    const QString name = QStringLiteral("plantdb-exec");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.databaseName);
        QSqlQuery query(db);
        ok = db.open() && query.exec(sql);
        *why = query.lastError().text() + db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString TestPlantDb::tryAs(const QString &database, const QString &role, const QString &sql,
                           QVariant *value)
{
    DatabaseTarget target;
    QString why;
    if (!parseDatabaseArgument(url(database, role), &target, &why))
        return "bad URL";
    const QString name = QStringLiteral("plantdb-as");
    QString state;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName(target.databaseName);
        if (!db.open()) {
            state = "no connection: " + db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.exec("BEGIN");
            if (!query.exec(sql))
                state = query.lastError().nativeErrorCode();
            else if (value && query.next())
                *value = query.value(0);
            query.exec("ROLLBACK");
        }
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

CliRig::Run TestPlantDb::cli(const QStringList &args)
{
    return m_rig->run(args);
}

CliRig::Run TestPlantDb::produce(const QString &database, const QString &line, int stations)
{
    QStringList args{"produce", "--profile", "configNELO_R1D.ini", "--db",
                     url(database, "nelo_line"), "--order", "WO-7", "--log", line + ".csv",
                     "--count", QString::number(stations)};
    for (int i = 0; i < stations; ++i) {
        const QString station = line + QString::number(i);
        auto port =
            std::make_shared<sim::LinePort>(QVector<sim::Family>{sim::Family::SingleChannel});
        port->plug(true);
        m_rig->addPort("tty" + station, port);
        m_lines.append(port);
        args << "--port" << station + "=tty" + station;
    }
    return cli(args);
}

// init-db as the owner: the schema, the roles without passwords and with
// their rights; --print-sql prints that SQL instead of running it, and a
// second run changes nothing.
void TestPlantDb::initDb()
{
    QString why;
    QVERIFY2(freshDatabase("setup", &why), qPrintable(why));
    CliRig::Run r = cli({"init-db", "--db", url("setup", Owner), "--print-sql"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains("schema version 2 ready"), qPrintable(r.err));
    // Nothing but SQL and its comments, for psql -f.
    for (const QString &line : r.out.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith("-- ") || line.endsWith(';'), qPrintable(line));
    for (const char *text :
         {"CREATE ROLE \"nelo_line\" LOGIN;",
          "CREATE ROLE \"nelo_reader\" LOGIN;",
          "GRANT UPDATE (ended) ON TABLE \"public\".runs TO \"nelo_line\";",
          "\\password nelo_line"})
        QVERIFY2(r.out.contains(QLatin1String(text)), qPrintable(r.out));
    QVERIFY(!r.out.contains("PASSWORD '"));
    // Printed, not run: the role does not exist yet.
    QVERIFY(tryAs("setup", "nelo_line", "SELECT 1").startsWith("no connection"));

    for (int run = 0; run < 2; ++run) {
        r = cli({"init-db", "--db", url("setup", Owner)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("role nelo_line: adds records and runs, ends its runs, reads"),
                 qPrintable(r.out));
        QVERIFY(r.out.contains("\\password nelo_reader"));
    }
    QCOMPARE(tryAs("setup", "nelo_line", "SELECT COUNT(*) FROM records"), QString());
    QCOMPARE(tryAs("setup", "nelo_reader", "SELECT COUNT(*) FROM runs"), QString());
    // Named roles of the plant's own choice.
    r = cli({"init-db", "--db", url("setup", Owner), "--line-role", "line_7", "--reader-role",
             "audit"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(tryAs("setup", "line_7", "INSERT INTO runs (started, host, program_version, "
                                      "operator, work_order, profile_file, profile_sha256, "
                                      "firmware_file, firmware_sha256, firmware_checksum, "
                                      "stations) VALUES ('', '', '', '', '', '', '', '', '', "
                                      "'', '[]')"),
             QString());
    QCOMPARE(tryAs("setup", "audit", "DELETE FROM runs"), QStringLiteral("42501"));

    // An SQLite file gets its tables, and no roles.
    r = cli({"init-db", "--db", "station.db"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("station.db: schema version 2 ready\n"));
    DatabaseTarget file;
    QVERIFY(parseDatabaseArgument("station.db", &file, &why));
    ProductionDatabase station;
    QVERIFY2(station.openForReading(file, &why), qPrintable(why));
    QCOMPARE(station.schemaVersion(&why), int(ProductionDatabase::SchemaVersion));
}

// What init-db refuses before it connects: a role name that is no plain
// identifier is never put into SQL.
void TestPlantDb::initDbRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString db = "postgresql://owner@%2Ftmp%2Fnowhere/plant";
    QTest::newRow("no --db") << QStringList{} << "--db FILE|postgresql://... is required";
    QTest::newRow("quote in a role")
        << QStringList{"--db", db, "--line-role", "x\"; DROP TABLE records; --"}
        << "--line-role takes a plain role name";
    QTest::newRow("capitals") << QStringList{"--db", db, "--reader-role", "Reader"}
                              << "--reader-role takes a plain role name";
    QTest::newRow("reserved") << QStringList{"--db", db, "--line-role", "pg_monitor"}
                              << "--line-role takes a plain role name";
    QTest::newRow("public") << QStringList{"--db", db, "--reader-role", "public"}
                            << "--reader-role takes a plain role name";
    QTest::newRow("too long") << QStringList{"--db", db, "--line-role", QString(64, 'a')}
                              << "--line-role takes a plain role name";
    QTest::newRow("same roles") << QStringList{"--db", db, "--line-role", "nelo_reader"}
                                << "roles must differ";
    QTest::newRow("role is the owner") << QStringList{"--db", db, "--line-role", "owner"}
                                       << "must differ from the owner";
    QTest::newRow("roles on SQLite")
        << QStringList{"--db", "plant.db", "--line-role", "line"} << "an SQLite file has no roles";
    QTest::newRow("SQL of SQLite") << QStringList{"--db", "plant.db", "--print-sql"}
                                   << "an SQLite file has no roles";
}

void TestPlantDb::initDbRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliRig::Run r = cli(QStringList{"init-db"} + args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists("plant.db"));
}

// Each role's rights, statement by statement: 42501 is the server's
// permission error.
void TestPlantDb::rolesRights_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    const QString insertRun =
        "INSERT INTO runs (started, host, program_version, operator, work_order, profile_file, "
        "profile_sha256, firmware_file, firmware_sha256, firmware_checksum, stations) VALUES "
        "('', '', '', '', '', '', '', '', '', '', '[]') RETURNING id";
    QTest::newRow("line adds a run") << "nelo_line" << insertRun << true;
    QTest::newRow("line ends a run") << "nelo_line" << "UPDATE runs SET ended = 'x' WHERE id = 1"
                                     << true;
    QTest::newRow("line reads records")
        << "nelo_line" << "SELECT COUNT(*) FROM records WHERE identification = 'x' "
                          "AND result = 'pass'"
        << true;
    QTest::newRow("line changes a record") << "nelo_line" << "UPDATE records SET result = 'pass'"
                                           << false;
    QTest::newRow("line deletes records") << "nelo_line" << "DELETE FROM records" << false;
    QTest::newRow("line empties records") << "nelo_line" << "TRUNCATE records" << false;
    QTest::newRow("line changes a run's operator")
        << "nelo_line" << "UPDATE runs SET operator = 'x'" << false;
    QTest::newRow("line changes a run's start") << "nelo_line" << "UPDATE runs SET started = ''"
                                                << false;
    QTest::newRow("line deletes runs") << "nelo_line" << "DELETE FROM runs" << false;
    QTest::newRow("line changes the version")
        << "nelo_line" << "UPDATE schema_version SET version = 1" << false;
    QTest::newRow("line indexes records")
        << "nelo_line" << "CREATE INDEX IF NOT EXISTS records_cells ON records (station)" << false;
    QTest::newRow("line drops records") << "nelo_line" << "DROP TABLE records" << false;
    QTest::newRow("reader reads") << "nelo_reader" << "SELECT COUNT(*) FROM records" << true;
    QTest::newRow("reader adds a run") << "nelo_reader" << insertRun << false;
    QTest::newRow("reader adds a record")
        << "nelo_reader" << "INSERT INTO records (record_id) VALUES ('x')" << false;
    QTest::newRow("reader ends a run") << "nelo_reader" << "UPDATE runs SET ended = 'x'" << false;
    QTest::newRow("reader deletes records") << "nelo_reader" << "DELETE FROM records" << false;
    QTest::newRow("reader changes the version")
        << "nelo_reader" << "UPDATE schema_version SET version = 1" << false;
}

void TestPlantDb::rolesRights()
{
    QFETCH(QString, role);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // One database for every row: each statement is rolled back.
    const QString name = QStringLiteral("rights");
    if (!m_rightsReady) {
        QString why;
        QVERIFY2(freshDatabase(name, &why), qPrintable(why));
        QVERIFY(cli({"init-db", "--db", url(name, Owner)}).code == 0);
        // Granted by hand before, as a plant's IT did: init-db takes it back.
        QVERIFY2(exec(name, "GRANT UPDATE, DELETE ON runs, records TO nelo_line", &why),
                 qPrintable(why));
        const CliRig::Run r = cli({"init-db", "--db", url(name, Owner)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        m_rightsReady = true;
    }
    QCOMPARE(tryAs(name, role, sql), allowed ? QString() : QStringLiteral("42501"));
}

// A fresh database set up by init-db, two lines under the lines' role and
// a report under the readers' role: every driver is there once, the runs
// have their ends, and the lines changed nothing of the schema.
void TestPlantDb::linesAndReportUnderTheirRoles()
{
    QString why;
    QVERIFY2(freshDatabase("lines", &why), qPrintable(why));
    QVERIFY(cli({"init-db", "--db", url("lines", Owner)}).code == 0);
    const QString indexes = "SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes "
                            "WHERE tablename = 'records'";
    const auto indexList = [&] {
        DatabaseTarget target;
        parseDatabaseArgument(m_pg->url("lines"), &target, &why);
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "plantdb-indexes");
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setUserName(target.user);
        db.setDatabaseName("lines");
        QString list;
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(indexes) && query.next())
                list = query.value(0).toString();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("plantdb-indexes");
        return list;
    };
    const QString before = indexList();
    QVERIFY(before.contains("records_driver"));

    for (const QString &station : {QStringLiteral("A"), QStringLiteral("B")}) {
        const CliRig::Run r = produce("lines", station, 2);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    QCOMPARE(indexList(), before);

    CliRig::Run r = cli({"records", "--json", "--db", url("lines", "nelo_reader")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray records = json.value("records").toArray();
    const QJsonArray runs = json.value("runs").toArray();
    QCOMPARE(records.size(), 4);
    QCOMPARE(runs.size(), 2);
    QSet<QString> ids;
    for (const QJsonValue &record : records)
        ids.insert(record.toObject().value("id").toString());
    QCOMPARE(ids.size(), 4);
    for (const QJsonValue &run : runs)
        QVERIFY2(!run.toObject().value("end").toString().isEmpty(),
                 qPrintable(QJsonDocument(run.toObject()).toJson()));
    // Each line's log has its drivers, as the database does.
    for (const QString &station : {QStringLiteral("A"), QStringLiteral("B")})
        QCOMPARE(CsvText::read(m_dir->filePath(station + ".csv")).size(), 3);

    r = cli({"records", "--html", "report.html", "--db", url("lines", "nelo_reader")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(m_dir->filePath("report.html")).size() > 0);
}

// The lines' role meets a schema it may not make or upgrade: produce stops
// with status 8 before a run row, and says to run init-db as the owner;
// after init-db it runs.
void TestPlantDb::lineRefusesASchemaToUpgrade_data()
{
    QTest::addColumn<QString>("change"); // by the owner, after init-db; empty: no init-db
    QTest::addColumn<QString>("message");
    QTest::newRow("no tables yet") << QString() << "it holds no production tables";
    QTest::newRow("an index missing") << "DROP INDEX records_driver" << "needs an upgrade";
    QTest::newRow("an older version")
        << "UPDATE schema_version SET version = 1; DROP INDEX records_time; ALTER TABLE records "
           "DROP COLUMN identity_known, DROP COLUMN firmware_file_version"
        << "needs an upgrade";
}

void TestPlantDb::lineRefusesASchemaToUpgrade()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QString why;
    const QString name = QStringLiteral("old%1").arg(++m_databases);
    QVERIFY2(freshDatabase(name, &why), qPrintable(why));
    if (change.isEmpty()) {
        // The roles, as a plant's IT makes them by hand, on an empty database.
        QVERIFY2(exec(name, "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                            "'nelo_line') THEN CREATE ROLE nelo_line LOGIN; END IF; END$$",
                      &why),
                 qPrintable(why));
    } else {
        QVERIFY(cli({"init-db", "--db", url(name, Owner)}).code == 0);
        QVERIFY2(exec(name, change, &why), qPrintable(why));
    }
    CliRig::Run r = produce(name, "A", 1);
    QCOMPARE(r.code, 8);
    QVERIFY2(r.err.contains(message) && r.err.contains("run nelo-cli init-db as the database's "
                                                       "owner"),
             qPrintable(r.err));
    QVERIFY(!r.out.contains("PASS"));
    if (!change.isEmpty()) {
        QVariant runs;
        QCOMPARE(tryAs(name, Owner, "SELECT COUNT(*) FROM runs", &runs), QString());
        QCOMPARE(runs.toInt(), 0);
    }

    r = cli({"init-db", "--db", url(name, Owner)});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = produce(name, "B", 1);
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

// A server at the IPv6 loopback, its address in brackets and a port after
// it: the records are read from it as over the socket.
void TestPlantDb::recordsOverIpv6()
{
    QString why;
    QVERIFY2(m_pg->createDatabase("v6", &why), qPrintable(why));
    DatabaseTarget target;
    QVERIFY(parseDatabaseArgument(m_pg->url("v6"), &target, &why));
    {
        ProductionDatabase db;
        QVERIFY2(db.open(target, &why), qPrintable(why));
        RunInfo run;
        run.start = QDateTime::currentDateTime();
        run.stations = QStringList{"A"};
        qint64 runId = 0;
        QVERIFY2(db.beginRun(run, &runId, &why), qPrintable(why));
        DriverRecord record;
        record.recordId = ProductionDatabase::newRecordId();
        record.runId = runId;
        record.time = run.start;
        record.station = "A";
        record.identification = "ID-over-v6";
        record.result = RecordResult::Pass;
        QVERIFY2(db.addRecord(record, &why), qPrintable(why));
    }
    const QString v6 = m_pg->ipv6Url("v6");
    QVERIFY(v6.contains("@[::1]:"));
    const CliRig::Run r = cli({"records", "--db", v6});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("ID-over-v6"), qPrintable(r.out));
}

QTEST_MAIN(TestPlantDb)
#include "tst_plantdb.moc"
