// The add-on window's two lighting-profile pages, constant lumen output and
// smart timer dim, with their charts.

#include "addon/addonfunctions.h"
#include "ui_ExtraFunctions.h"

#include "addon/clo_drv.h"
#include "addon/clobank.h"
#include "addon/levelbyte.h"
#include "addon/profileseries.h"
#include "common/prompts.h"
#include "addon/stdbank.h"
#include "link/uartdrv.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QGraphicsLayout>

// Qt 5 keeps the chart classes in a namespace of their own; this lets the code below name them
// unqualified.
QT_CHARTS_USE_NAMESPACE

using W = windowaddonfunctions;

namespace {

const QColor SeriesColour(71, 163, 255);

QFont chartFont(int points)
{
    return QFont(QStringLiteral("Arial"), points);
}

// A level axis whose labels sit on their own values.
QCategoryAxis *levelAxis(const QList<int> &marks, const QString &title)
{
    // The marks must not be empty, since the first and last of them become the range. They must
    // also rise, because QCategoryAxis ignores a category whose end value is not above the one
    // before.
    auto *axis = new QCategoryAxis;
    for (int mark : marks)
        axis->append(QString::number(mark), mark);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(marks.first(), marks.last());
    axis->setLabelsFont(chartFont(9));
    axis->setTitleText(title);
    axis->setTitleFont(chartFont(10));
    return axis;
}

// Hands a freshly built chart to its view. The view gives the previous chart
// back to us, and nothing of it is reused.
void replaceChart(QChartView *view, QChart *chart)
{
    // The group boxes are small: give the plot and its axis labels all the
    // room there is, or Qt Charts elides the labels.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(4, 8, 8, 4));
    chart->setBackgroundRoundness(0);
    // Fetched before setChart, because afterwards the view only knows the new chart. The delete
    // waits until the view has let go of the old one.
    QChart *previous = view->chart();
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    delete previous;
}

// The day the STD chart spans. A fixed winter date keeps daylight saving
// changes out of it, so the day is exactly 24 hours long; the axis shows
// local clock times.
QDateTime stdDayStart(int modeIndex)
{
    // Both the axis range and the plotted points start from this value, so a curve and its axis
    // agree only while they are built for the same mode index.
    return QDateTime(QDate(2000, 1, 3), StdBank::baseTime(modeIndex));
}

// The number of the first step whose level lies above 100 %, which no level
// byte holds, or 0 when every step has its byte.
int stepAbove100(const QList<QSpinBox *> &percents)
{
    for (int k = 0; k < percents.size(); ++k) {
        // A negative result marks a level without a byte. With 80, 100 and 120 in the first three
        // boxes, the loop stops at k = 2 and returns 3, the step number as the user counts it,
        // which leaves 0 free to mean that no step is too high.
        if (LevelByte::fromPercent(percents[k]->value()) < 0)
            return k + 1;
    }
    return 0;
}

// Waits for a worker that has sent its last report and drops it, so the
// next run of its operation starts a fresh one.
template<class T> void release(QPointer<T> &worker)
{
    // Null on the first run of an operation, and again after stopProfileWorkers has deleted the
    // worker.
    if (!worker)
        return;
    // A worker may still be returning from its run when its last report has been handled, and
    // destroying a QThread that is still running aborts the program. The wait has no time limit
    // and blocks the window, so call this only for a worker that is about to end. The delete also
    // clears the QPointer.
    worker->wait();
    delete worker;
}

} // namespace

// ---------------------------------------------------------------- widgets

QList<QSpinBox *> windowaddonfunctions::cloHourBoxes() const
{
    // Entry k belongs to step k + 1, here and in cloPercentBoxes. The read slots index both lists
    // with the step taken from a report code, so the order must stay the same in the two.
    return {ui->spinBoxCLOHour1, ui->spinBoxCLOHour2, ui->spinBoxCLOHour3, ui->spinBoxCLOHour4,
            ui->spinBoxCLOHour5, ui->spinBoxCLOHour6, ui->spinBoxCLOHour7, ui->spinBoxCLOHour8};
}

