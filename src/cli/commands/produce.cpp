#include "cli/produce.h"

#include "cli/cliargs.h"
#include "cli/clicommand.h"
#include "cli/clienvironment.h"
#include "cli/clilink.h"
#include "cli/commands/commandsupport.h"
#include "cli/exitcode.h"
#include "cli/statusboard.h"
#include "core/common/programversion.h"
#include "core/firmware/firmwareupdate.h"
#include "production/productionline.h"
#include "production/productionlog.h"
#include "production/profileapply.h"
#include "production/recorddatabase.h"
#include "production/station.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QMutexLocker>

#include <atomic>
#include <memory>
#include <vector>

namespace Produce {

const char *const DefaultLog = "production-log.csv";
// Long enough for a database restart or a failover to a standby, short
// enough that an operator waits for it at the end of a shift.
constexpr int DefaultForwardWaitS = 60;
// A second stop signal waits only as long as a database that is there takes
// to have the run's end; one that is away finds it in the journal later.
constexpr int EndAtOnceWaitS = 2;

namespace {

// A station's tool as the command line finds it: the named port, or the
// one the start-up scan finds.
class CliStationTool : public StationTool
{
public:
    CliStationTool(const QString &port, bool verbose, CliEnvironment &env)
        : m_port(port), m_verbose(verbose), m_env(env)
    {
    }

