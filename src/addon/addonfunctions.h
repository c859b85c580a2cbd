/*
 * Ties one dialog object to the tool's serial link and divides its work between slots that start
 * an operation and slots that take a worker's report. For a memory-bank item, a start helper
 * receives the worker pointer, a row of widgets and texts, a factory for the worker and the report
 * slot; a show helper later takes the same pointer and row with the result. Reports arrive in the
 * GUI thread, so the members need no lock of their own. The link and the notice boxes are borrowed
 * and must outlive the window.
 */
#pragma once
// The add-on window: standard DALI settings, status and direct commands, the
// DALI-2 memory banks and the driver's two lighting profiles.

#include <QDialog>
#include <QPointer>

#include <functional>

// The header uses these types only through pointers and references, so a declaration is enough.
// Holding one by value would need its full definition here.
class DaliConfigPage;
class QPushButton;
class Prompts;
class UARTSerial;

// The memory-bank pages (addonbanks.cpp).
class BankThread;
class QLineEdit;
class QTextEdit;
namespace LuminaireBank {
// A type inside a namespace can only be declared ahead by reopening that namespace.
// startTextWrite() takes it by reference, so its members are not needed here.
struct TextBlock;
}

// The lighting-profile pages (addonprofiles.cpp).
class CloPage;
class StdPage;
namespace QtCharts {
class QLineSeries;
}

namespace Ui {
// The class that Qt's uic generates from the form. Keeping only a pointer to it spares users of
// this header a rebuild when the form changes.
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
    // Defined in the source file, because deleting ui needs the complete Ui::Form.
    ~windowaddonfunctions() override;

    // The value given to the constructor. It decides which CLO current-time rows the window shows.
    int guiType() const { return GUIType; }
    // Returns 0 or 1, even when the constructor was given another non-zero state.
    int commState() const { return CommState; }

    // Enables or disables together the six setting buttons, the GTIN and ID
    // buttons and the eight status buttons.
    void QuerConfigInfoInit(bool enable);

public slots:
    // Overrides a virtual slot of QDialog, so closing stops the workers whichever way the dialog
    // is left.
    void done(int result) override;

private slots:
    // The six setting slots block the GUI thread until the driver has been served; their values
    // come from the widgets, not from parameters.
    void slot_SetPowerOnLevel();
    void slot_SetSysFailLevel();
    void slot_SetDimCurve();
    void slot_SetFadeTime();
    void slot_SetExFadeTime();
    void slot_SetFadeRate();
    // This and slot_ReadID() return at once. The number arrives later through slot_ThreadGTIN()
    // and slot_ThreadID().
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

    // Here result only tells failure from success. The number is 64 bits wide and is fetched from
    // the worker itself once its thread has ended.
    void slot_ThreadGTIN(int result);
    void slot_ThreadID(int result);
    // Called many times in one run: code names the item and value carries its data. A 64-bit
    // number is spread over several calls.
    void slot_ThreadQueryDALIConfig(int code, int value);

    // The slots from here on serve the bank and profile pages. The constructor takes their
    // addresses for its button table, so a renamed slot or a changed signature fails when
    // compiling and not when running.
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
    // Shared by the eight hour boxes and the eight percent boxes, and also run when code changes
    // one of them.
    void Slot_CLOParameterValueChanged();
    void slot_ReadCLO();
    void slot_WriteCLOInfo();
    void slot_ReadCLOCurrentTime();
    void slot_WriteCLOCurrentTime();
    void slot_EnableCLO();
    void slot_DisableCLO();
    void slot_ReadSTDMode();
    // Run by a new selection in the mode box, whose index is not passed on.
    void SetSTDCurve();
    void slot_WriteSTDMode();
    // Shared by the five times and the five percents of the STD page.
    void Slot_STDTimeChange();
    void slot_ReadSTDData();
    void slot_WriteSTDPara();

private:
    // Works one way only: it hides tabs and disables read buttons, and nothing in the class shows
    // those tabs again. Another way needs a new window.
    void enterBroadcastWay();
    // For the GUI thread only, since it writes and repaints a widget. Workers report by signal
    // instead.
    void showStatus(const QString &text);
    // Stops every worker between two exchanges and waits for it, so that none
    // reports into a closed window or uses the link after it.
    void stopWorkers();

    // Owned by the window and deleted in the destructor, after the workers have stopped.
    Ui::Form *ui;
    // Borrowed, and handed on to the workers, so it has to stay alive until stopWorkers() has
    // returned.
    UARTSerial &link;
    Prompts &m_prompts; // the window's notice boxes
    int GUIType = 0;
    int CommState = 0;

    DaliConfigPage *m_daliConfig = nullptr;

