#pragma once
// The add-on window: standard DALI settings, status and direct commands, the
// DALI-2 memory banks and the driver's two lighting profiles.

#include "core/addon/bankthread.h"
#include "core/common/latestworker.h"
#include "core/report/threadsavereport.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class DaliConfigPage;
class QAction;
class QProgressDialog;
class QPushButton;
class QToolBar;
class Prompts;
class UARTSerial;

// The memory-bank pages (addonbanks.cpp).
class DiagnosticsPage;
class EnergyPage;
class LuminairePage;

// The lighting-profile pages (addonprofiles.cpp).
class CloPage;
class StdPage;
namespace QtCharts {
class QLineSeries;
}

namespace Ui {
class Form;
}

// Add-on dialog of the main windows; it talks only through their tool link, in broadcasts.
class windowaddonfunctions : public QDialog
{
    Q_OBJECT
public:
    // commState 0 is the normal way; any other value is broadcast way, which
    // leaves only the two profile tabs.
    windowaddonfunctions(UARTSerial &link, int guiType, int commState, Prompts &prompts,
                         QWidget *parent = nullptr);
    ~windowaddonfunctions() override;

    int guiType() const { return GUIType; }
    // The tool bar at the top of the window, holding its actions ("Log",
    // "Save report").
    QToolBar *toolBar() const { return m_toolBar; }
    int commState() const { return CommState; }

    // Enables or disables together the six setting buttons, the GTIN and ID
    // buttons and the eight status buttons.
    void QuerConfigInfoInit(bool enable);

    // The latest energy-reporting read of each kind (a ThreadReadActiveEnergy,
    // ...), kept until the same read starts again; the energy page starts
    // them and takes their results.
    LatestWorker<BankThread> ThreadActiveEnergy;
    LatestWorker<BankThread> ThreadActivePower;
    LatestWorker<BankThread> ThreadApparentEnergy;
    LatestWorker<BankThread> ThreadApparentPower;

public slots:
    void done(int result) override;

private slots:
    void slot_SetPowerOnLevel();
    void slot_SetSysFailLevel();
    void slot_SetDimCurve();
    void slot_SetFadeTime();
    void slot_SetExFadeTime();
    void slot_SetFadeRate();
    void slot_ReadGTIN();
    void slot_ReadID();
    void slot_ReadControlGearFailure();
    void slot_ReadLampFailure();
    void slot_ReadLampOn();
    void slot_ReadResetState();
    void slot_ReadPowerCycleSeen();
    void slot_LimitError();
    void slot_ReadMissShortAddr();
    void slot_ReadFadeRunning();
    void slot_DAPC();
    void slot_Off();
    void slot_RecallMaxLevel();
    void slot_RecallMinLevel();
    void slot_Down();
    void slot_Up();
    void slot_QueryDALIConfig();

    void slot_ThreadGTIN(int result);
    void slot_ThreadID(int result);
    void slot_ThreadQueryDALIConfig(int code, int value);

