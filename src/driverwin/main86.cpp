#include "main86.h"

#include "prompts.h"
#include "uartdrv.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

MainWindow86::MainWindow86(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
                           QWidget *parent)
    : QMainWindow(parent), CurrentSerial(serial), m_prompts(prompts)
{
    // Until the family's form arrives the window shows its status line only.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    labelStatus = new QLabel(central);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setFont(QFont(QStringLiteral("Arial"), 9));
    layout->addWidget(labelStatus);
    layout->addStretch();
    setCentralWidget(central);
    resize(511, 469);

    // This family's window starts its read-all itself, from InitializeUI, so
    // the flags must be settled before it runs.
    CommState = commWay == 0 ? 0 : 1;
    InitFlag = CommState == 0 && initFlag;
    InitializeUI();
}

void MainWindow86::setProcessEnd(ProcessEnd end)
{
    m_processEnd = std::move(end);
}

void MainWindow86::showStatus(const QString &text)
{
    labelStatus->setText(text);
}

void MainWindow86::InitializeUI()
{
    if (CommState == 1) {
        showStatus(tr("Configure driver in broadcast way."));
    } else if (!InitFlag) {
        showStatus(tr("Tool connected."));
    } else {
        showStatus(tr("Reading basic information from driver."));
        // Unlike the other two families, this window starts its own read-all,
        // at the end of its construction; start-up does not.
        ReadAllInfomation();
    }
}

void MainWindow86::ReInitializeUI()
{
    showStatus(tr("Tool connected.Driver disconnected."));
    if (CommState == 1)
        showStatus(tr("Configure driver in broadcast way."));
}

void MainWindow86::ReadAllInfomation()
{
    // The read-all thread (ThreadReadAllInfo) starts here once the window's
    // form and its step handlers exist; until then the window stays at
    // "Reading basic information from driver." and sends nothing.
}

void MainWindow86::closeEvent(QCloseEvent *event)
{
    CurrentSerial.StopScanSerialDetect();
    m_processEnd(0);
    event->accept();
}