    // ---- Luminaire information, energy and diagnostics pages (addonbanks.cpp)
private slots:
    // The report slots for the bank workers. They share the signature of BankHandler, one int, so
    // that any of them can be passed to the start helpers.
    void slot_ThreadReadLGTIN(int result);
    void slot_ThreadWriteLGTIN(int result);
    void slot_ThreadReadLID(int result);
    void slot_ThreadWriteLID(int result);
    void slot_ThreadReadContentID(int result);
    void slot_ThreadWriteContentID(int result);
    void slot_ThreadReadNoimalInputPower(int result);
    void slot_ThreadWriteNoimalInputPower(int result);
    void slot_ThreadReadMinDimPower(int result);
    void slot_ThreadWriteMinDimPower(int result);
    void slot_ThreadReadACMin(int result);
    void slot_ThreadWriteACMin(int result);
    void slot_ThreadReadACMax(int result);
    void slot_ThreadWriteACMax(int result);
    void slot_ThreadReadLightOutput(int result);
    void slot_ThreadWriteLightOutput(int result);
    void slot_ThreadReadCCT(int result);
    void slot_ThreadWriteCCT(int result);
    void slot_ThreadReadLuminaireColor(int result);
    void slot_ThreadWriteLuminaireColor(int result);
    void slot_ThreadReadLMIDString(int result);
    void slot_ThreadWriteLMIDString(int result);
    void slot_ThreadActiveEnergy(int result);
    void slot_ThreadReadActivePower(int result);
    void slot_ThreadReadApparentEnergy(int result);
    void slot_ThreadReadApparentPower(int result);
    void slot_ThreadReadACVoltage(int result);
    void slot_ThreadReadDriverOPTime(int result);
    void slot_ThreadReadDriverStartCounter(int result);
    void slot_ThreadReadLStartCounter(int result);
    void slot_ThreadWriteLStartCounter(int result);
    void slot_ThreadReadLOnTimeResettable(int result);
    void slot_ThreadWriteLOnTimeResettable(int result);
    void slot_ThreadReadLOnTime(int result);
    void slot_ThreadReadLStartCounterFixed(int result);
    void slot_ThreadReadLVoltage(int result);
    void slot_ThreadReadLCurrent(int result);
    void slot_ThreadReadRatedUsefulLSRCStarts(int result);
    void slot_ThreadWriteRatedUsefulLSRCStarts(int result);

private:
    // An operation's widgets and texts, and how a refused entry is told.
    struct BankRow;
    struct BankEntry;
    using BankHandler = void (windowaddonfunctions::*)(int);

    // The row comes in by value, so the texts given for a read do not show up in the row used for
    // a write.
    static BankRow withTexts(BankRow row, const QString &progress, const QString &failure,
                             const QString &success);
    void setBankButtons(const QList<QPushButton *> &buttons, bool enable);
    void bankNotice(const QString &text, bool inBox);
    bool takeBankNumber(const QString &text, const BankEntry &entry, quint64 *value);
    // True while the worker's report is still to come.
    bool bankBusy(const QPointer<BankThread> &worker, const BankRow &row);
    // Takes the member by reference, so that the new worker is recorded in the window and not in a
    // copy.
    void launchBankWorker(QPointer<BankThread> &worker, BankThread *fresh, BankHandler handler);
    // The worker behind the report being handled, once; null for a stale one.
    BankThread *takeBankReport(QPointer<BankThread> &worker);
    // The worker is passed as a factory, not as a finished object, so a start that is turned away
    // need not create one. A std::function can also capture the link or an entered value.
    void startBankRead(QPointer<BankThread> &worker, const BankRow &row,
                       const std::function<BankThread *()> &make, BankHandler handler);
    // The factory takes the number as an argument, because the entry has to be checked before a
    // worker can be made for it.
    void startNumberWrite(QPointer<BankThread> &worker, const BankRow &row,
                          const BankEntry &entry,
                          const std::function<BankThread *(quint64)> &make, BankHandler handler);
    // Two separate texts for a refusal let the user tell an entry that is too long from one with
    // characters outside ASCII.
    void startTextWrite(QPointer<BankThread> &worker, const BankRow &row, const QString &text,
                        const LuminaireBank::TextBlock &block, const QString &tooLong,
                        const QString &notAscii,
                        const std::function<BankThread *(QByteArray)> &make,
                        BankHandler handler);
    // A plain function pointer: a free function or a lambda without captures fits, one with
    // captures does not.
    void showNumberRead(QPointer<BankThread> &worker, int result, const BankRow &row,
                        QString (*format)(quint64));
    void showWriteResult(QPointer<BankThread> &worker, int result, const BankRow &row);
    void showTextRead(QPointer<BankThread> &worker, int result, const BankRow &row,
                      QTextEdit *edit);
    void showEnergyRead(QPointer<BankThread> &worker, int result, const BankRow &row);
    // The single-byte items, in the window's own thread.
    void readBankByte(int bank, int location, const BankRow &row, QString (*format)(int));
    // Takes its field and texts one by one instead of a BankRow, and has no text for progress.
    void readDiagnosticByte(int bank, int location, QLineEdit *field, const QString &failure,
                            const QString &success, QString (*format)(int));
    void writeLuminaireByte(int location, const BankRow &row, const BankEntry &entry,
                            int lowest, int highest, const QString &advice);
    // stopWorkers() calls it before it ends its own workers, so no bank worker may still be using
    // the link when it returns.
    void stopBankWorkers();