    bool find(QString *reason) override
    {
        m_cli = std::make_unique<CliLink>(m_port, m_verbose, m_env);
        if (m_cli->findTool())
            return true;
        const QStringList passed = m_cli->passedOver();
        *reason = m_port.isEmpty() || passed.isEmpty()
                      ? QStringLiteral("cannot find the DALI interface tool")
                      : passed.join(QStringLiteral("; "));
        m_cli.reset();
        return false;
    }
    QString portName() const override { return m_cli->portName(); }
    UARTSerial &link() override { return m_cli->link(); }
    DetectOutcome detect() override { return m_cli->detect(); }
    void close() override { m_cli.reset(); }

private:
    const QString m_port;
    const bool m_verbose;
    CliEnvironment &m_env;
    std::unique_ptr<CliLink> m_cli;
};

// The options of one run.
struct Options
{
    QString profile;
    QString firmware;
    QString log = QString::fromLatin1(DefaultLog);
    QString db;
    QString operatorName;
    QString workOrder;
    bool failOnDuplicate = false;
    QString journal; // empty: beside the log
    int forwardWaitS = DefaultForwardWaitS;
    QStringList ports;
    int count = 0; // 0: until stopped
};

// False (the message on stderr) for bad usage.
bool parse(CliOutput &io, const QStringList &args, Options *o)
{
    CliSyntax syntax = CliRegistry::find(QStringLiteral("produce"))->syntax();
    syntax.dashWords = true;
    syntax.others = CliSyntax::Others::Refuse;
    syntax.check = [](const QString &option, const QString &value) {
        if (option == QLatin1String("--on-duplicate") && value != QLatin1String("fail")
            && value != QLatin1String("flag"))
            return QStringLiteral("produce: --on-duplicate takes flag or fail");
        bool ok = false;
        if (option == QLatin1String("--count") && (value.toInt(&ok) < 1 || !ok))
            return QStringLiteral("produce: --count takes a number of drivers, 1 or more");
        if (option == QLatin1String("--forward-wait") && (value.toInt(&ok) < 0 || !ok))
            return QStringLiteral("produce: --forward-wait takes a number of seconds, 0 or "
                                  "more");
        return QString();
    };
    CliArgs p;
    QString error;
    if (!CliArgs::read(args, syntax, &p, &error)) {
        io.fail(ExitCode::Usage, error);
        return false;
    }
    if (!p.has("--profile") || p.value("--profile").isEmpty()) {
        io.fail(ExitCode::Usage, QStringLiteral("produce: --profile PROFILE.ini is required"));
        return false;
    }
    o->profile = p.value("--profile");
    o->firmware = p.value("--firmware");
    if (p.has("--log"))
        o->log = p.value("--log");
    o->db = p.value("--db");
    o->operatorName = p.value("--operator");
    o->workOrder = p.value("--order");
    o->failOnDuplicate = p.value("--on-duplicate") == QLatin1String("fail");
    o->ports = p.values.value("--port");
    o->count = p.has("--count") ? p.value("--count").toInt() : 0;
    o->journal = p.has("--journal") ? p.value("--journal") : RecordJournal::pathBeside(o->log);
    if (p.has("--forward-wait"))
        o->forwardWaitS = p.value("--forward-wait").toInt();
    return true;
}

// The same device under two names is one tool: two stations would fight
// over it.
QString portKey(const QString &port)
{
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

int exitStatus(CliOutput &io, const ProductionLine::Outcome &outcome,
               const std::vector<std::unique_ptr<Station>> &stations)
{
    if (outcome.notStarted) {
        for (auto &s : stations)
            if (!s->endMessage().isEmpty())
                io.note(s->endMessage());
        return io.fail(outcome.databaseFailed ? ExitCode::FileError : ExitCode::NoTool,
                       QStringLiteral("no driver was programmed"));
    }
    if (outcome.recordBroken)
        return io.fail(ExitCode::FileError, QStringLiteral("a record could not be written"));
    // A driver cut off by its lost tool is the tool's failure, not the driver's.
    if (outcome.failed > 0)
        return ExitCode::Communication;
    if (outcome.toolLost)
        return io.fail(ExitCode::NoTool, QStringLiteral("a station lost its tool"));
    return ExitCode::Success;
}

// The end of the run's records: the run's end after its records, what the
// database could not take before --forward-wait was over, and the duplicates
// found once it was back. The exit status: 0 when all is in the database.
int endForwarding(CliOutput &io, RecordForwarder &forwarder, RecordJournal &journal,
                  int waitS, const DatabaseTarget &target, qint64 runId, const QDateTime &end)
{
    QString error;
    int status = ExitCode::Success;
    if (!journal.addRunEnd(runId, end, target.display(), &error)) {
        io.note(error);
        status = ExitCode::FileError;
    }
    if (forwarder.away() && waitS > 0)
        io.note(QStringLiteral("the database is away: waiting up to %1 s for it to take what "
                               "waits in the journal")
                    .arg(waitS));
    forwarder.finish(waitS * 1000);
    const RecordForwarder::Tally tally = forwarder.tally();
    if (tally.lateDuplicates > 0)
        io.note(QStringLiteral("%1 duplicates found after the database returned")
                    .arg(tally.lateDuplicates));
    // Counted in the journal itself, once the forwarder has stopped.
    QVector<RecordJournal::Waiting> counts;
    if (!journal.waitingCounts(&counts, &error)) {
        io.note(error);
        return ExitCode::FileError;
    }
    for (const RecordJournal::Waiting &w : counts) {
        if (w.database != target.display())
            continue;
        io.note(QStringLiteral("%1 records%2 wait in the journal %3: the database did not take "
                               "them; forward them with nelo-cli records --forward --journal %3 "
                               "--db %4, or the next produce with this journal does")
                    .arg(w.records)
                    .arg(w.runEnds > 0 ? QStringLiteral(" (and the run's end)") : QString())
                    .arg(journal.path(), target.display()));
        return status == ExitCode::FileError ? status : ExitCode::RecordsWaiting;
    }
    return status;
}

// The stations as --port names them: NAME=DEVICE names a station, a bare
// device names itself. False with the usage error in *error.
bool readStations(const QStringList &ports, QStringList *names, QStringList *devices,
                  QString *error)
{
    QStringList keys;
    for (const QString &port : ports) {
        const int eq = port.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? port.left(eq) : port;
        const QString device = eq > 0 ? port.mid(eq + 1) : port;
        if (device.isEmpty())
            *error = QStringLiteral("produce: station %1 names no device").arg(name);
        else if (keys.contains(portKey(device)))
            *error = QStringLiteral("produce: port %1 is given twice").arg(device);
        else if (names->contains(name))
            *error = QStringLiteral("produce: station name %1 is given twice").arg(name);
        if (!error->isEmpty())
            return false;
        keys.append(portKey(device));
        names->append(name);
        devices->append(device);
    }
    return true;
}

// The profile and the firmware every station programs, checked before any
// tool is opened. ExitCode::Success, or the status of the refusal.
int loadJob(CliOutput &io, const Options &o, ProductionJob *job, HexFile::Image *image)
{
    const QStringList refusal = ProfileApply::loadStrict(o.profile, &job->family, &job->values);
    if (!refusal.isEmpty()) {
        for (int i = 0; i + 1 < refusal.size(); ++i)
            io.note(refusal.at(i));
        return io.fail(ExitCode::FileError, refusal.last());
    }
    if (!o.firmware.isEmpty()) {
        const QFileInfo info(o.firmware);
        if (!info.isFile())
            return io.fail(ExitCode::FileError,
                           o.firmware
                               + (info.exists() ? QStringLiteral(": not a regular file")
                                                : QStringLiteral(": cannot open the file")));
        const QString bad = FirmwareUpdate::checkImage(o.firmware, job->family, image);
        if (!bad.isEmpty())
            return io.fail(ExitCode::FileError,
                           bad + QStringLiteral(" (for %1 drivers)")
                                     .arg(QString::fromLatin1(familyInfo(job->family).name)));
        job->image = image;
        job->checksum = QStringLiteral("0x%1").arg(image->checksum, 8, 16, QLatin1Char('0'));
        job->firmwareFileVersion = FirmwareUpdate::fileVersion(*image);
    }
    job->operatorName = o.operatorName;
    job->workOrder = o.workOrder;
    job->failOnDuplicate = o.failOnDuplicate;
    return ExitCode::Success;
}

// The run's row in the database, but for its start.
RunInfo runInfo(const Options &o, const ProductionJob &job, const QStringList &stations)
{
    RunInfo info;
    QString error; // a file that cannot be read has no checksum
    info.host = QHostInfo::localHostName();
    info.programVersion = ProgramVersion::full();
    info.operatorName = o.operatorName;
    info.workOrder = o.workOrder;
    info.profileFile = QFileInfo(o.profile).fileName();
    info.profileSha256 = ProductionDatabase::fileSha256(o.profile, &error);
    if (!o.firmware.isEmpty()) {
        info.firmwareFile = QFileInfo(o.firmware).fileName();
        info.firmwareSha256 = ProductionDatabase::fileSha256(o.firmware, &error);
        info.firmwareChecksum = job.checksum;
    }
    info.stations = stations;
    return info;
}

// The run's records: its row in the database, the journal the stations
// commit to, the forwarder that takes the journal on to the database, and
// the log.
class RunRecords
{
public:
    RunRecords(CliEnvironment &env, const Options &o, const DatabaseTarget &target,
               ProductionJob &job, ProductionLog &log, StatusBoard &board, const RunInfo &info)
        : m_env(env), m_o(o), m_target(target), m_job(job), m_log(log), m_board(board),
          m_info(info)
    {
    }

    // The database is the likelier refusal (a server away, a file of
    // another program, no right to write): it is asked first, so a refused
    // run leaves no log behind.
    bool open()
    {
        CliOutput &io = m_env.output;
        QString error;
        m_info.start = m_env.now();
        if (!m_database.open(m_target, &error)
            || !m_journal.open(m_o.journal, RecordJournal::Access::Create, &error)
            || !m_database.beginRun(m_info, &m_job.runId, &error)) {
            m_status = io.fail(ExitCode::FileError, error);
            return false;
        }
        m_database.close(); // the stations and the forwarder have their own
        m_job.useDatabase = true;
        m_job.database = m_target;
        m_job.journal = m_journal.path();
        // What an earlier run left for this database goes first. From here
        // the run row gets its end through the journal.
        m_forwarder = std::make_unique<RecordForwarder>(m_journal.path(), m_target,
                                                        *m_env.recordsClock, m_board, m_env.now);
        m_job.forwarder = m_forwarder.get();
        m_forwarder->start();
        m_runBegun = true;
        io.note(QStringLiteral("recording to the database %1 through the journal %2")
                    .arg(m_target.display(), m_journal.path()));
        if (!m_log.open(m_o.log, &error)) {
            m_status = io.fail(ExitCode::FileError, error);
            return false;
        }
        io.note(QStringLiteral("recording to %1").arg(QFileInfo(m_o.log).absoluteFilePath()));
        return true;
    }

    // The run row, once begun, gets its end however the run ends: through
    // the journal, after the run's records.
    int end(int waitS)
    {
        const int status = m_runBegun ? endForwarding(m_env.output, *m_forwarder, m_journal,
                                                      waitS, m_target, m_job.runId, m_env.now())
                                      : int(ExitCode::Success);
        m_runBegun = false;
        return status;
    }

    // The status when the records could not be made.
    int failedStatus() const { return m_status; }

private:
    CliEnvironment &m_env;
    const Options &m_o;
    const DatabaseTarget &m_target;
    ProductionJob &m_job;
    ProductionLog &m_log;
    StatusBoard &m_board;
    RunInfo m_info;
    ProductionDatabase m_database;
    RecordJournal m_journal;
    std::unique_ptr<RecordForwarder> m_forwarder;
    bool m_runBegun = false;
    int m_status = ExitCode::Success;
};

// The stations from the first tool found to the end of the run and its
// records; the run's exit status.
int runStations(CliEnvironment &env, const Options &o, bool verbose, const QStringList &names,
                const QStringList &devices, const ProductionJob &job, ProductionLog &log,
                StatusBoard &board, RunRecords &records)
{
    CliOutput &io = env.output;
    static const std::atomic<bool> neverInterrupted{false};
    RunControl control(o.count, env.interrupted ? *env.interrupted : neverInterrupted);
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < names.size(); ++i)
        stations.push_back(std::make_unique<Station>(
            i, names.at(i), std::make_unique<CliStationTool>(devices.at(i), verbose, env), job,
            log, board, control));

    if (env.catchStopSignals)
        env.catchStopSignals();
    if (env.endAtOnce)
        control.setEndAtOnce(env.endAtOnceRequested);

    const ProductionLine::Outcome outcome =
        ProductionLine::run(stations, control, board, [&records] { return records.open(); });
    if (outcome.endedAtOnce) {
        // No station is half-way through a record while the lock is held;
        // what waits for the database stays in the journal.
        QMutexLocker recording(&control.recordLock());
        records.end(EndAtOnceWaitS);
        board.note(CliCommands::tr("ended at once: what was recorded stays; a driver still "
                                   "being programmed has no record"));
        env.endAtOnce();
    }
    const int recordsEnd = records.end(o.forwardWaitS);
    if (outcome.recordsFailed)
        return records.failedStatus();
    const int status = exitStatus(io, outcome, stations);
    // Records left in the journal are the plant's to fetch: their status
    // comes before a driver's failure or a lost tool.
    return status == ExitCode::FileError || recordsEnd == ExitCode::Success ? status : recordsEnd;
}

} // namespace

int run(CliEnvironment &env, const CliCommands::Global &global, const QStringList &args)
{
    CliOutput &io = env.output;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        io.out() << CliRegistry::find(QStringLiteral("produce"))->helpText();
        return ExitCode::Success;
    }
    Options o;
    if (!parse(io, args, &o))
        return ExitCode::Usage;
    if (!global.port.isEmpty())
        o.ports.prepend(global.port);
    QStringList names, devices;
    QString error;
    if (!readStations(o.ports, &names, &devices, &error))
        return io.fail(ExitCode::Usage, error);
    DatabaseTarget target;
    if (!parseDatabaseArgument(o.db, &target, &error))
        return io.fail(ExitCode::Usage, QStringLiteral("produce: ") + error);

