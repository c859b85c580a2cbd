#include "ui/startup/mainwin.h"

#include "ui/driverwin/main178DH.h"
#include "ui/driverwin/main81.h"
#include "ui/driverwin/main86.h"
#include "ui/startup/scandrivers.h"
#include "core/driver/settingsmap.h"
#include "ui_ScanForDrivers.h"

namespace {
// The watcher polls every 0.2 s: the pause after starting it lets its first
// poll list the ports before the scan walks them.
constexpr int StartupPauseMs = 500;

// The main window of a family. With the initial read the single-channel one
// starts its read while it is built; the others leave that to start-up.
DriverWindow *openWindow(DriverFamily family, UARTSerial &link, bool initialRead, int commWay,
                         Prompts &prompts)
{
    switch (family) {
    case DriverFamily::SingleChannel:
        return new MainWindow86(link, initialRead, commWay, prompts);
    case DriverFamily::TwoChannel:
        return new MainWindow178DH(link, initialRead, commWay, prompts);
    case DriverFamily::ThreeChannel:
        break;
    }
    return new MainWindow81(link, initialRead, commWay, prompts);
}
} // namespace

MainWin::MainWin(LinkSeams seams, Prompts &prompts, ProcessEnd end, QWidget *parent)
    : QMainWindow(parent),
      ToolSerial(std::make_unique<UARTSerial>(std::move(seams))),
      m_prompts(prompts),
      m_processEnd(std::move(end))
{
}

MainWin::~MainWin()
{
    MainApp.reset();
    ScanWindow.reset();
}

void MainWin::endRun(int status)
{
    m_runEnded = true;
    m_endStatus = status;
    m_processEnd(status);
}

void MainWin::ScanDriver()
{
    ScanWindow = std::make_unique<ScanDriverType>(*ToolSerial);
    ScanWindow->setProcessEnd([this](int status) { endRun(status); });
    ScanWindow->ui->ButtonDriverType->setText(tr("Detect"));
    ScanWindow->ui->ButtonDriverType->setEnabled(true);
    ScanWindow->show();

    ToolSerial->StartScanSerialDetect();
    ToolSerial->clock().sleep(StartupPauseMs);
    connect(ToolSerial.get(), &UARTSerial::SigLogMSG, ScanWindow.get(),
            &ScanDriverType::DisplayMsg);
    ToolSerial->setOperation(tr("Find the tool"));
    ToolSerial->ScanALLPorts();
    ToolSerial->clock().sleep(StartupPauseMs);

    // Connected after the dialog's own reaction to the button, so on each
    // release detection starts first and ShowMain looks at the button after.
    connect(ScanWindow->ui->ButtonDriverType, &QPushButton::released, this, &MainWin::ShowMain);
    ScanWindow->exec();
}

void MainWin::ShowMain()
{
    if (MainApp || ScanWindow->ui->ButtonDriverType->text() != tr("OK"))
        return;
    const int commWay = ScanWindow->ui->checkBoxCommWay->checkState();
    if (commWay != Qt::Unchecked)
        ScanWindow->DriverType = 255;
    ScanWindow->hide();

    // A detected family opens with the initial read; otherwise the family list
    // decides and the window opens without it.
    const int listIndex = ScanWindow->ui->ComBoxDriverType->currentIndex();
    DriverFamily family = familyOfListIndex(listIndex);
    const bool initialRead = familyFromDetectCode(ScanWindow->DriverType, &family);

    DriverWindow *window = openWindow(family, *ToolSerial, initialRead, commWay, m_prompts);
    MainApp.reset(window);
    window->setProcessEnd([this](int status) { endRun(status); });
    window->setWindowTitle(windowTitleOf(family));
    window->show();
    if (!initialRead)
        window->ReInitializeUI();
    else if (!familyInfo(family).startsOwnReadAll)
        window->ReadAllInfomation();
}