    // Each of these fourteen items has both a read and a write worker, so one row of widgets can
    // serve the two directions.
    BankRow gtinRow() const;
    BankRow idRow() const;
    BankRow contentIdRow() const;
    BankRow inputPowerRow() const;
    BankRow minDimPowerRow() const;
    BankRow acMinRow() const;
    BankRow acMaxRow() const;
    BankRow lightOutputRow() const;
    BankRow cctRow() const;
    BankRow colourRow() const;
    BankRow idStringRow() const;
    BankRow startCounterResettableRow() const;
    BankRow onTimeResettableRow() const;
    BankRow ratedStartsRow() const;

    // The latest worker of each kind, kept until the same operation starts again.
    QPointer<BankThread> m_threadReadLGTIN, m_threadWriteLGTIN;
    // A QPointer becomes null by itself when its worker is deleted, so testing one cannot meet the
    // address of a dead object. It does not own the worker.
    QPointer<BankThread> m_threadReadLID, m_threadWriteLID;
    QPointer<BankThread> m_threadReadContentID, m_threadWriteContentID;
    QPointer<BankThread> m_threadReadInputPower, m_threadWriteInputPower;
    QPointer<BankThread> m_threadReadMinDimPower, m_threadWriteMinDimPower;
    QPointer<BankThread> m_threadReadACMin, m_threadWriteACMin;
    QPointer<BankThread> m_threadReadACMax, m_threadWriteACMax;
    QPointer<BankThread> m_threadReadLightOutput, m_threadWriteLightOutput;
    QPointer<BankThread> m_threadReadCCT, m_threadWriteCCT;
    QPointer<BankThread> m_threadReadColour, m_threadWriteColour;
    QPointer<BankThread> m_threadReadIdString, m_threadWriteIdString;
    // These measured values have a read worker only, down to the start counter of the control
    // gear.
    QPointer<BankThread> ThreadActiveEnergy, ThreadActivePower;
    QPointer<BankThread> ThreadApparentEnergy, ThreadApparentPower;
    QPointer<BankThread> m_threadSupplyVoltage, m_threadGearOperatingTime;
    QPointer<BankThread> m_threadGearStartCounter;
    QPointer<BankThread> m_threadReadStartCounterResettable;
    QPointer<BankThread> m_threadWriteStartCounterResettable;
    QPointer<BankThread> m_threadReadOnTimeResettable, m_threadWriteOnTimeResettable;
    // Read only as well, in contrast to the resettable counterparts above, which can also be
    // written.
    QPointer<BankThread> m_threadReadOnTime, m_threadReadStartCounter;
    QPointer<BankThread> m_threadReadSourceVoltage, m_threadReadSourceCurrent;
    QPointer<BankThread> m_threadReadRatedStarts, m_threadWriteRatedStarts;

    // ---- Constant lumen output and smart timer dim pages (addonprofiles.cpp)
private slots:
    // Gets an item code and its value, as the full read of the settings does, so one worker can
    // fill several fields.
    void slot_ThreadReadCLO(int code, int value);
    void slot_ThreadWriteCLOInfo(int result);
    // The time is in seconds, while the rows on the page carry an hours label, so the two units
    // must not be mixed.
    void slot_ThreadCLOCurrentTime(int code, quint32 seconds);
    void slot_ThreadWriteCurrentTime(int result);
    void slot_ThreadReadSTDData(int code, int value);
    void slot_ThreadWriteSTDPara(int result);

private:
    // Builds the CLO chart from the boxes and reads the CLO enable byte.
    void CreatCLOChart();
    // Const, so it leaves the window's members alone and puts its result into the series it is
    // given.
    void CLODrawChart(QtCharts::QLineSeries *series) const;
    void CreatSTDChart();
    void STDDrawChart(QtCharts::QLineSeries *series) const;
    // The fifteen STD parameter fields and the two parameter buttons.
    void SetSTDParaState(bool enable);
    // The first step of stopWorkers(). The window must not be closed or deleted while a profile
    // worker can still report to it.
    void stopProfileWorkers();

    // Null at first, so constructor code that runs before this page is set up must not use it.
    CloPage *m_cloPage = nullptr;
    StdPage *m_stdPage = nullptr;
};
