/*
 * Runs a production line from the command line and turns its outcome into an exit status. run()
 * works in a fixed order: options, ports and the database argument are checked first, then the
 * profile and firmware image, then the log and database are opened, and only then are stations
 * built and handed to ProductionLine::run. The stations are built from one job, log, board and
 * control, locals of run() declared before them and so destroyed after them. SIGINT and SIGTERM
 * only set an atomic flag, which the control is given. Errors and notes go to stderr.
 */
#include "produce.h"

#include "clilink.h"
#include "exitcode.h"
#include "production/firmwareupdate.h"
#include "production/productionline.h"
#include "production/productionlog.h"
#include "production/profileapply.h"
#include "production/recorddatabase.h"
#include "production/station.h"
#include "progressreport.h"
#include "statusboard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHostInfo>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>


namespace Produce {

// A relative name, so the log lands in the current directory. It is both the default in Options
// and the name shown by help(), which keeps the two in step.
const char *const DefaultLog = "production-log.csv";

namespace {

// Hands the code back so that run() can print and leave in one statement. parse() drops the
// result, because run() itself returns ExitCode::Usage when parse() is false.
int fail(int code, const QString &message)
{
    QTextStream(stderr) << "nelo-cli: " << message << '\n';
    return code;
}

// Same output as fail() but without a code, for messages after which the run goes on or a later
// return decides the status.
void note(const QString &message)
{
    QTextStream(stderr) << "nelo-cli: " << message << '\n';
}

// Set by SIGINT and SIGTERM; the stations see it between their steps.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Does nothing but store the flag, since very little is allowed inside a signal handler. A second
// Ctrl-C stores the same value again and does not cut the current step short.
extern "C" void onStopSignal(int)
{
    g_interrupted = true;
}

// Given to ProductionLog as its way of forcing rows to disk. fsync covers only what has reached
// the descriptor, so bytes still in QFile's own buffer have to be flushed before this is called.
// errno is meaningful only because it is read straight after the failed call.
bool syncToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0 || errno == EINVAL; // EINVAL: a device without sync
}

// A station's tool as the command line finds it: the named port, or the
// one the start-up scan finds.
class CliStationTool : public StationTool
{
public:
    CliStationTool(const QString &port, bool verbose) : m_port(port), m_verbose(verbose) {}

    // Builds a fresh link on each call and keeps it only on success; on failure *reason is set and
    // m_cli is null again. The passed-over list explains a failure only for a named port; a failed
    // scan gets the general message.
    bool find(QString *reason) override
    {
        m_cli = std::make_unique<CliLink>(m_port, m_verbose);
        if (m_cli->findTool())
            return true;
        // Has to be fetched before the reset below, which destroys the link it comes from.
        const QStringList passed = m_cli->passedOver();
        *reason = m_port.isEmpty() || passed.isEmpty()
                      ? QStringLiteral("cannot find the DALI interface tool")
                      : passed.join(QStringLiteral("; "));
        m_cli.reset();
        return false;
    }
    // portName(), link() and detect() dereference m_cli unchecked, so they may be called only
    // between a successful find() and close().
    QString portName() const override { return m_cli->portName(); }
    UARTSerial &link() override { return m_cli->link(); }
    DetectOutcome detect() override { return m_cli->detect(); }
    // Destroys the link, so a reference obtained from link() must not be used afterwards. find()
    // can then be called again for a new one.
    void close() override { m_cli.reset(); }

private:
    const QString m_port;
    const bool m_verbose;
    // Null except between a successful find() and close().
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
    // False is the "flag" choice, true is "fail".
    bool failOnDuplicate = false;
    QStringList ports;
    int count = 0; // 0: until stopped
};

// False (the message on stderr) for bad usage.
bool parse(const QStringList &args, Options *o)
{
    bool haveProfile = false;
    // Each option takes exactly one value, so a round consumes two arguments. A repeated option
    // overwrites the earlier value, except --port, which adds a station each time.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool valued = a == QLatin1String("--profile") || a == QLatin1String("--firmware")
                            || a == QLatin1String("--log") || a == QLatin1String("--port")
                            || a == QLatin1String("--count") || a == QLatin1String("--db")
                            || a == QLatin1String("--operator")
                            || a == QLatin1String("--order")
                            || a == QLatin1String("--on-duplicate");
        if (!valued) {
            fail(ExitCode::Usage, a.startsWith(QLatin1String("-"))
                                      ? QStringLiteral("produce: unknown option ") + a
                                      : QStringLiteral("produce: unexpected ") + a);
            return false;
        }
        // Only the end of the arguments counts as a missing value; the next argument is taken as
        // it stands, even if it starts with a dash.
        if (i + 1 >= args.size()) {
            fail(ExitCode::Usage, QStringLiteral("produce: ") + a + " needs a value");
            return false;
        }
        const QString value = args.at(++i);
        if (a == QLatin1String("--profile")) {
            o->profile = value;
            haveProfile = true;
        } else if (a == QLatin1String("--firmware")) {
            o->firmware = value;
        } else if (a == QLatin1String("--log")) {
            o->log = value;
        } else if (a == QLatin1String("--db")) {
            o->db = value;
        } else if (a == QLatin1String("--operator")) {
            o->operatorName = value;
        } else if (a == QLatin1String("--order")) {
            o->workOrder = value;
        } else if (a == QLatin1String("--on-duplicate")) {
            if (value != QLatin1String("fail") && value != QLatin1String("flag")) {
                fail(ExitCode::Usage,
                     QStringLiteral("produce: --on-duplicate takes flag or fail"));
                return false;
            }
            o->failOnDuplicate = value == QLatin1String("fail");
        } else if (a == QLatin1String("--port")) {
            o->ports.append(value);
        } else {
            bool ok = false;
            // toInt gives 0 for text that is no number or does not fit an int. An explicit 0 is
            // refused too, so the 0 that means "until stopped" comes only from leaving the option
            // out.
            o->count = value.toInt(&ok);
            if (!ok || o->count < 1) {
                fail(ExitCode::Usage,
                     QStringLiteral("produce: --count takes a number of drivers, 1 or more"));
                return false;
            }
        }
    }
    // An empty value, as in --profile "", is refused like a missing option.
    if (!haveProfile || o->profile.isEmpty()) {
        fail(ExitCode::Usage, QStringLiteral("produce: --profile PROFILE.ini is required"));
        return false;
    }
    return true;
}