QList<QSpinBox *> windowaddonfunctions::cloPercentBoxes() const
{
    return {ui->spinBoxCLOPercent1, ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3,
            ui->spinBoxCLOPercent4, ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6,
            ui->spinBoxCLOPercent7, ui->spinBoxCLOPercent8};
}

QList<QTimeEdit *> windowaddonfunctions::stdTimeEdits() const
{
    // The three STD lists share one order as well: index k is step k + 1 in the times, the levels
    // and the fades.
    return {ui->timeEditSTDTime1, ui->timeEditSTDTime2, ui->timeEditSTDTime3,
            ui->timeEditSTDTime4, ui->timeEditSTDTime5};
}

QList<QSpinBox *> windowaddonfunctions::stdPercentBoxes() const
{
    return {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2, ui->spinBoxSTDPercent3,
            ui->spinBoxSTDPercent4, ui->spinBoxSTDPercent5};
}

QList<QSpinBox *> windowaddonfunctions::stdFadeBoxes() const
{
    return {ui->spinBoxSTDFadeTime1, ui->spinBoxSTDFadeTime2, ui->spinBoxSTDFadeTime3,
            ui->spinBoxSTDFadeTime4, ui->spinBoxSTDFadeTime5};
}

void windowaddonfunctions::enableReadButton(QPushButton *button, bool enable)
{
    // Broadcast way gets no answers: its read buttons stay off for good.
    button->setEnabled(enable && CommState == 0);
}

void windowaddonfunctions::setCloInfoButtons(bool enable)
{
    enableReadButton(ui->btnReadCLO, enable);
    ui->btnWriteCLO->setEnabled(enable);
}

void windowaddonfunctions::setCloTimeButtons(bool enable)
{
    enableReadButton(ui->btnReadCLOCurrentTime_2, enable);
    ui->btnWriteCLOCurrentTime->setEnabled(enable);
}

// Covers the fifteen step fields and the two buttons, but not the mode box. The mode can therefore
// be changed while a read is running, which is why slot_ReadSTDData keeps the mode it started with
// in m_stdReadMode.
void windowaddonfunctions::SetSTDParaState(bool enable)
{
    for (QTimeEdit *edit : stdTimeEdits())
        edit->setEnabled(enable);
    for (QSpinBox *box : stdPercentBoxes() + stdFadeBoxes())
        box->setEnabled(enable);
    enableReadButton(ui->btnReadSTD, enable);
    ui->btnWriteSTD->setEnabled(enable);
}

// ---------------------------------------------------------------- charts

void windowaddonfunctions::CLODrawChart(QLineSeries *series) const
{
    QList<int> hours, percents;
    for (QSpinBox *box : cloHourBoxes())
        hours.append(box->value());
    for (QSpinBox *box : cloPercentBoxes())
        percents.append(box->value());
    // Replacing the whole list at once makes the series signal one change instead of one for each
    // point.
    series->replace(ProfileSeries::cloPoints(hours, percents));
}

void windowaddonfunctions::CreatCLOChart()
{
    // Built from scratch on each call. The chart takes ownership of the series and the axes added
    // below, so deleting it in replaceChart frees them too, and no pointer to them may be kept.
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *series = new QLineSeries;
    CLODrawChart(series);
    chart->addSeries(series);
    series->setColor(SeriesColour);

    auto *time = new QValueAxis;
    time->setRange(0, 255);
    // Eleven ticks cut 0 to 255 into ten parts of 25.5, and the %d format leaves out the fraction:
    // the second tick reads 25, the third 51.
    time->setTickCount(11);
    time->setMinorTickCount(1);
    time->setLabelFormat(QStringLiteral("%d"));
    time->setLabelsFont(chartFont(9));
    time->setTitleText(tr("Operation Time (K Hours)"));
    time->setTitleFont(chartFont(10));
    // The axis has to be in the chart before the series is attached to it, and so does the series.
    // Both charts here follow that order.
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);

    QCategoryAxis *level = levelAxis({50, 60, 80, 100, 120, 140, 150}, tr("Output Level (%)"));
    chart->addAxis(level, Qt::AlignLeft);
    series->attachAxis(level);

    replaceChart(ui->ChartViewCLO, chart);

    // The switch buttons follow the driver's enable byte.
    readCloEnableState();
}

