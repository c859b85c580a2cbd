#include "main178DH.h"

#include "prompts.h"
#include "uartdrv.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

MainWindow178DH::MainWindow178DH(UARTSerial &serial, bool initFlag, int commWay, Prompts &prompts,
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
    resize(532, 518);

    CommState = commWay == 0 ? 0 : 1;
    InitFlag = CommState == 0 && initFlag;
    InitializeUI();
}

void MainWindow178DH::setProcessEnd(ProcessEnd end)
{
    m_processEnd = std::move(end);
}

void MainWindow178DH::showStatus(const QString &text)
{
    labelStatus->setText(text);
}

void MainWindow178DH::InitializeUI()
{
    if (CommState == 1)
        showStatus(tr("Configure driver in broadcast way."));
    else if (!InitFlag)
        showStatus(tr("Tool connected."));
    else
        showStatus(tr("Reading basic information from driver."));
}

void MainWindow178DH::ReInitializeUI()
{
    if (CommState == 1)
        showStatus(tr("Configure driver in broadcast way."));
    else
        showStatus(tr("Tool connected.Driver disconnected."));
}

void MainWindow178DH::ReadAllInfomation()
{
    // The read-all thread (ThreadReadAllInfo) starts here once the window's
    // form and its step handlers exist; until then the window stays at
    // "Reading basic information from driver." and sends nothing.
}

void MainWindow178DH::closeEvent(QCloseEvent *event)
{
    CurrentSerial.StopScanSerialDetect();
    m_processEnd(0);
    event->accept();
}
