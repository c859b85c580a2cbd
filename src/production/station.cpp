#include "production/station.h"

#include "core/firmware/blprotocol.h"
#include "core/firmware/firmwareupdate.h"
#include "core/link/clock.h"
#include "core/report/reportlayout.h"
#include "core/startup/driverdetect.h"
#include "production/driveridentity.h"
#include "production/profileapply.h"

#include <QDateTime>
#include <QMutexLocker>

namespace {

// A driver counts as removed when this many presence queries in a row go
// unanswered: one lost answer on a busy bus is no removal.
constexpr int RemovedAfterSilentPolls = 2;

// Local time with its offset written out, +00:00 included, so rows of lines
// in different zones sort and compare.
QString isoTime(const QDateTime &now)
{
    const int offset = now.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

Station::Station(int index, const QString &name, std::unique_ptr<StationTool> tool,
                 const ProductionJob &job, ProductionLog &log, StationOutput &board,
                 RunControl &control)
    : m_index(index), m_name(name), m_tool(std::move(tool)), m_job(job), m_log(log),
      m_board(board), m_control(control)
{
}

Station::~Station()
{
    if (m_open)
        m_tool->close();
}

void Station::release()
{
    if (m_open)
        m_tool->close();
    m_open = false;
    m_database.reset();
    m_journal.reset();
}

bool Station::findTool()
{
    QString reason;
    if (!m_tool->find(&reason)) {
        m_endMessage = reason;
        return false;
    }
    m_open = true;
    if (m_name.isEmpty())
        m_name = m_tool->portName();
    return true;
}

bool Station::openDatabase()
{
    if (!m_job.useDatabase)
        return true;
    // Connections of the station's own, in the station's thread.
    m_database = std::make_unique<ProductionDatabase>();
    m_journal = std::make_unique<RecordJournal>();
    QString error;
    if (!m_database->open(m_job.database, &error)
        || !m_journal->open(m_job.journal, RecordJournal::Access::Write, &error)) {
        m_databaseFailed = true;
        m_endMessage = error;
        return false;
    }
    return true;
}

bool Station::plantPassed(const QString &identification, bool *passed)
{
    // While the forwarder finds the database away, no station waits for a
    // connection of its own to fail too.
    if (m_job.forwarder && m_job.forwarder->away()) {
        m_database.reset();
        return false;
    }
    QString error;
    if (!m_database) {
        m_database = std::make_unique<ProductionDatabase>();
        if (!m_database->open(m_job.database, &error)) {
            m_database.reset();
            return false;
        }
    }
    if (!m_database->identificationPassed(identification, passed, &error)) {
        m_database.reset(); // a new connection next time: the server may be back
        return false;
    }
    return true;
}

bool Station::checkDuplicate(ProductionRow &row, QString *error)
{
    if (!row.passed() || !m_journal || row.identification.isEmpty())
        return true;
    bool before = false;
    if (!m_journal->identificationPassed(row.identification, &before, error))
        return false;
    if (!before && !plantPassed(row.identification, &before))
        row.message = QStringLiteral("checked for a duplicate in this line's journal only (the "
                                     "database was away); checked again when forwarded");
    row.duplicate = before;
    if (before && m_job.failOnDuplicate) {
        row.result = RecordResult::Fail;
        row.step = Steps::text(Step::Identity);
        row.message = QStringLiteral("the identification number %1 is recorded as passed "
                                     "already (a duplicate)")
                          .arg(row.identification);
    }
    return true;
}

bool Station::record(const ProductionRow &row, bool journalUsable, bool *logged,
                     QString *error)
{
    QString logError;
    *logged = m_log.append(row, &logError);
    if (!*logged) {
        // The journal's failure, when there was one, came first.
        *error = journalUsable ? logError : *error + QStringLiteral("; ") + logError;
        return false;
    }
    if (!journalUsable)
        return false;
    if (!m_journal)
        return true;
    DriverRecord r;
    r.copyFields(row);
    r.recordId = ProductionDatabase::newRecordId();
    r.runId = m_job.runId;
    r.time = QDateTime::fromString(row.time, Qt::ISODate);
    r.result = row.result;
    // The database keeps the duration the log shows.
    r.seconds = QString::number(row.seconds, 'f', 1).toDouble();
    if (!m_journal->add(r, m_job.database.display(), error))
        return false;
    if (m_job.forwarder)
        m_job.forwarder->wake();
    return true;
}

void Station::show(StationOutput::Tone tone, const QString &text)
{
    using Tone = StationOutput::Tone;
    if (!m_board.holdsLines()) {
        m_board.show(m_index, tone, text);
        return;
    }
    if (tone == Tone::Pass || tone == Tone::Duplicate || tone == Tone::Fail
        || tone == Tone::Ended) {
        m_holding = false;
        m_board.show(m_index, tone, text);
        if (tone != Tone::Ended) {
            m_holding = true;
            m_resultShownAt = m_open ? m_tool->link().clock().now() : -1;
        }
        return;
    }
    if (m_holding) {
        // The result stays while the station waits for the next driver, and
        // at least its hold time once one has arrived.
        m_heldTone = tone;
        m_heldText = text;
        if (tone == Tone::Idle || !m_open
            || m_tool->link().clock().now() - m_resultShownAt < StationOutput::ResultHoldMs)
            return;
        m_holding = false;
    }
    m_board.show(m_index, tone, text);
}

void Station::end(StationOutput::Tone tone, const QString &message)
{
    m_endMessage = message;
    show(tone, message);
}

bool Station::toolGone()
{
    return StationTool::lost(m_tool->link());
}

bool Station::driverGone()
{
    // As the wait for its removal counts it: one lost answer is no removal.
    for (int poll = 0; poll < RemovedAfterSilentPolls; ++poll) {
        if (DriverDetect::driverAnswers(m_tool->link()))
            return false;
    }
    return true;
}

bool Station::driverOnBus(bool askBootloader, bool *toolAnswered)
{
    // The presence query, and the bootloader's request when no application
    // answers, so that a driver in update mode is seen too. The product
    // index waits for the driver's detection step.
    const DetectOutcome outcome = DriverDetect::presence(m_tool->link(), [](DetectOutcome) {},
                                                         askBootloader, toolAnswered);
    m_polled = outcome;
    return outcome == DetectOutcome::DriverPresent || outcome == DetectOutcome::UpdateMode;
}

void Station::pauseUntilNextPoll(qint64 pollStart)
{
    // The poll's own exchanges count towards its interval.
    Clock &clock = m_tool->link().clock();
    const qint64 left = PresencePollMs - (clock.now() - pollStart);
    if (left > 0)
        clock.sleep(int(left));
}

Station::Wait Station::waitForDriver()
{
    UARTSerial &link = m_tool->link();
    bool silent = false;
    while (!m_control.stopping() && !m_control.countReached()) {
        const qint64 start = link.clock().now();
        bool toolAnswered = false;
        if (driverOnBus(true, &toolAnswered)) {
            m_arrived = true;
            m_arrivedAt = start;
            return Wait::Done;
        }
        // A tool that is unplugged takes its port with it.
        if (toolGone())
            return Wait::ToolLost;
        // A tool that is there but silent is held by a bootloader that hangs
        // in a broken download: the driver must be switched off, then the
        // tool answers again. A tool that answered the presence query (with
        // no driver behind it) needs no check of its own.
        const bool answers = toolAnswered || Bootloader::toolAnswers(link);
        if (!answers && !silent)
            show(StationOutput::Tone::Fail,
                 QStringLiteral("the tool does not answer: a driver whose download broke may "
                                "hold the line - switch it off and take it off"));
        else if (answers && silent)
            show(StationOutput::Tone::Idle, QStringLiteral("waiting for a driver"));
        silent = !answers;
        pauseUntilNextPoll(start);
    }
    return Wait::Stopped;
}

Station::Wait Station::waitForRemoval()
{
    UARTSerial &link = m_tool->link();
    int silent = 0;
    while (!m_control.stopping() && !m_control.countReached()) {
        const qint64 start = link.clock().now();
        if (toolGone())
            return Wait::ToolLost;
        // A driver whose bootloader hangs after a broken download silences
        // the tool too; silence counts as removal here, and the wait for the
        // next driver tells the operator what the silent tool needs.
        // Only a driver that may have entered its bootloader (a firmware run,
        // or one found in update mode) can stay on the bus without answering
        // the presence query.
        silent = driverOnBus(m_job.image || m_updateModeSeen) ? 0 : silent + 1;
        if (silent >= RemovedAfterSilentPolls)
            return Wait::Done;
        // A silence is asked again at once (the link's frame pace is kept by
        // the reply's own poll): a lost answer is no removal, and a removal
        // need not wait for the next poll to count.
        if (silent == 0)
            pauseUntilNextPoll(start);
    }
    return Wait::Stopped;
}

namespace {

// How the end of a run names the last driver.
QString outcomeWords(const ProductionRow &row)
{
    switch (row.result) {
    case RecordResult::Pass:
        return QStringLiteral("passed");
    case RecordResult::Stopped:
        return QStringLiteral("stopped before ") + row.step;
    case RecordResult::Fault:
        return QStringLiteral("cut off by a station fault at ") + row.step;
    case RecordResult::Fail:
        break;
    }
    return QStringLiteral("failed at ") + row.step;
}

// The driver's result on the board; a duplicate passes, but is told apart
// from a pass at its first word.
QString resultLine(const ProductionRow &row)
{
    const QString seconds = QString::number(row.seconds, 'f', 1);
    switch (row.result) {
    case RecordResult::Pass:
        return QStringLiteral("%1 %2 GTIN %3 ID %4 firmware %5 (%6 s)%7")
            .arg(row.duplicate ? QStringLiteral("DUP") : QStringLiteral("PASS"), row.family,
                 row.gtin, row.identification, row.firmwareVersion, seconds,
                 row.duplicate ? QStringLiteral(": passed, but this identification number "
                                                "passed before (a duplicate)")
                               : QString());
    case RecordResult::Stopped:
        return QStringLiteral("STOPPED before %1 (%2 s)").arg(row.step, seconds);
    case RecordResult::Fault:
        return QStringLiteral("STATION FAULT at %1: %2 (%3 s)").arg(row.step, row.message, seconds);
    case RecordResult::Fail:
        break;
    }
    return QStringLiteral("FAIL at %1: %2 (%3 s)").arg(row.step, row.message, seconds);
}

StationOutput::Tone resultTone(const ProductionRow &row)
{
    using Tone = StationOutput::Tone;
    switch (row.result) {
    case RecordResult::Pass:
        return row.duplicate ? Tone::Duplicate : Tone::Pass;
    case RecordResult::Stopped:
        return Tone::Ended;
    case RecordResult::Fault:
    case RecordResult::Fail:
        break;
    }
    return Tone::Fail;
}

} // namespace

void Station::count(const ProductionRow &row)
{
    switch (row.result) {
    case RecordResult::Pass:
        ++m_passed;
        m_duplicates += row.duplicate ? 1 : 0;
        break;
    case RecordResult::Stopped:
        ++m_stopped;
        break;
    case RecordResult::Fault:
        ++m_faults;
        break;
    case RecordResult::Fail:
        ++m_failed;
        break;
    }
    // The board counts the driver as the summary will, also when the station
    // stops right after it (tool lost, records broken).
    m_board.counts(m_index, m_passed, m_duplicates, m_failed);
}

QString Station::stoppedText() const
{
    return m_lastResult.isEmpty() ? QStringLiteral("stopped")
                                  : QStringLiteral("stopped; last driver: ") + m_lastResult;
}

void Station::endToolLost()
{
    m_toolLost = true;
    end(StationOutput::Tone::Fail, QStringLiteral("the DALI interface tool on %1 stopped answering "
                                                "(unplugged?); this station stops")
                                     .arg(m_name));
}

void Station::run()
{
    while (true) {
        show(StationOutput::Tone::Idle, QStringLiteral("waiting for a driver"));
        const Wait arrived = waitForDriver();
        if (arrived == Wait::ToolLost) {
            endToolLost();
            break;
        }
        if (arrived == Wait::Stopped || !m_control.claimDriver()) {
            end(StationOutput::Tone::Ended, stoppedText());
            break;
        }
        ProductionRow row = program();
        QString error;
        QMutexLocker recording(&m_control.recordLock());
        const bool checked = checkDuplicate(row, &error);
        if (!checked)
            row.message = QStringLiteral("not checked for a duplicate and not in the journal: "
                                         "the journal failed");
        count(row);
        const bool cutOff = row.result == RecordResult::Fault && toolGone();
        // The log is the station's own record: the driver's row goes there
        // whether or not the database can take it.
        bool logged = false;
        const bool recorded = record(row, checked, &logged, &error);
        recording.unlock();
        if (!recorded) {
            m_control.setRecordBroken();
            const QString driver = outcomeWords(row);
            end(StationOutput::Tone::Fail,
                logged ? error
                             + QStringLiteral(" (the last driver, %1, is in the log %2 but not in "
                                              "the journal); the run stops")
                                   .arg(driver, m_log.path())
                       : error
                             + QStringLiteral(" (the last driver, %1, has no record); the run "
                                              "stops")
                                   .arg(driver));
            break;
        }
        if (cutOff) {
            endToolLost();
            break;
        }
        // A duplicate passes, but is told apart from a pass at its first word.
        m_lastResult = resultLine(row);
        m_lastTone = resultTone(row);
        show(m_lastTone, m_lastResult + QStringLiteral(" - remove the driver"));
        const Wait removed = waitForRemoval();
        if (removed == Wait::ToolLost) {
            endToolLost();
            break;
        }
        if (removed == Wait::Stopped) {
            end(StationOutput::Tone::Ended, stoppedText());
            break;
        }
        // A line that stays keeps the result while it waits for the next one.
        if (m_board.holdsLines())
            m_board.show(m_index, m_lastTone,
                         m_lastResult + QStringLiteral(" - put the next driver on"));
    }
    release();
}

namespace {

// The detection read a product index, of one of our families or not.
bool indexRead(DetectOutcome outcome, DriverFamily *family)
{
    return DriverDetect::familyOfOutcome(outcome, family)
           || outcome == DetectOutcome::UnrecognisedFamily;
}

QString familyName(DriverFamily family)
{
    return QString::fromLatin1(familyInfo(family).name);
}

} // namespace

// The driver being programmed: its record, and what its steps learnt of it.
struct Station::Driver
{
    ProductionRow row;
    qint64 started = 0;      // on the link's clock
    DriverFamily family;     // as far as the steps know it
    DetectOutcome outcome = DetectOutcome::NoAnswerAtAll; // the detection's
    int detectedIndex = -1;  // the product index the detection read; -1: none
    bool updateMode = false; // found waiting in its bootloader
};

ProductionRow Station::program()
{
    Driver d;
    d.started = m_tool->link().clock().now();
    d.family = m_job.family;
    ProductionRow &row = d.row;
    row.time = isoTime(m_job.wallTime());
    row.station = m_name;
    row.firmwareChecksum = m_job.checksum;
    row.firmwareFileVersion = m_job.firmwareFileVersion;
    row.operatorName = m_job.operatorName;
    row.workOrder = m_job.workOrder;
    // Each step ends the record itself when the driver goes no further.
    if (detectDriver(d) && identifyDriver(d) && (!m_job.image || updateFirmware(d))
        && applyProfile(d) && verifyProfile(d))
        finish(d, QString(), QString());
    return row;
}

void Station::finish(Driver &d, const QString &step, const QString &message)
{
    ProductionRow &row = d.row;
    row.result = step.isEmpty() ? RecordResult::Pass : RecordResult::Fail;
    row.step = step;
    // Whatever failed after the port went away failed for want of a tool:
    // the station's fault, no verdict on the driver.
    if (!row.passed() && toolGone()) {
        row.result = RecordResult::Fault;
        row.message = QStringLiteral("the DALI interface tool was lost");
    } else {
        row.message = message;
    }
    row.seconds = (m_tool->link().clock().now() - d.started) / 1000.0;
}

bool Station::fail(Driver &d, Step step, const QString &message)
{
    finish(d, Steps::text(step), message);
    return false;
}

bool Station::failedOnDriver(Driver &d, Step step, const QString &message)
{
    // A driver taken off in the middle of its programming leaves a trail of
    // unconfirmed writes or reads that do not say why: when it no longer
    // answers the presence query, that is the cause the record gives.
    if (!toolGone() && driverGone())
        return fail(d, step, QStringLiteral("the driver stopped answering (taken off?)"));
    return fail(d, step, message);
}

bool Station::stoppedBefore(Driver &d, Step step, const QString &detail)
{
    // Asked between two steps only: a step, a download above all, runs to
    // its end or its failure.
    if (!m_control.stopping())
        return false;
    const QString name = Steps::text(step);
    show(StationOutput::Tone::Ended, QStringLiteral("stopped before %1").arg(name));
    // The operator's stop is no fault of the driver's: it is recorded as
    // stopped, unless the tool went away meanwhile (a station fault). A run
    // stopped because its records failed was stopped by the line's
    // equipment, not by the operator: a station fault too.
    const bool recordsFailed = !m_control.interrupted() && m_control.recordBroken();
    finish(d, name,
           recordsFailed
               ? QStringLiteral("the run's records failed; the run was stopped before this step")
               : QStringLiteral("the run was stopped before this step") + detail);
    if (d.row.result == RecordResult::Fail)
        d.row.result = recordsFailed ? RecordResult::Fault : RecordResult::Stopped;
    return true;
}

bool Station::detectDriver(Driver &d)
{
    show(StationOutput::Tone::Working, QStringLiteral("detecting the driver"));
    // The poll that found the driver asked for its presence a moment ago:
    // a driver in update mode is not asked again, one that answered has its
    // product index read in one fast run (kept as the identity's first
    // reading of it).
    const bool polled = m_arrived && (m_polled == DetectOutcome::UpdateMode
                                      || m_polled == DetectOutcome::DriverPresent);
    m_arrived = false;
    // The driver's time counts from the poll that found it.
    if (polled)
        d.started = m_arrivedAt;
    d.outcome = m_polled;
    if (!polled)
        d.outcome = m_tool->detect();
    else if (m_polled == DetectOutcome::DriverPresent)
        d.outcome = DriverIdentity::readFamily(m_tool->link(), &d.detectedIndex);
    d.updateMode = d.outcome == DetectOutcome::UpdateMode;
    if (d.updateMode)
        m_updateModeSeen = true;
    // A driver without a working application waits in its bootloader: the
    // line's firmware for the profile's family goes onto it, as `flash
    // --family` would do.
    if (d.updateMode && !m_job.image)
        return fail(d, Step::Detect,
                    QStringLiteral("The driver is in update mode; without --firmware it "
                                   "cannot be programmed."));
    // The detection's product index is one reading like any other: a garbled
    // byte in it must not decide the family. The family is the one of the
    // product index that the identity's readings agree on.
    if (!d.updateMode && !indexRead(d.outcome, &d.family))
        return fail(d, Step::Detect, detectOutcomeText(d.outcome));
    if (d.updateMode || d.outcome != DetectOutcome::UnrecognisedFamily)
        d.row.family = familyName(d.family);
    return true;
}

bool Station::identifyDriver(Driver &d)
{
    // The identity as early as the driver tells it, so that a driver that
    // fails at a later step is recorded with it too.
    if (!d.updateMode) {
        show(StationOutput::Tone::Working, QStringLiteral("reading the identity"));
        DetectOutcome agreed = d.outcome;
        QString failure;
        if (identify(d, &failure)) {
            if (!agreedFamily(d, &agreed))
                return fail(d, Step::Detect, detectOutcomeText(agreed));
        } else if (d.outcome == DetectOutcome::UnrecognisedFamily) {
            return fail(d, Step::Detect, detectOutcomeText(d.outcome));
        } else if (d.family == m_job.family) {
            return failedOnDriver(d, Step::Identity, failure);
        }
    }
    if (d.family != m_job.family)
        return fail(d, Step::Detect,
                    QStringLiteral("the driver is %1 but the profile is for %2")
                        .arg(d.row.family, familyName(m_job.family)));
    return true;
}

bool Station::identify(Driver &d, QString *failure)
{
    DriverIdentity::Identity identity;
    *failure = DriverIdentity::readIdentity(m_tool->link(), d.detectedIndex, &identity);
    d.detectedIndex = -1; // read before the update: not the updated driver's
    ProductionRow &row = d.row;
    row.identityKnown = failure->isEmpty();
    if (!row.identityKnown)
        return false;
    row.gtin = identity.gtin;
    row.identification = identity.identification;
    row.firmwareVersion = identity.firmwareVersion;
    row.productIndex = identity.productIndex;
    return true;
}

bool Station::agreedFamily(Driver &d, DetectOutcome *agreed)
{
    *agreed = DriverDetect::familyOutcome(d.row.productIndex.toInt());
    d.row.family.clear();
    if (!DriverDetect::familyOfOutcome(*agreed, &d.family))
        return false;
    d.row.family = familyName(d.family);
    return true;
}

bool Station::updateFirmware(Driver &d)
{
    return enterUpdateMode(d) && downloadFirmware(d) && redetect(d);
}

bool Station::enterUpdateMode(Driver &d)
{
    if (d.updateMode)
        return true;
    if (stoppedBefore(d, Step::UpdateMode))
        return false;
    show(StationOutput::Tone::Working, QStringLiteral("entering update mode"));
    if (!Bootloader::enterFromApp(m_tool->link()))
        return fail(d, Step::UpdateMode, QStringLiteral("Enter bootloader from app failed."));
    return true;
}

bool Station::downloadFirmware(Driver &d)
{
    if (stoppedBefore(d, Step::Download, QStringLiteral("; the driver waits in update mode")))
        return false;
    show(StationOutput::Tone::Working, QStringLiteral("downloading the firmware"));
    int shown = 0;
    const FirmwareUpdate::Result result =
        FirmwareUpdate::download(m_tool->link(), d.family, *m_job.image, [&](int percent) {
            // A terminal line shows every tenth; a log gets no flood.
            if (percent / 10 > shown / 10 && percent < 100) {
                shown = percent;
                show(StationOutput::Tone::Working,
                     QStringLiteral("downloading the firmware %1%").arg(percent));
            }
        });
    if (result != FirmwareUpdate::Result::Done)
        return fail(d,
                    result == FirmwareUpdate::Result::InfoFailed ? Step::FirmwareInfo
                                                                 : Step::Download,
                    FirmwareUpdate::failureText(result));
    return true;
}

bool Station::redetect(Driver &d)
{
    // The new application must come up as the same family.
    show(StationOutput::Tone::Working, QStringLiteral("detecting the updated driver"));
    const DetectOutcome outcome = m_tool->detect();
    DriverFamily after;
    if (!indexRead(outcome, &after))
        return fail(d, Step::Redetect,
                    QStringLiteral("after the update: ") + detectOutcomeText(outcome));
    // The version the new application reports, beside the file's.
    show(StationOutput::Tone::Working, QStringLiteral("reading the identity"));
    QString failure;
    if (!identify(d, &failure))
        return failedOnDriver(d, Step::Identity, failure);
    const DriverFamily updated = d.family;
    DetectOutcome agreed;
    if (!agreedFamily(d, &agreed) || d.family != updated)
        return fail(d, Step::Redetect,
                    QStringLiteral("after the update: ") + detectOutcomeText(agreed));
    return true;
}

bool Station::applyProfile(Driver &d)
{
    if (stoppedBefore(d, Step::Apply))
        return false;
    show(StationOutput::Tone::Working, QStringLiteral("applying the profile"));
    // Settings are named as the family's window names them to an operator.
    QStringList refused;
    if (!ProfileApply::applyInRuns(m_tool->link(), d.family, m_job.values,
                                   [&refused](const QString &name, bool written) {
                                       if (!written)
                                           refused.append(ReportLayout::settingLabel(name));
                                   }))
        return failedOnDriver(d, Step::Apply,
                              QStringLiteral("the driver did not confirm: ")
                                  + refused.join(QStringLiteral(", ")));
    return true;
}

bool Station::verifyProfile(Driver &d)
{
    if (stoppedBefore(d, Step::Verify))
        return false;
    show(StationOutput::Tone::Working, QStringLiteral("verifying the profile"));
    QStringList differing;
    ProfileApply::readBack(m_tool->link(), d.family, m_job.values,
                           [&differing](const QString &name, const QString &difference) {
                               if (!difference.isEmpty())
                                   differing.append(ReportLayout::settingLabel(name) + " ("
                                                    + difference + ')');
                           });
    if (!differing.isEmpty())
        return failedOnDriver(d, Step::Verify,
                              QStringLiteral("the driver does not hold what was written: ")
                                  + differing.join(QStringLiteral(", ")));
    return true;
}
