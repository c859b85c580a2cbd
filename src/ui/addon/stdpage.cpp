/*
 * Moves a timer dim profile between the form's widgets, the driver and a chart. The mode and its
 * midnight shift are read and written directly over the link, while the five steps go through a
 * read and a write worker whose results showStep and showStepsWritten put on the page. Step times
 * count from the mode's base time, so the mode index taken when an operation starts decides how
 * its times are converted. Starting a worker disables the step fields and buttons; its results, a
 * failure or stop() enable them again.
 */
#include "ui/addon/stdpage.h"
#include "ui_ExtraFunctions.h"

#include "ui/addon/addonfunctions.h"
#include "core/addon/bankitems.h"
#include "core/addon/levelbyte.h"
#include "ui/addon/profilepages.h"
#include "core/addon/profileseries.h"
#include "core/addon/stdbank.h"
#include "ui/addon/stopworkers.h"
#include "core/link/uartdrv.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

QT_CHARTS_USE_NAMESPACE

using BankItems::text;

namespace {

// The day the chart spans. A fixed winter date keeps daylight saving changes
// out of it, so the day is exactly 24 hours long; the axis shows local clock
// times.
QDateTime dayStart(int modeIndex)
{
    // The span opens at the mode's base time and may cross midnight: a base of 12:00 would run
    // from noon on 3 January to noon on 4 January.
    return QDateTime(QDate(2000, 1, 3), StdBank::baseTime(modeIndex));
}

} // namespace

StdPage::StdPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                 StatusLine status, bool broadcast)
    : AddonPage(ui, link, window, std::move(status)),
      m_broadcast(broadcast)
{
}

StdPage::~StdPage() = default;

// A read or write that is cut short never reaches the code that enables the fields again, so this
// has to do it once both workers have stopped.
void StdPage::stop()
{
    stopWorkersTogether(m_threadReadSTD, m_threadWriteSTD);
    // A window opened again starts with its buttons usable.
    setStepState(true);
}

// ---------------------------------------------------------------- widgets

QList<QTimeEdit *> StdPage::timeEdits() const
{
    // The position in this list is the step index. showStep picks fields by it and writeSteps
    // pairs times, levels and fades by it, so the three lists must keep the same order.
    return {ui->timeEditSTDTime1, ui->timeEditSTDTime2, ui->timeEditSTDTime3,
            ui->timeEditSTDTime4, ui->timeEditSTDTime5};
}

QList<QSpinBox *> StdPage::percentBoxes() const
{
    return {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2, ui->spinBoxSTDPercent3,
            ui->spinBoxSTDPercent4, ui->spinBoxSTDPercent5};
}

QList<QSpinBox *> StdPage::fadeBoxes() const
{
    return {ui->spinBoxSTDFadeTime1, ui->spinBoxSTDFadeTime2, ui->spinBoxSTDFadeTime3,
            ui->spinBoxSTDFadeTime4, ui->spinBoxSTDFadeTime5};
}

void StdPage::setStepState(bool enable)
{
    for (QTimeEdit *edit : timeEdits())
        edit->setEnabled(enable);
    for (QSpinBox *box : percentBoxes() + fadeBoxes())
        box->setEnabled(enable);
    // In broadcast mode only the write button comes back here.
    ProfilePages::enableReadButton(ui->btnReadSTD, enable, m_broadcast);
    ui->btnWriteSTD->setEnabled(enable);
}

// ---------------------------------------------------------------- chart

void StdPage::drawChart(QLineSeries *series) const
{
    const int mode = ui->ComBoxSTDMode->currentIndex();
    QList<QTime> times;
    QList<int> levels;
    for (QTimeEdit *edit : timeEdits())
        times.append(edit->time());
    for (QSpinBox *box : percentBoxes())
        levels.append(box->value());
    const qint64 start = dayStart(mode).toMSecsSinceEpoch();
    QVector<QPointF> points = ProfileSeries::stdPoints(mode, times, levels);
    // Points arrive with x in minutes from the start of the day, but a QDateTimeAxis expects
    // milliseconds since the epoch. Minute 90 becomes start + 5,400,000.
    for (QPointF &p : points)
        p.setX(qreal(start + qint64(p.x()) * 60000));
    series->replace(points);
}

void StdPage::createChart()
{
    auto *series = new QLineSeries;
    drawChart(series);

    const QDateTime start = dayStart(ui->ComBoxSTDMode->currentIndex());
    auto *time = new QDateTimeAxis;
    time->setRange(start, start.addSecs(ProfileSeries::DayMinutes * 60));
    // Thirteen ticks bound twelve intervals, which puts a label on every second hour of the 24.
    time->setTickCount(13);
    time->setFormat(QStringLiteral("hh:mm"));
    ProfilePages::showProfile(ui->ChartViewSTD, series, time, 7, text("Operation Time (HH:MM)"),
                              {0, 20, 40, 60, 80, 100});
}

// ---------------------------------------------------------------- mode

void StdPage::showModeCurve()
{
    const int index = ui->ComBoxSTDMode->currentIndex();
    ui->lineEditSTDMidnightShift->setEnabled(StdBank::shiftEditable(index));
    const QList<QTime> presets = StdBank::presetTimes(index);
    const QList<QTimeEdit *> edits = timeEdits();
    // Each edit takes the preset of the same index, so presetTimes must supply at least as many
    // times as there are fields.
    for (int k = 0; k < edits.size(); ++k)
        edits[k]->setTime(presets[k]);
    // The chart's day depends on the mode, also when no time field changed.
    createChart();
}