// The same device under two names is one tool: two stations would fight
// over it.
QString portKey(const QString &port)
{
    // Follows symbolic links, so a link to /dev/ttyUSB0 and /dev/ttyUSB0 itself give the same key.
    // The canonical path is empty when nothing exists at that name; the name as typed is then the
    // key.
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

} // namespace

QString help()
{
    // The markers are numbered by argument, not by place in the text: the first arg() call fills
    // %1 to %3 together, and each later call fills the lowest one left, so Success becomes %4 and
    // Usage %8. A new string or exit code means renumbering.
    return QStringLiteral(
               "Usage: nelo-cli [--verbose] produce --profile PROFILE.ini [--firmware FILE.hex]\n"
               "                [--log FILE.csv] [--db FILE|postgresql://USER@HOST[:PORT]/DBNAME]\n"
               "                [--operator NAME] [--order WORK-ORDER] [--on-duplicate flag|fail]\n"
               "                [--port [NAME=]DEVICE]... [--count N]\n"
               "Programs driver after driver on a production line. Each --port is a test\n"
               "station with its own DALI interface tool; without --port the one tool the\n"
               "start-up scan finds is the only station. Per driver a station waits until\n"
               "a driver answers, detects its family (another family than the profile's is a\n"
               "failed driver, the line goes on), with --firmware updates it, applies the\n"
               "profile and reads it back, reads the identity (bank-0 GTIN, firmware version,\n"
               "identification number, product index), records one row in the log and shows\n"
               "PASS or FAIL; then it waits until the driver is taken off. A driver in update\n"
               "mode is updated with --firmware as one of the profile's family.\n"
               "  --profile  a profile saved by the program; refused before anything is sent\n"
               "             when a value is missing or out of range, or its name names no\n"
               "             family (exit 8)\n"
               "  --firmware checked against the profile's family before any driver is touched\n"
               "  --log      CSV log (a regular file or a new one), appended to (header only\n"
               "             in a new or empty file); default\n"
               "             %1 in the current directory. Each row is on disk\n"
               "             before the station goes on; a log that cannot be written stops\n"
               "             the run (exit 8)\n"
               "  --db       the records database: an SQLite file (default %3 in the\n"
               "             current directory) or a PostgreSQL URL (the password from\n"
               "             PGPASSWORD or ~/.pgpass); each record is committed before the\n"
               "             station goes on; a database that fails stops the run (exit 8)\n"
               "  --operator, --order  the operator and the work order, in every record\n"
               "  --on-duplicate flag|fail  a driver whose identification number passed\n"
               "             before (in this database) is flagged (default), or fails\n"
               "  --port     NAME=DEVICE names a station; a bare DEVICE names itself\n"
               "  --count N  stop after N drivers in all stations together\n"
               "Log columns: %2\n"
               "Ctrl-C (or SIGTERM): every station finishes the step it is in (a download\n"
               "runs to its end), records its driver, and the run prints a summary per station.\n"
               "Exit status: %4 every driver passed; %5 a driver failed; %6 a tool did not answer\n"
               "(at the start: nothing is programmed) or stopped answering; %7 profile, firmware,\n"
               "log or database unusable; %8 usage (a port given twice, --count not a number\n"
               "above 0).\n")
        .arg(QString::fromLatin1(DefaultLog), ProductionLog::header().join(QLatin1Char(',')),
             QString::fromLatin1(DefaultDatabaseFile))
        .arg(ExitCode::Success)
        .arg(ExitCode::Communication)
        .arg(ExitCode::NoTool)
        .arg(ExitCode::FileError)
        .arg(ExitCode::Usage);
}