void windowaddonfunctions::STDDrawChart(QLineSeries *series) const
{
    const int mode = ui->ComBoxSTDMode->currentIndex();
    QList<QTime> times;
    QList<int> levels;
    for (QTimeEdit *edit : stdTimeEdits())
        times.append(edit->time());
    for (QSpinBox *box : stdPercentBoxes())
        levels.append(box->value());
    // QDateTimeAxis places points by milliseconds since the epoch, while stdPoints gives minutes
    // from the start of the mode's day. A point at minute 90 moves to start + 5,400,000 ms; if the
    // day began at 12:00, it would appear at 13:30.
    const qint64 start = stdDayStart(mode).toMSecsSinceEpoch();
    QVector<QPointF> points = ProfileSeries::stdPoints(mode, times, levels);
    for (QPointF &p : points)
        p.setX(qreal(start + qint64(p.x()) * 60000));
    series->replace(points);
}

void windowaddonfunctions::CreatSTDChart()
{
    auto *chart = new QChart;
    chart->legend()->hide();
    auto *series = new QLineSeries;
    STDDrawChart(series);
    chart->addSeries(series);
    series->setColor(SeriesColour);

    const QDateTime start = stdDayStart(ui->ComBoxSTDMode->currentIndex());
    auto *time = new QDateTimeAxis;
    time->setRange(start, start.addSecs(ProfileSeries::DayMinutes * 60));
    // Thirteen ticks make twelve parts, so the 24-hour day gets a label every two hours.
    time->setTickCount(13);
    time->setFormat(QStringLiteral("hh:mm"));
    time->setLabelsFont(chartFont(7));
    time->setTitleText(tr("Operation Time (HH:MM)"));
    time->setTitleFont(chartFont(10));
    chart->addAxis(time, Qt::AlignBottom);
    series->attachAxis(time);

    QCategoryAxis *level = levelAxis({0, 20, 40, 60, 80, 100}, tr("Output Level (%)"));
    chart->addAxis(level, Qt::AlignLeft);
    series->attachAxis(level);

    replaceChart(ui->ChartViewSTD, chart);
}

// ---------------------------------------------------------------- CLO steps

void windowaddonfunctions::Slot_CLOParameterValueChanged()
{
    // The boxes this run sets come back here; the run already covers them,
    // so the cascade costs one chart and one enable read, not one per box.
    if (m_cloEditing)
        return;
    // Held while the loop runs and released before the chart is drawn. An early return added
    // between the two would leave the slot dead, since the check above would turn away each later
    // change.
    m_cloEditing = true;
    const QList<QSpinBox *> hours = cloHourBoxes();
    // A profile starts at operating time 0.
    hours[0]->setValue(0);
    // Times never decrease: a raised minimum lifts the later steps with it.
    for (int k = 1; k < hours.size(); ++k)
        hours[k]->setMinimum(hours[k - 1]->value());
    // The loop must run upwards, because each minimum is read from a box that has just been lifted
    // itself. With 0, 10, 20, 25 and step 2 raised to 30, step 3 goes to 30 and then step 4 to 30.
    // Lowering step 2 again only lowers the minimum of step 3; the lifted values stay.
    m_cloEditing = false;
    CreatCLOChart();
}

void windowaddonfunctions::slot_ReadCLO()
{
    showStatus(tr("Reading CLO information..."));
    setCloInfoButtons(false);
    // The buttons stay off from the start of a run until its last report, so the worker found here
    // has already finished its job and the wait is short.
    release(m_threadReadCLO);
    m_threadReadCLO = new ThreadReadCLOInfo(link, this);
    // The queued connection makes the slot run in the window's thread, where widgets may be
    // touched, rather than in the worker's.
    connect(m_threadReadCLO, &ThreadReadCLOInfo::SigReadResultType, this,
            &W::slot_ThreadReadCLO, Qt::QueuedConnection);
    m_threadReadCLO->start();
}

