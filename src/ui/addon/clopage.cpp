/*
 * Keeps an eight-step lumen profile in the form's spin boxes, draws it as a chart and exchanges
 * it, the channels' current times and the enable byte with the driver. Profile and time transfers
 * run in workers: a starting method disables the buttons of its group, and the matching show
 * method, given the sender, drops reports of an outdated worker and frees the buttons when the
 * transfer ends. The profile and the times have separate button groups, so one stays usable while
 * the other is busy. The enable byte is read and written directly, without a worker.
 */
#include "ui/addon/clopage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitems.h"
#include "core/addon/clobank.h"
#include "core/addon/levelbyte.h"
#include "ui/addon/profilepages.h"
#include "core/addon/profileseries.h"
#include "ui/addon/stopworkers.h"
#include "ui/common/prompts.h"
#include "core/link/uartdrv.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

QT_CHARTS_USE_NAMESPACE

using BankItems::text;

CloPage::CloPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                 Prompts &prompts, StatusLine status, int family, bool broadcast)
    : AddonPage(ui, link, window, std::move(status)), m_prompts(prompts),
      m_family(family), m_broadcast(broadcast)
{
}

CloPage::~CloPage() = default;

void CloPage::stop()
{
    // A stopped worker may never send the report that frees its buttons, so both groups are
    // enabled below, once the workers are stopped.
    stopWorkersTogether(m_threadReadCLO, m_threadWriteCLO, m_threadReadCLOTime,
                        m_threadWriteCLOTime);
    // A window opened again starts with its buttons usable.
    setInfoButtons(true);
    setTimeButtons(true);
}

// ---------------------------------------------------------------- widgets

QList<QSpinBox *> CloPage::hourBoxes() const
{
    // The order is the step order: showStep() picks a box by step and stepsChanged() compares
    // neighbours, so a box out of place would mix up the profile. percentBoxes() has to keep the
    // same order.
    return {ui->spinBoxCLOHour1, ui->spinBoxCLOHour2, ui->spinBoxCLOHour3, ui->spinBoxCLOHour4,
            ui->spinBoxCLOHour5, ui->spinBoxCLOHour6, ui->spinBoxCLOHour7, ui->spinBoxCLOHour8};
}

QList<QSpinBox *> CloPage::percentBoxes() const
{
    return {ui->spinBoxCLOPercent1, ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3,
            ui->spinBoxCLOPercent4, ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6,
            ui->spinBoxCLOPercent7, ui->spinBoxCLOPercent8};
}

QLineEdit *CloPage::timeField(int block) const
{
    // Blocks count from 1 and the array from 0, so block 3 is fields[2]. The index is not checked:
    // the caller has to pass 1 to 3.
    QLineEdit *const fields[] = {ui->lineEditCLOCurrentTimes1, ui->lineEditCLOCurrentTimes2,
                                 ui->lineEditCLOCurrentTimes3};
    return fields[block - 1];
}

void CloPage::setInfoButtons(bool enable)
{
    ProfilePages::enableReadButton(ui->btnReadCLO, enable, m_broadcast);
    ui->btnWriteCLO->setEnabled(enable);
}

void CloPage::setTimeButtons(bool enable)
{
    ProfilePages::enableReadButton(ui->btnReadCLOCurrentTime_2, enable, m_broadcast);
    ui->btnWriteCLOCurrentTime->setEnabled(enable);
}

void CloPage::adaptToFamily()
{
    const QString names[] = {text("CH1 start time"), text("CH2 start time"),
                             text("CH3 start time")};
    // One row per current-time block: its name, its field and its "hours".
    struct Row
    {
        QLabel *name;
        QWidget *field;
        QLabel *unit;
    };
    const Row rows[] = {
        {ui->label_69, ui->lineEditCLOCurrentTimes1, ui->label_51},
        {ui->label_71, ui->lineEditCLOCurrentTimes2, ui->label_75},
        {ui->label_73, ui->lineEditCLOCurrentTimes3, ui->label_78},
    };
    // The family's blocks are its channels in order; a block it does not keep
    // is hidden. The two-channel driver keeps its CH2 in the third row.
    const QList<int> blocks = CloBank::currentTimeBlocks(m_family);
    for (int row = 0; row < CloBank::Blocks; ++row) {
        const Row &r = rows[row];
        r.name->setText(names[row]);
        // The position in the family's list gives the channel name, the row number gives the
        // block. With blocks 1 and 3, row 2 looks for block 3, finds it at position 1 and is named
        // CH2, while row 1 looks for block 2, gets -1 and is hidden.
        const int channel = blocks.indexOf(row + 1);
        if (channel < 0) {
            r.name->hide();
            r.field->hide();
            r.unit->hide();
        } else {
            r.name->setText(names[channel]);
        }
    }
}