    void slot_ReadLGTIN();
    void slot_WriteLGTIN();
    void slot_ReadLID();
    void slot_WriteLID();
    void slot_ReadLYear();
    void slot_WriteLYear();
    void slot_ReadLWeek();
    void slot_WriteLWeek();
    void slot_ReadLuminaireColor();
    void slot_WriteLuminaireColor();
    void slot_ReadLuminaireIDString();
    void slot_WriteLMIDString();
    void slot_ReadContentID();
    void slot_WriteContentID();
    void slot_ReadNoimalInputPower();
    void slot_WriteNoimalInputPower();
    void slot_ReadACMin();
    void slot_WriteACMin();
    void slot_ReadACMax();
    void slot_WriteACMax();
    void slot_ReadLightOutput();
    void slot_WriteLightOutput();
    void slot_ReadMinDimPower();
    void slot_WriteMinDimPower();
    void slot_ReadLDType();
    void slot_WriteLDType();
    void slot_ReadCRI();
    void slot_WriteCRI();
    void slot_ReadCCT();
    void slot_WriteCCT();
    void slot_ReadActiveEnergy();
    void slot_ReadActivePower();
    void slot_ReadApparentEnergy();
    void slot_ReadApparentPower();
    void slot_ReadACVoltage();
    void slot_ReadACFrequency();
    void slot_ReadPF();
    void slot_ReadControlGearOPTime();
    void slot_ReadControlGearStartCounter();
    void slot_ReadOverallFailureFlag();
    void slot_ReadOverallFailureCnt();
    void slot_ReadACUVPFlag();
    void slot_ReadACUVPCnt();
    void slot_ReadACOVPFlag();
    void slot_ReadACOVPCnt();
    void slot_ReadOPP();
    void slot_ReadOPPCnt();
    void slot_ReadThremalDerating();
    void slot_ReadThermalDeratingCnt();
    void slot_ReadThermalShutdown();
    void slot_ReadThermalShutdownCnt();
    void slot_ReadDriverTemperature();
    void slot_ReadDriverOutputPercent();
    void slot_ReadLStartCounter();
    void slot_WriteLStartCounter();
    void slot_ReadLOnTimeResettable();
    void slot_WriteLOnTimeResettable();
    void slot_ReadLOnTime();
    void slot_ReadLStartCounterFixed();
    void slot_ReadLVoltage();
    void slot_ReadLCurrent();
    void slot_ReadLightSourceOverallFailureFlag();
    void slot_ReadLightSourceOverallFailureCnt();
    void slot_ReadLightSourceSCP();
    void slot_ReadLightSourceSCPCnt();
    void slot_ReadLightSourceOVP();
    void slot_ReadLightSourceOVPCnt();
    void slot_ReadLightSourceThermalDerating();
    void slot_ReadLightSourceThermalDeartingCnt();
    void slot_ReadLightSourceThermalShutdown();
    void slot_ReadLightSourceThermalShutdownCnt();
    void slot_ReadLightSourceTemperature();
    void slot_ReadUsefullLife();
    void slot_WriteUsefullLife();
    void slot_ReadInternalCTRLRefTemp();
    void slot_WriteInternalCTRLRefTemp();
    void slot_ReadRatedUsefulLSRCStarts();
    void slot_WriteRatedUsefulLSRCStarts();
    void Slot_CLOParameterValueChanged();
    void slot_ReadCLO();
    void slot_WriteCLOInfo();
    void slot_ReadCLOCurrentTime();
    void slot_WriteCLOCurrentTime();
    void slot_EnableCLO();
    void slot_DisableCLO();
    void slot_ReadSTDMode();
    void SetSTDCurve();
    void slot_WriteSTDMode();
    void Slot_STDTimeChange();
    void slot_ReadSTDData();
    void slot_WriteSTDPara();

private:
    void buildToolBar();
    void enterBroadcastWay();
    void showStatus(const QString &text);
    // Stops every worker between two exchanges and waits for it, so that none
    // reports into a closed window or uses the link after it.
    void stopWorkers();

    Ui::Form *ui;
    QToolBar *m_toolBar = nullptr;
    UARTSerial &link;
    Prompts &m_prompts; // the window's notice boxes
    int GUIType = 0;
    int CommState = 0;

    DaliConfigPage *m_daliConfig = nullptr;

    // ---- Luminaire information, energy and diagnostics pages (addonbanks.cpp)
private slots:
    // The pages connect their rows' buttons and take their workers' reports
    // themselves; these slots, and the bank items' press slots above, only
    // forward to them.
    void slot_ThreadActiveEnergy(int result);
    void slot_ThreadReadActivePower(int result);
    void slot_ThreadReadApparentEnergy(int result);
    void slot_ThreadReadApparentPower(int result);
    void slot_ThreadReadDriverOPTime(int result);
    void slot_ThreadWriteLOnTimeResettable(int result);

private:
    // Builds the three bank pages over the form; the window owns them.
    void buildBankPages();
    // Stops every worker of the bank pages and makes their buttons usable.
    void stopBankWorkers();

    LuminairePage *m_luminairePage = nullptr;
    EnergyPage *m_energyPage = nullptr;
    DiagnosticsPage *m_diagnosticsPage = nullptr;

    // ---- Constant lumen output and smart timer dim pages (addonprofiles.cpp)
private slots:
    void slot_ThreadReadCLO(int code, int value);
    void slot_ThreadWriteCLOInfo(int result);
    void slot_ThreadCLOCurrentTime(int code, quint32 seconds);
    void slot_ThreadWriteCurrentTime(int result);
    void slot_ThreadReadSTDData(int code, int value);
    void slot_ThreadWriteSTDPara(int result);

private:
    // Builds the CLO chart from the boxes and reads the CLO enable byte.
    void CreatCLOChart();
    void CLODrawChart(QtCharts::QLineSeries *series) const;
    void CreatSTDChart();
    void STDDrawChart(QtCharts::QLineSeries *series) const;
    // The fifteen STD parameter fields and the two parameter buttons.
    void SetSTDParaState(bool enable);
    void stopProfileWorkers();

    CloPage *m_cloPage = nullptr;
    StdPage *m_stdPage = nullptr;

    // ---- The driver report (addonreport.cpp)
private slots:
    void slot_SaveReport();
    void slot_ThreadSaveReportProgress(int done, int total);
    void slot_ThreadSaveReport(int result);

private:
    // Makes the window taller by the bar once its buttons are on it.
    void growForToolBar();
    // Puts Save report on the tool bar.
    void buildReportAction();
    void stopReportWorker();
    // Says why the report was not saved: `problem` names the file and the reason.
    void reportNotSaved(const QString &problem);

    bool m_toolBarGrown = false;
    QAction *m_saveReport = nullptr;
    QPointer<QProgressDialog> m_reportProgress;
    LatestWorker<ThreadSaveReport> m_threadSaveReport;
};