void windowaddonfunctions::slot_ThreadReadCLO(int code, int value)
{
    // Reports are queued, so one may arrive after its worker was replaced or deleted. The sender
    // is then not the current worker, and the report is dropped before it can change fields or
    // buttons of a newer run.
    if (!m_threadReadCLO || sender() != m_threadReadCLO)
        return;
    // Steps reported before the failure stay on screen, so the page may show a mix of new and
    // earlier values.
    if (code == BankAccess::Failed) {
        showStatus(tr("Read CLO information failed."));
        setCloInfoButtons(true);
        return;
    }
    // Counts from 0 and serves as the index into the box lists. Code 0 is the time of step 1,
    // which gets its own branch below.
    const int step = CloBank::stepOfCode(code);
    if (code == 0) {
        // Step 1 always starts at 0 here; a driver that says otherwise is
        // reported, not copied.
        if (value != 0)
            m_prompts.notice(this, Prompts::NoticeKind::Information, tr("Tip"),
                             tr("The first time step is not 0. Please reset it before "
                                "enable the CLO."));
    } else if (CloBank::isTimeCode(code)) {
        // A changed value also runs Slot_CLOParameterValueChanged, which makes it the minimum of
        // the next step. A spin box never goes below its minimum, so a time smaller than that of
        // the step before is shown as the earlier step's time.
        cloHourBoxes()[step]->setValue(value);
    } else {
        cloPercentBoxes()[step]->setValue(LevelByte::toPercent(value));
    }
    // Success is recognised by the last code alone. The buttons come back here or in the failure
    // branch, so a run has to end with one of these two reports.
    if (code == CloBank::InfoCodes - 1) {
        showStatus(tr("Read CLO information successfully."));
        setCloInfoButtons(true);
    }
}

void windowaddonfunctions::slot_WriteCLOInfo()
{
    const QList<QSpinBox *> percents = cloPercentBoxes();
    // Checked before anything is switched off, so a refused write leaves the buttons and the last
    // worker as they were. The check also means that no negative value can enter levelBytes below.
    if (const int step = stepAbove100(percents)) {
        showStatus(tr("The level of step %1 should not be above 100 %.").arg(step));
        return;
    }
    showStatus(tr("Writing CLO information..."));
    setCloInfoButtons(false);
    // The values are copied out of the widgets here because the worker runs in another thread and
    // may not read them itself. Edits made after this point are not part of the write.
    QList<int> times, levelBytes;
    for (QSpinBox *box : cloHourBoxes())
        times.append(box->value());
    for (QSpinBox *box : percents)
        levelBytes.append(LevelByte::fromPercent(box->value()));
    release(m_threadWriteCLO);
    m_threadWriteCLO = new ThreadWriteCLOInfo(link, times, levelBytes, this);
    connect(m_threadWriteCLO, &ThreadWriteCLOInfo::SigReadResultType, this,
            &W::slot_ThreadWriteCLOInfo, Qt::QueuedConnection);
    m_threadWriteCLO->start();
}

void windowaddonfunctions::slot_ThreadWriteCLOInfo(int result)
{
    if (!m_threadWriteCLO || sender() != m_threadWriteCLO)
        return;
    // One report ends the whole write, whatever its result, so the buttons are restored once,
    // after all three cases.
    if (result == BankAccess::Done)
        showStatus(tr("Write CLO information successfully."));
    else if (result == CloBank::BadLists)
        showStatus(tr("The CLO time and ratio steps should be 8."));
    else
        showStatus(tr("Write CLO information failed."));
    setCloInfoButtons(true);
}

// ---------------------------------------------------------------- CLO current times

