#include "startup/mainwin.h"

#include "driverwin/main178DH.h"
#include "driverwin/main81.h"
#include "driverwin/main86.h"
#include "startup/scandrivers.h"
#include "driverwin/settingsmap.h"
#include "ui_ScanForDrivers.h"

namespace {
// The watcher polls every 0.2 s: the pause after starting it lets its first
// poll list the ports before the scan walks them.
constexpr int StartupPauseMs = 500;

// Family list entries of the detection dialog.
constexpr int ListTwoChannel = 1;
constexpr int ListSingleChannel = 2;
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
    DriverFamily family = listIndex == ListSingleChannel ? DriverFamily::SingleChannel
                          : listIndex == ListTwoChannel  ? DriverFamily::TwoChannel
                                                         : DriverFamily::ThreeChannel;
    bool initialRead = true;
    switch (ScanWindow->DriverType) {
    case 1:
        family = DriverFamily::ThreeChannel;
        break;
    case 2:
        family = DriverFamily::SingleChannel;
        break;
    case 3:
        family = DriverFamily::TwoChannel;
        break;
    default:
        initialRead = false;
        break;
    }

    const ProcessEnd end = [this](int status) { endRun(status); };
    switch (family) {
    case DriverFamily::SingleChannel: {
        auto *window = new MainWindow86(*ToolSerial, initialRead, commWay, m_prompts);
        MainApp.reset(window);
        window->setProcessEnd(end);
        window->setWindowTitle(tr("NELO-R1C Programmming Tool V0.4"));
        window->show();
        // With the initial read this window has started its read while it was built.
        if (!initialRead)
            window->ReInitializeUI();
        break;
    }
    case DriverFamily::TwoChannel: {
        auto *window = new MainWindow178DH(*ToolSerial, initialRead, commWay, m_prompts);
        MainApp.reset(window);
        window->setProcessEnd(end);
        window->setWindowTitle(tr("NELO-R2C Programmming Tool V0.4"));
        window->show();
        if (initialRead)
            window->ReadAllInfomation();
        else
            window->ReInitializeUI();
        break;
    }
    case DriverFamily::ThreeChannel: {
        auto *window = new MainWindow81(*ToolSerial, initialRead, commWay, m_prompts);
        MainApp.reset(window);
        window->setProcessEnd(end);
        window->setWindowTitle(tr("NELO-R3C Programmming Tool V0.4"));
        window->show();
        if (initialRead)
            window->ReadAllInfomation();
        else
            window->ReInitializeUI();
        break;
    }
    }
}