// ---------------------------------------------------------------- chart

void CloPage::drawChart(QLineSeries *series) const
{
    QList<int> hours, percents;
    for (QSpinBox *box : hourBoxes())
        hours.append(box->value());
    for (QSpinBox *box : percentBoxes())
        percents.append(box->value());
    series->replace(ProfileSeries::cloPoints(hours, percents));
}

void CloPage::createChart()
{
    auto *series = new QLineSeries;
    drawChart(series);

    auto *time = new QValueAxis;
    time->setRange(0, 255);
    time->setTickCount(11);
    time->setMinorTickCount(1);
    time->setLabelFormat(QStringLiteral("%d"));
    ProfilePages::showProfile(ui->ChartViewCLO, series, time, 9, text("Operation Time (K Hours)"),
                              {50, 60, 80, 100, 120, 140, 150});

    // The switch buttons follow the driver's enable byte.
    readEnableState();
}

void CloPage::readEnableState()
{
    nameOperation(text("Read CLO module state"));
    const int enable = CloBank::readEnable(link);
    if (enable == UARTSerial::ReadFailed) {
        showStatus(text("Initialize CLO module failed."));
        return;
    }
    // Zero leaves Enable usable and any other byte leaves Disable usable. After a failed read this
    // point is not reached, and both buttons stay as they were.
    ui->btnCLOEnable->setEnabled(enable == 0);
    ui->btnCLODisable->setEnabled(enable != 0);
}

// ---------------------------------------------------------------- steps

void CloPage::stepsChanged()
{
    // The boxes this run sets come back here; the run already covers them,
    // so the cascade costs one chart and one enable read, not one per box.
    if (m_editing)
        return;
    // Set before the first box changes, because setValue() and setMinimum() can both signal a
    // change.
    m_editing = true;
    // The loop below has to run upwards, since each step takes its minimum from a value the pass
    // before may have lifted. With 0, 10 and 5 in the first three boxes, the third gets minimum 10
    // and its value rises to 10, which is then the minimum of the fourth. Lowering a step later
    // lowers the minimum of the next one, but not its value.
    const QList<QSpinBox *> hours = hourBoxes();
    // A profile starts at operating time 0.
    hours[0]->setValue(0);
    // Times never decrease: a raised minimum lifts the later steps with it.
    for (int k = 1; k < hours.size(); ++k)
        hours[k]->setMinimum(hours[k - 1]->value());
    m_editing = false;
    createChart();
}

void CloPage::readSteps(CodeReport report)
{
    startOperation(text("Reading CLO information..."));
    setInfoButtons(false);
    m_threadReadCLO.start(new ThreadReadCLOInfo(link), &ThreadReadCLOInfo::SigReadResultType,
                          m_window, report);
}

void CloPage::showStep(const QObject *worker, int code, int value)
{
    // The way to free the buttons is handed over with the failure text, because the return below
    // skips the success branch at the end that would do it.
    if (!stepToShow(m_threadReadCLO.isCurrent(worker), code,
                    text("Read CLO information failed."), [this] { setInfoButtons(true); }))
        return;
    const int step = CloBank::stepOfCode(code);
    if (code == 0) {
        // Step 1 always starts at 0 here; a driver that says otherwise is
        // reported, not copied.
        if (value != 0)
            m_prompts.notice(m_window, Prompts::NoticeKind::Information, text("Tip"),
                             text("The first time step is not 0. Please reset it before "
                                  "enable the CLO."));
    } else if (CloBank::isTimeCode(code)) {
        hourBoxes()[step]->setValue(value);
    } else {
        percentBoxes()[step]->setValue(LevelByte::toPercent(value));
    }
    // The codes start at 0, so InfoCodes - 1 is the last one and ends the read; until then the
    // buttons stay as readSteps() left them.
    if (code == CloBank::InfoCodes - 1) {
        showStatus(text("Read CLO information successfully."));
        setInfoButtons(true);
    }
}