QLineEdit *windowaddonfunctions::cloTimeField(int block) const
{
    // The block number must be 1, 2 or 3, as nothing checks it here; block 1 is the first field.
    QLineEdit *const fields[] = {ui->lineEditCLOCurrentTimes1, ui->lineEditCLOCurrentTimes2,
                                 ui->lineEditCLOCurrentTimes3};
    return fields[block - 1];
}

void windowaddonfunctions::slot_ReadCLOCurrentTime()
{
    showStatus(tr("Reading CLO current time..."));
    setCloTimeButtons(false);
    release(m_threadReadCLOTime);
    m_threadReadCLOTime = new ThreadReadCLOCurretnTime(link, GUIType, this);
    connect(m_threadReadCLOTime, &ThreadReadCLOCurretnTime::SigReadResultType, this,
            &W::slot_ThreadCLOCurrentTime, Qt::QueuedConnection);
    m_threadReadCLOTime->start();
}

void windowaddonfunctions::slot_ThreadCLOCurrentTime(int code, quint32 seconds)
{
    if (!m_threadReadCLOTime || sender() != m_threadReadCLOTime)
        return;
    if (code == BankAccess::Failed) {
        showStatus(tr("Reading CLO current time failed."));
        setCloTimeButtons(true);
        return;
    }
    // Codes count from 0 and blocks from 1, so code 2 fills the field of block 3. The read is
    // complete when the last block listed for this GUIType has been shown, which need not be block
    // 3.
    const int block = code + 1;
    cloTimeField(block)->setText(CloBank::hoursText(seconds));
    if (block == CloBank::currentTimeBlocks(GUIType).last()) {
        showStatus(tr("Reading CLO current time successfully."));
        setCloTimeButtons(true);
    }
}

void windowaddonfunctions::slot_WriteCLOCurrentTime()
{
    showStatus(tr("Writing CLO current times..."));
    setCloTimeButtons(false);
    release(m_threadWriteCLOTime);
    // Writing a current time here means resetting it: the times sent are three zeros, and nothing
    // is taken from the fields.
    m_threadWriteCLOTime = new ThreadWriteCLOTime(link, {0, 0, 0}, GUIType, this);
    connect(m_threadWriteCLOTime, &ThreadWriteCLOTime::SigReadResultType, this,
            &W::slot_ThreadWriteCurrentTime, Qt::QueuedConnection);
    m_threadWriteCLOTime->start();
}

void windowaddonfunctions::slot_ThreadWriteCurrentTime(int result)
{
    if (!m_threadWriteCLOTime || sender() != m_threadWriteCLOTime)
        return;
    if (result == BankAccess::Done) {
        // The cleared channels now count from zero; show that rather than
        // the times read before.
        for (int block : CloBank::currentTimeBlocks(GUIType))
            cloTimeField(block)->setText(CloBank::hoursText(0));
        showStatus(tr("Write CLO current time successfully."));
    } else {
        showStatus(tr("Write CLO current time failed."));
    }
    setCloTimeButtons(true);
}

// ---------------------------------------------------------------- CLO switch

void windowaddonfunctions::slot_EnableCLO()
{
    // Runs directly in the window's thread, without a worker, and the result is known on return.
    // On failure both buttons keep their state, so they go on showing the last known setting.
    if (!CloBank::setEnable(link, true)) {
        showStatus(tr("Enable CLO module failed."));
        return;
    }
    showStatus(tr("Enable CLO module successfully."));
    ui->btnCLOEnable->setEnabled(false);
    ui->btnCLODisable->setEnabled(true);
}

void windowaddonfunctions::slot_DisableCLO()
{
    if (!CloBank::setEnable(link, false)) {
        showStatus(tr("Disable CLO module failed."));
        return;
    }
    showStatus(tr("Disable CLO module successfully."));
    ui->btnCLODisable->setEnabled(false);
    ui->btnCLOEnable->setEnabled(true);
}

// ---------------------------------------------------------------- STD mode