void StdPage::readMode()
{
    nameOperation(text("Read STD mode"));
    const int mode = StdBank::readMode(link);
    if (mode == UARTSerial::ReadFailed) {
        showStatus(text("Read STD mode failed."));
        return;
    }
    ui->ComBoxSTDMode->setCurrentIndex(StdBank::modeIndex(mode));
    const int shift = StdBank::readShift(link);
    if (shift == UARTSerial::ReadFailed) {
        showStatus(text("Read STD mode failed."));
        return;
    }
    ui->lineEditSTDMidnightShift->setText(QString::number(StdBank::shiftFromByte(shift)));
    showStatus(text("Read STD mode successfully."));
}

void StdPage::writeMode()
{
    const int mode = StdBank::modeByte(ui->ComBoxSTDMode->currentIndex());
    bool whole = false;
    const int shift = ui->lineEditSTDMidnightShift->text().trimmed().toInt(&whole);
    // Text that is no whole number, such as an empty field or "12a", gets the same -1 as a shift
    // without a byte, so one check refuses both before anything is sent.
    const int shiftByte = whole ? StdBank::shiftToByte(shift) : -1;
    if (shiftByte < 0) {
        showStatus(text("The value of midnight shift should be in the range of -120~120"));
        return;
    }
    nameOperation(text("Write STD mode"));
    showStatus(StdBank::writeMode(link, mode, shiftByte) ? text("Write STD mode successfully.")
                                                         : text("Write STD mode failed."));
}

// ---------------------------------------------------------------- steps

void StdPage::readSteps(CodeReport report)
{
    startOperation(text("Reading STD parameters..."));
    setStepState(false);
    // The steps count from the base of the mode shown now, not of the
    // driver's stored mode.
    m_readMode = ui->ComBoxSTDMode->currentIndex();
    m_threadReadSTD.start(new ThreadReadSTDParameters(link),
                          &ThreadReadSTDParameters::SigReadResultType, m_window, report);
}

void StdPage::showStep(const QObject *worker, int code, int value)
{
    // Results of a superseded worker must not reach the fields. The callback gives the whole page
    // back when the read fails, since the last code, which normally frees the buttons, will then
    // not come.
    if (!stepToShow(m_threadReadSTD.isCurrent(worker), code, text("Read STD parameters failed."),
                    [this] { setStepState(true); }))
        return;
    const int step = StdBank::stepOfCode(code);
    switch (StdBank::fieldOfCode(code)) {
    case StdBank::Field::Time:
        timeEdits()[step]->setTime(StdBank::stepTime(value, m_readMode));
        timeEdits()[step]->setEnabled(true);
        break;
    case StdBank::Field::Level:
        percentBoxes()[step]->setValue(LevelByte::toPercent(value));
        percentBoxes()[step]->setEnabled(true);
        break;
    case StdBank::Field::Fade:
        // A stored fade above the limit is shown as the limit.
        fadeBoxes()[step]->setValue(qMin(value, StdBank::MaxFadeSeconds));
        fadeBoxes()[step]->setEnabled(true);
        break;
    }
    // Fields open one at a time as their values arrive, but the buttons wait for the last code, so
    // no write can start from a half-read page.
    if (code == StdBank::ParameterCodes - 1) {
        ProfilePages::enableReadButton(ui->btnReadSTD, true, m_broadcast);
        ui->btnWriteSTD->setEnabled(true);
        showStatus(text("Read STD parameters successfully."));
    }
}

void StdPage::writeSteps(Report report)
{
    const QList<QSpinBox *> percents = percentBoxes();
    // The result is a step number counted from 1, so 0 ends the condition as false. If the third
    // box is the first one too high, the message names step 3 and nothing is sent.
    if (const int step = ProfilePages::stepAbove100(percents)) {
        showStatus(text("The level of step %1 should not be above 100 %.").arg(step));
        return;
    }
    startOperation(text("Writing STD parameters..."));
    setStepState(false);
    const int mode = ui->ComBoxSTDMode->currentIndex();
    QList<int> counts, levelBytes, fades;
    // All values are collected here, before the worker starts, because Qt widgets may only be used
    // from the GUI thread.
    for (QTimeEdit *edit : timeEdits()) {
        const int count = StdBank::stepCount(edit->time(), mode);
        counts.append(count);
        // The field shows the time the driver will keep.
        edit->setTime(StdBank::stepTime(count, mode));
    }
    // No byte can be negative here: stepAbove100 has already refused such levels in these same
    // boxes.
    for (QSpinBox *box : percents)
        levelBytes.append(LevelByte::fromPercent(box->value()));
    for (QSpinBox *box : fadeBoxes())
        fades.append(box->value());
    m_threadWriteSTD.start(new ThreadWriteSTDData(link, counts, levelBytes, fades),
                           &ThreadWriteSTDData::SigReadResultType, m_window, report);
}

void StdPage::showStepsWritten(const QObject *worker, int result)
{
    // Without this check a late result of an earlier write would enable the fields while a newer
    // one is still running.
    if (!m_threadWriteSTD.isCurrent(worker))
        return;
    showStatus(result == BankAccess::Done ? text("Write STD parameters successfully.")
                                          : text("Write STD parameters failed."));
    setStepState(true);
}