void CloPage::writeSteps(Report report)
{
    const QList<QSpinBox *> percents = percentBoxes();
    // The check gives the number of the step that is too high, or 0 if there is none. It comes
    // before the buttons are disabled, so a refused write leaves nothing to restore.
    if (const int step = ProfilePages::stepAbove100(percents)) {
        showStatus(text("The level of step %1 should not be above 100 %.").arg(step));
        return;
    }
    startOperation(text("Writing CLO information..."));
    setInfoButtons(false);
    // The boxes are read here and the worker gets plain numbers, so edits made during the write do
    // not reach it.
    QList<int> times, levelBytes;
    for (QSpinBox *box : hourBoxes())
        times.append(box->value());
    for (QSpinBox *box : percents)
        levelBytes.append(LevelByte::fromPercent(box->value()));
    m_threadWriteCLO.start(new ThreadWriteCLOInfo(link, times, levelBytes),
                           &ThreadWriteCLOInfo::SigReadResultType, m_window, report);
}

void CloPage::showStepsWritten(const QObject *worker, int result)
{
    if (!m_threadWriteCLO.isCurrent(worker))
        return;
    if (result == BankAccess::Done)
        showStatus(text("Write CLO information successfully."));
    else if (result == CloBank::BadLists)
        showStatus(text("The CLO time and ratio steps should be 8."));
    else
        showStatus(text("Write CLO information failed."));
    setInfoButtons(true);
}

// ---------------------------------------------------------------- current times

void CloPage::readCurrentTimes(TimeReport report)
{
    startOperation(text("Reading CLO current time..."));
    setTimeButtons(false);
    // The worker gets the same family that showCurrentTime() uses to recognise the last block; if
    // the two differed, the buttons might not come back.
    m_threadReadCLOTime.start(new ThreadReadCLOCurretnTime(link, m_family),
                              &ThreadReadCLOCurretnTime::SigReadResultType, m_window, report);
}

void CloPage::showCurrentTime(const QObject *worker, int code, quint32 seconds)
{
    if (!stepToShow(m_threadReadCLOTime.isCurrent(worker), code,
                    text("Reading CLO current time failed."), [this] { setTimeButtons(true); }))
        return;
    // Codes count from 0 and blocks from 1: code 2 fills the field of block 3.
    const int block = code + 1;
    timeField(block)->setText(CloBank::hoursText(seconds));
    // The read ends at the last block the family lists, not at a fixed code, so a family ending
    // with block 3 finishes at code 2. The list must not be empty, as last() needs an element.
    if (block == CloBank::currentTimeBlocks(m_family).last()) {
        showStatus(text("Reading CLO current time successfully."));
        setTimeButtons(true);
    }
}

void CloPage::clearCurrentTimes(Report report)
{
    startOperation(text("Writing CLO current times..."));
    setTimeButtons(false);
    m_threadWriteCLOTime.start(new ThreadWriteCLOTime(link, {0, 0, 0}, m_family),
                               &ThreadWriteCLOTime::SigReadResultType, m_window, report);
}

void CloPage::showTimesCleared(const QObject *worker, int result)
{
    if (!m_threadWriteCLOTime.isCurrent(worker))
        return;
    if (result == BankAccess::Done) {
        // The cleared channels now count from zero; show that rather than
        // the times read before.
        for (int block : CloBank::currentTimeBlocks(m_family))
            timeField(block)->setText(CloBank::hoursText(0));
        showStatus(text("Write CLO current time successfully."));
    } else {
        showStatus(text("Write CLO current time failed."));
    }
    setTimeButtons(true);
}

// ---------------------------------------------------------------- switch

void CloPage::switchClo(bool on)
{
    nameOperation(on ? text("Enable CLO module") : text("Disable CLO module"));
    // The outcome is known when setEnable() returns, so no report follows. On failure the buttons
    // keep showing the state from before the press.
    if (!CloBank::setEnable(link, on)) {
        showStatus(on ? text("Enable CLO module failed.") : text("Disable CLO module failed."));
        return;
    }
    showStatus(on ? text("Enable CLO module successfully.")
                  : text("Disable CLO module successfully."));
    // The pressed button goes off first, then the other one comes on.
    QPushButton *pressed = on ? ui->btnCLOEnable : ui->btnCLODisable;
    QPushButton *other = on ? ui->btnCLODisable : ui->btnCLOEnable;
    pressed->setEnabled(false);
    other->setEnabled(true);
}