void windowaddonfunctions::SetSTDCurve()
{
    const int index = ui->ComBoxSTDMode->currentIndex();
    // Whether the midnight shift can be edited depends on the mode, so it has to be set anew with
    // each change of mode.
    ui->lineEditSTDMidnightShift->setEnabled(StdBank::shiftEditable(index));
    // Preset k goes into time field k, so the list needs an entry for each of the five fields.
    const QList<QTime> presets = StdBank::presetTimes(index);
    const QList<QTimeEdit *> edits = stdTimeEdits();
    for (int k = 0; k < edits.size(); ++k)
        edits[k]->setTime(presets[k]);
    // The chart's day depends on the mode, also when no time field changed.
    CreatSTDChart();
}

void windowaddonfunctions::Slot_STDTimeChange()
{
    CreatSTDChart();
}

void windowaddonfunctions::slot_ReadSTDMode()
{
    const int mode = StdBank::readMode(link);
    if (mode == UARTSerial::ReadFailed) {
        showStatus(tr("Read STD mode failed."));
        return;
    }
    // The mode is shown before the shift is read. If the second read fails, the box already has
    // the driver's mode while the shift field keeps its earlier text.
    ui->ComBoxSTDMode->setCurrentIndex(StdBank::modeIndex(mode));
    const int shift = StdBank::readShift(link);
    if (shift == UARTSerial::ReadFailed) {
        showStatus(tr("Read STD mode failed."));
        return;
    }
    ui->lineEditSTDMidnightShift->setText(QString::number(StdBank::shiftFromByte(shift)));
    showStatus(tr("Read STD mode successfully."));
}

void windowaddonfunctions::slot_WriteSTDMode()
{
    const int mode = StdBank::modeByte(ui->ComBoxSTDMode->currentIndex());
    bool whole = false;
    // toInt clears the flag for empty text and for anything that is not a whole number, such as
    // 12.5. Those cases get -1 and end in the same message as a number out of range, so nothing is
    // sent to the driver.
    const int shift = ui->lineEditSTDMidnightShift->text().trimmed().toInt(&whole);
    const int shiftByte = whole ? StdBank::shiftToByte(shift) : -1;
    if (shiftByte < 0) {
        showStatus(tr("The value of midnight shift should be in the range of -120~120"));
        return;
    }
    showStatus(StdBank::writeMode(link, mode, shiftByte) ? tr("Write STD mode successfully.")
                                                         : tr("Write STD mode failed."));
}

// ---------------------------------------------------------------- STD steps

void windowaddonfunctions::slot_ReadSTDData()
{
    showStatus(tr("Reading STD parameters..."));
    // The fields come back one at a time: each report enables the field it fills, so an enabled
    // field already holds the driver's value.
    SetSTDParaState(false);
    // The steps count from the base of the mode shown now, not of the
    // driver's stored mode.
    m_stdReadMode = ui->ComBoxSTDMode->currentIndex();
    release(m_threadReadSTD);
    m_threadReadSTD = new ThreadReadSTDParameters(link, this);
    connect(m_threadReadSTD, &ThreadReadSTDParameters::SigReadResultType, this,
            &W::slot_ThreadReadSTDData, Qt::QueuedConnection);
    m_threadReadSTD->start();
}

void windowaddonfunctions::slot_ThreadReadSTDData(int code, int value)
{
    if (!m_threadReadSTD || sender() != m_threadReadSTD)
        return;
    // All fields are enabled together here, including those whose reports never came; these still
    // show what they held before the read.
    if (code == BankAccess::Failed) {
        showStatus(tr("Read STD parameters failed."));
        SetSTDParaState(true);
        return;
    }
    const int step = StdBank::stepOfCode(code);
    switch (StdBank::fieldOfCode(code)) {
    case StdBank::Field::Time:
        // Uses the mode saved at the start of the read. Taking the mode box's present index could
        // place the later steps of one read on a different base from the earlier ones.
        stdTimeEdits()[step]->setTime(StdBank::stepTime(value, m_stdReadMode));
        stdTimeEdits()[step]->setEnabled(true);
        break;
    case StdBank::Field::Level:
        stdPercentBoxes()[step]->setValue(LevelByte::toPercent(value));
        stdPercentBoxes()[step]->setEnabled(true);
        break;
    case StdBank::Field::Fade:
        // A fade longer than the limit is shown as the limit, so a later write sends the limit and
        // not the value that was read.
        stdFadeBoxes()[step]->setValue(qMin(value, StdBank::MaxFadeSeconds));
        stdFadeBoxes()[step]->setEnabled(true);
        break;
    }
    if (code == StdBank::ParameterCodes - 1) {
        // The step fields are enabled by their own reports, which leaves only the two buttons to
        // restore.
        enableReadButton(ui->btnReadSTD, true);
        ui->btnWriteSTD->setEnabled(true);
        showStatus(tr("Read STD parameters successfully."));
    }
}