    // Everything that can be refused is refused before any tool is opened.
    ProductionJob job;
    HexFile::Image image;
    const int refused = loadJob(io, o, &job, &image);
    if (refused != ExitCode::Success)
        return refused;
    job.wallTime = env.now;
    // No driver is programmed without its record. What can be refused is
    // refused before anything is made: the log here, the tools next; the
    // log and the database are made once every station has its tool.
    if (!ProductionLog::check(o.log, &error) || !RecordJournal::check(o.journal, &error))
        return io.fail(ExitCode::FileError, error);
    ProductionLog log(env.syncToDisk);

    if (names.isEmpty()) {
        names.append(QString()); // the tool the scan finds
        devices.append(QString());
    }
    QStringList boardNames;
    for (const QString &name : names)
        boardNames.append(name.isEmpty() ? QStringLiteral("scan") : name);
    StatusBoard board(io, io.outIsTerminal(), boardNames, StatusBoard::coloursAllowed());
    RunRecords records(env, o, target, job, log, board, runInfo(o, job, boardNames));
    return runStations(env, o, global.verbose, names, devices, job, log, board, records);
}

CliCommand command()
{
    using V = ProgramOption::Value;
    CliCommand c;
    c.name = QStringLiteral("produce");
    c.summary = QStringLiteral("program driver after driver on a production line");
    const QString database = QStringLiteral("FILE|postgresql://USER@HOST[:PORT]/DBNAME");
    ProgramOption profile{QStringLiteral("--profile"), QStringLiteral("PROFILE.ini"),
                          QStringLiteral("a profile saved by the program; refused before "
                                         "anything is sent when a value is missing or out of "
                                         "range, or its name names no family"),
                          V::File};
    profile.required = true;
    ProgramOption port{QStringLiteral("--port"), QStringLiteral("[NAME=]DEVICE"),
                       QStringLiteral("a test station with its own DALI interface tool: "
                                      "NAME=DEVICE names the station, a bare DEVICE names "
                                      "itself"),
                       V::Port};
    port.repeats = true;
    ProgramOption duplicate{QStringLiteral("--on-duplicate"), QStringLiteral("flag|fail"),
                            QStringLiteral("a driver whose identification number passed before "
                                           "(in this database) is flagged (default), or fails"),
                            V::Choice};
    duplicate.choices = QStringList{QStringLiteral("flag"), QStringLiteral("fail")};
    c.options = {
        profile,
        {QStringLiteral("--firmware"), QStringLiteral("FILE.hex"),
         QStringLiteral("updates each driver's firmware; checked against the profile's family "
                        "before any driver is touched"),
         V::File},
        {QStringLiteral("--log"), QStringLiteral("FILE.csv"),
         QStringLiteral("the CSV log (a regular file or a new one), appended to (header only "
                        "in a new or empty file); default %1 in the current directory. Each "
                        "row is on disk before the station goes on; a log that cannot be "
                        "written stops the run")
             .arg(QString::fromLatin1(DefaultLog)),
         V::File},
        {QStringLiteral("--db"), database,
         QStringLiteral("the records database: an SQLite file (default %1 in the current "
                        "directory) or a PostgreSQL URL (the password from PGPASSWORD or "
                        "~/.pgpass; after '?' connection parameters such as "
                        "sslmode=verify-full&sslrootcert=FILE; several hosts, host1,host2, with "
                        "target_session_attrs=read-write follow a failover). Each record is "
                        "committed to the journal before the station goes on and forwarded "
                        "from there; while the database is away the line goes on")
             .arg(QString::fromLatin1(DefaultDatabaseFile)),
         V::File},
        {QStringLiteral("--journal"), QStringLiteral("FILE"),
         QStringLiteral("the line's journal of records (SQLite), default the log's name with "
                        ".journal for .csv; what an earlier run left in it is forwarded first. "
                        "A journal that cannot be written stops the run"),
         V::File},
        {QStringLiteral("--forward-wait"), QStringLiteral("SECONDS"),
         QStringLiteral("at the end of the run, how long to wait for the database to take what "
                        "waits in the journal (default %1)")
             .arg(DefaultForwardWaitS),
         V::Number},
        {QStringLiteral("--operator"), QStringLiteral("NAME"),
         QStringLiteral("the operator, in every record"), V::Text},
        {QStringLiteral("--order"), QStringLiteral("WORK-ORDER"),
         QStringLiteral("the work order, in every record"), V::Text},
        duplicate,
        port,
        {QStringLiteral("--count"), QStringLiteral("N"),
         QStringLiteral("stop after N drivers in all stations together"), V::Number},
    };
    c.description = QStringList{
        QStringLiteral(
            "Programs driver after driver on a production line. Each --port is a test station "
            "with its own DALI interface tool; without --port the one tool the start-up scan "
            "finds is the only station. Per driver a station waits until a driver answers, "
            "detects its family and reads its identity right away (bank-0 GTIN, firmware "
            "version, identification number, product index; another family than the profile's "
            "is a failed driver, the line goes on), with --firmware updates it and reads the "
            "identity again, applies the profile and reads it back, records one row in the log "
            "and shows PASS, DUP (passed, but recorded as passed before) or FAIL; then it waits "
            "until the driver is taken off. A driver in update mode is updated with --firmware "
            "as one of the profile's family."),
        QStringLiteral("Log columns: %1.").arg(ProductionLog::header().join(QStringLiteral(", "))),
        QStringLiteral("Ctrl-C (or SIGTERM, or SIGHUP from a closed terminal): every station "
                       "finishes the step it is in (a download runs to its end), records its "
                       "driver (result stopped: neither passed nor failed), and the run prints a "
                       "summary per station. A second one ends the run at once: a driver still "
                       "being programmed has no record."),
        QStringLiteral("A driver cut off by its station's equipment (its tool lost, or the run "
                       "stopped because its records failed) is recorded with the result fault: "
                       "no verdict on the driver, counted apart in the summary and in no "
                       "yield.")};
    c.exits = {{ExitCode::Success, QStringLiteral("every driver passed")},
               {ExitCode::Usage, QStringLiteral("usage error: a port given twice, --count not a "
                                                "number above 0")},
               {ExitCode::NoTool, QStringLiteral("a tool did not answer (at the start: nothing "
                                                 "is programmed, no log or database is made) or stopped "
                                                 "answering")},
               {ExitCode::FileError, QStringLiteral("profile, firmware, log or database "
                                                    "unusable")},
               {ExitCode::Communication, QStringLiteral("a driver failed")},
               {ExitCode::RecordsWaiting, QStringLiteral("records wait in the journal: the "
                                                         "database did not take them before "
                                                         "--forward-wait was over")}};
    c.examples = QStringList{QStringLiteral("nelo-cli produce --profile configNELO_R3C.ini --firmware app.hex "
                                 "--port A=/dev/ttyUSB0 --port B=/dev/ttyUSB1"),
                  QStringLiteral("two stations, each driver updated and programmed")};
    c.usesTool = true;
    c.run = run;
    return c;
}

} // namespace Produce
