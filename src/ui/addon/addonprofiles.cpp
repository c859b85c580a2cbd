// The add-on window's two lighting-profile pages, constant lumen output and
// smart timer dim: CloPage and StdPage run them; their buttons, edits and
// workers come through these slots.

#include "ui/addon/addonfunctions.h"

#include "ui/addon/clopage.h"
#include "ui/addon/stdpage.h"

using W = windowaddonfunctions;

// The forwards below use m_cloPage and m_stdPage unchecked, and both start as null, so the pages
// must be built before a button, an edit or a worker can reach these slots.
void W::CreatCLOChart()
{
    m_cloPage->createChart();
}

void W::CLODrawChart(QtCharts::QLineSeries *series) const
{
    m_cloPage->drawChart(series);
}

void W::CreatSTDChart()
{
    m_stdPage->createChart();
}

void W::STDDrawChart(QtCharts::QLineSeries *series) const
{
    m_stdPage->drawChart(series);
}

void W::SetSTDParaState(bool enable)
{
    m_stdPage->setStepState(enable);
}

void W::stopProfileWorkers()
{
    m_cloPage->stop();
    m_stdPage->stop();
}

// ---------------------------------------------------------------- CLO

void W::Slot_CLOParameterValueChanged() { m_cloPage->stepsChanged(); }
void W::slot_ReadCLO() { m_cloPage->readSteps(&W::slot_ThreadReadCLO); }
void W::slot_WriteCLOInfo() { m_cloPage->writeSteps(&W::slot_ThreadWriteCLOInfo); }
void W::slot_ReadCLOCurrentTime() { m_cloPage->readCurrentTimes(&W::slot_ThreadCLOCurrentTime); }

void W::slot_WriteCLOCurrentTime()
{
    m_cloPage->clearCurrentTimes(&W::slot_ThreadWriteCurrentTime);
}

// Both switches share one page method and pass it no report slot, unlike the step and time
// operations above.
void W::slot_EnableCLO() { m_cloPage->switchClo(true); }
void W::slot_DisableCLO() { m_cloPage->switchClo(false); }

void W::slot_ThreadReadCLO(int code, int value)
{
    // sender() has to be asked for here, in the window's own slot: the page is another object, and
    // its own sender() would not name the worker.
    m_cloPage->showStep(sender(), code, value);
}

void W::slot_ThreadWriteCLOInfo(int result)
{
    m_cloPage->showStepsWritten(sender(), result);
}

// The seconds come as quint32, so this slot does not fit the (int, int) CodeReport type and needs
// a pointer type of its own.
void W::slot_ThreadCLOCurrentTime(int code, quint32 seconds)
{
    m_cloPage->showCurrentTime(sender(), code, seconds);
}

void W::slot_ThreadWriteCurrentTime(int result)
{
    m_cloPage->showTimesCleared(sender(), result);
}

// ---------------------------------------------------------------- STD

void W::SetSTDCurve() { m_stdPage->showModeCurve(); }
void W::Slot_STDTimeChange() { m_stdPage->createChart(); }
void W::slot_ReadSTDMode() { m_stdPage->readMode(); }
void W::slot_WriteSTDMode() { m_stdPage->writeMode(); }
// The read and the write name different slots because their reports differ in shape: a code with a
// value for the read, a single result for the write.
void W::slot_ReadSTDData() { m_stdPage->readSteps(&W::slot_ThreadReadSTDData); }
void W::slot_WriteSTDPara() { m_stdPage->writeSteps(&W::slot_ThreadWriteSTDPara); }

void W::slot_ThreadReadSTDData(int code, int value)
{
    m_stdPage->showStep(sender(), code, value);
}

void W::slot_ThreadWriteSTDPara(int result)
{
    m_stdPage->showStepsWritten(sender(), result);
}