int run(const CliCommands::Global &global, const QStringList &args)
{
    // Looked for before parsing, so help is shown even beside options that would be refused.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << help();
        return ExitCode::Success;
    }
    Options o;
    if (!parse(args, &o))
        return ExitCode::Usage;
    // The global port becomes the first station and goes through the same naming and duplicate
    // checks as the --port ones.
    if (!global.port.isEmpty())
        o.ports.prepend(global.port);
    // NAME=DEVICE names a station; a bare device names itself.
    QStringList names, devices, keys;
    for (const QString &port : o.ports) {
        // With left=/dev/ttyUSB0 the sign is at 4, giving the name "left" and the device after it.
        // "left=" leaves the device empty and is refused. Only the first sign splits, so a device
        // may contain others.
        const int eq = port.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? port.left(eq) : port;
        const QString device = eq > 0 ? port.mid(eq + 1) : port;
        if (device.isEmpty())
            return fail(ExitCode::Usage,
                        QStringLiteral("produce: station %1 names no device").arg(name));
        // Compared by key, while the list of devices keeps the spelling given, which is what the
        // tool is opened with.
        if (keys.contains(portKey(device)))
            return fail(ExitCode::Usage,
                        QStringLiteral("produce: port %1 is given twice").arg(device));
        if (names.contains(name))
            return fail(ExitCode::Usage,
                        QStringLiteral("produce: station name %1 is given twice").arg(name));
        keys.append(portKey(device));
        names.append(name);
        devices.append(device);
    }
    DatabaseTarget target;
    QString dbError;
    // Only the argument is judged here; the database itself is opened after the log.
    if (!parseDatabaseArgument(o.db, &target, &dbError))
        return fail(ExitCode::Usage, QStringLiteral("produce: ") + dbError);

    // Everything that can be refused is refused before any tool is opened.
    ProductionJob job;
    // An empty list means the profile was accepted and job.family and job.values are usable.
    // Otherwise every line but the last is printed as a note, and the last goes out with the exit
    // code.
    const QStringList refusal = ProfileApply::loadStrict(o.profile, &job.family, &job.values);
    if (!refusal.isEmpty()) {
        for (int i = 0; i + 1 < refusal.size(); ++i)
            note(refusal.at(i));
        return fail(ExitCode::FileError, refusal.last());
    }
    HexFile::Image image;
    if (!o.firmware.isEmpty()) {
        const QFileInfo info(o.firmware);
        // Refuses directories and devices before the file is read, and tells a missing file from
        // one of the wrong kind.
        if (!info.isFile())
            return fail(ExitCode::FileError,
                        o.firmware + (info.exists() ? QStringLiteral(": not a regular file")
                                                    : QStringLiteral(": cannot open the file")));
        // Needs job.family, so the profile has to be loaded first. An empty result means the image
        // fits.
        const QString bad = FirmwareUpdate::checkImage(o.firmware, job.family, &image);
        if (!bad.isEmpty())
            return fail(ExitCode::FileError,
                        bad + QStringLiteral(" (for %1 drivers)")
                                  .arg(QString::fromLatin1(familyInfo(job.family).name)));
        // The job holds a pointer, not a copy, so image must stay alive and unchanged while
        // stations run.
        job.image = &image;
        // Padded to eight hex digits: a checksum of 0x1a2b is written as 0x00001a2b.
        job.checksum = QStringLiteral("0x%1").arg(image.checksum, 8, 16, QLatin1Char('0'));
        job.firmwareFileVersion = FirmwareUpdate::fileVersion(image);
    }
    job.operatorName = o.operatorName;
    job.workOrder = o.workOrder;
    job.failOnDuplicate = o.failOnDuplicate;
    // No driver is programmed without its record.
    ProductionLog log(syncToDisk);
    QString logError;
    if (!log.open(o.log, &logError))
        return fail(ExitCode::FileError, logError);
    note(QStringLiteral("recording to %1").arg(QFileInfo(o.log).absoluteFilePath()));

    ProductionDatabase database;
    RunInfo info;
    info.start = QDateTime::currentDateTime();
    info.host = QHostInfo::localHostName();
    info.programVersion = QStringLiteral(NELO_VERSION);
    info.operatorName = o.operatorName;
    info.workOrder = o.workOrder;
    // The directory is dropped from the record; the hash of the contents tells apart two profiles
    // of the same name.
    info.profileFile = QFileInfo(o.profile).fileName();
    info.profileSha256 = ProductionDatabase::fileSha256(o.profile, &dbError);
    if (!o.firmware.isEmpty()) {
        info.firmwareFile = QFileInfo(o.firmware).fileName();
        info.firmwareSha256 = ProductionDatabase::fileSha256(o.firmware, &dbError);
        info.firmwareChecksum = job.checksum;
    }
    for (int i = 0; i < names.size(); ++i)
        info.stations.append(names.at(i).isEmpty() ? QStringLiteral("scan") : names.at(i));
    // Comes after the log, so a refused log leaves no run begun in the database. beginRun fills
    // job.runId, which has to be there before the stations are given the job.
    if (!database.open(target, &dbError) || !database.beginRun(info, &job.runId, &dbError))
        return fail(ExitCode::FileError, dbError);
    job.useDatabase = true;
    job.database = target;
    note(QStringLiteral("recording to the database %1").arg(target.display()));

    // Without any port there is still one station; its empty device makes CliStationTool scan.
    if (names.isEmpty()) {
        names.append(QString()); // the tool the scan finds
        devices.append(QString());
    }
    // Built in the order of names, so a station's index i below is also its place on the board.
    QStringList boardNames;
    for (const QString &name : names)
        boardNames.append(name.isEmpty() ? QStringLiteral("scan") : name);
    StatusBoard board(StatusBoard::colourTerminal(ProgressReport::stdoutIsTerminal()), boardNames);
    RunControl control(o.count, g_interrupted);
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < names.size(); ++i)
        stations.push_back(std::make_unique<Station>(
            i, names.at(i), std::make_unique<CliStationTool>(devices.at(i), global.verbose), job,
            log, board, control));

    // Installed only now, so a Ctrl-C during the checks above still has its usual effect.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    const ProductionLine::Outcome outcome = ProductionLine::run(stations, control, board);
    // Each station may have its own reason for not starting, so all of them are printed before the
    // common message.
    if (outcome.notStarted) {
        for (auto &s : stations)
            if (!s->endMessage().isEmpty())
                note(s->endMessage());
        return fail(outcome.databaseFailed ? ExitCode::FileError : ExitCode::NoTool,
                    QStringLiteral("no driver was programmed"));
    }
    // A failure here is only noted; the exit status still comes from the outcome below.
    if (!database.finishRun(job.runId, QDateTime::currentDateTime(), &dbError))
        note(dbError);
    // The order of these checks is the precedence: a broken record outweighs failed drivers, and
    // those outweigh a lost tool. With failed 2 and cutOff 1, one driver failed by itself and the
    // status is Communication; with 1 and 1 the lost tool decides.
    if (outcome.recordBroken)
        return fail(ExitCode::FileError, QStringLiteral("a record could not be written"));
    // A driver cut off by its lost tool is the tool's failure, not the driver's.
    if (outcome.failed > outcome.cutOff)
        return ExitCode::Communication;
    if (outcome.toolLost)
        return fail(ExitCode::NoTool, QStringLiteral("a station lost its tool"));
    return ExitCode::Success;
}

} // namespace Produce