void windowaddonfunctions::slot_WriteSTDPara()
{
    const QList<QSpinBox *> percents = stdPercentBoxes();
    if (const int step = stepAbove100(percents)) {
        showStatus(tr("The level of step %1 should not be above 100 %.").arg(step));
        return;
    }
    showStatus(tr("Writing STD parameters..."));
    SetSTDParaState(false);
    const int mode = ui->ComBoxSTDMode->currentIndex();
    QList<int> counts, levelBytes, fades;
    for (QTimeEdit *edit : stdTimeEdits()) {
        // The count is worked out first and the field is then set from it, so the display and the
        // value sent agree even when the time picked falls between two counts.
        const int count = StdBank::stepCount(edit->time(), mode);
        counts.append(count);
        // The field shows the time the driver will keep.
        edit->setTime(StdBank::stepTime(count, mode));
    }
    // stepAbove100 has passed each of these boxes, so every level has a byte. The three lists run
    // in step order and must stay equally long.
    for (QSpinBox *box : percents)
        levelBytes.append(LevelByte::fromPercent(box->value()));
    for (QSpinBox *box : stdFadeBoxes())
        fades.append(box->value());
    release(m_threadWriteSTD);
    m_threadWriteSTD = new ThreadWriteSTDData(link, counts, levelBytes, fades, this);
    connect(m_threadWriteSTD, &ThreadWriteSTDData::SigReadResultType, this,
            &W::slot_ThreadWriteSTDPara, Qt::QueuedConnection);
    m_threadWriteSTD->start();
}

void windowaddonfunctions::slot_ThreadWriteSTDPara(int result)
{
    if (!m_threadWriteSTD || sender() != m_threadWriteSTD)
        return;
    showStatus(result == BankAccess::Done ? tr("Write STD parameters successfully.")
                                       : tr("Write STD parameters failed."));
    // The fields were off for the whole write, so what they show after a success is what was sent.
    SetSTDParaState(true);
}

// ---------------------------------------------------------------- closing

void windowaddonfunctions::stopProfileWorkers()
{
    // Plain pointers copied from the members. Deleting a worker below clears its member but not
    // its entry here, so the list must not be used after the second loop.
    const QList<QThread *> workers = {m_threadReadCLO,     m_threadWriteCLO, m_threadReadCLOTime,
                                      m_threadWriteCLOTime, m_threadReadSTD,  m_threadWriteSTD};
    for (QThread *t : workers) {
        if (!t)
            continue;
        // Disconnected first, so that no report sent while the worker winds down reaches a window
        // that is closing.
        disconnect(t, nullptr, this, nullptr);
        t->requestInterruption();
    }
    // A second loop, so that all the workers have been asked to stop before the first wait. They
    // wind down side by side, and closing takes about as long as the slowest one rather than the
    // sum of them all.
    for (QThread *t : workers) {
        if (t) {
            t->wait();
            delete t;
        }
    }
    // A window opened again starts with its buttons usable.
    setCloInfoButtons(true);
    // The workers were disconnected, so no final report will switch these buttons and fields back
    // on; it has to be done here.
    setCloTimeButtons(true);
    SetSTDParaState(true);
}
