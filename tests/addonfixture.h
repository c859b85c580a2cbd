#pragma once
// Test fixture for the add-on window: a tool link on virtual time to a
// simulated gear, the window on it, and a port that lets a test watch or
// swallow frames on their way to the gear.

#include "addon/addonfunctions.h"
#include "queuedprompts.h"
#include "sim/simdevice.h"
#include "sim/simtransport.h"
#include "link/uartdrv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The port to the simulated tool; it can swallow one chosen frame, so that
// the gear never hears it and the tool answers nothing.
class GearPort : public sim::SimPeer
{
public:
    explicit GearPort(std::shared_ptr<sim::SimDevice> gear) : m_gear(std::move(gear)) {}
    void hostWrite(const QByteArray &bytes, qint64 nowMs) override
    {
        if (onWrite)
            onWrite(bytes);
        if (bytes != silenced)
            m_gear->hostWrite(bytes, nowMs);
    }
    QByteArray takeArrived(qint64 nowMs) override { return m_gear->takeArrived(nowMs); }
    qint64 nextArrival() const override { return m_gear->nextArrival(); }
    bool portVanished() const override { return m_gear->portVanished(); }

    QByteArray silenced;
    std::function<void(const QByteArray &)> onWrite; // called in the writing thread

private:
    std::shared_ptr<sim::SimDevice> m_gear;
};

// A tool link on the given virtual clock to a simulated gear, and the add-on
// window on it once openWindow() has run.
template<class ClockT = VirtualClock>
struct AddonRigBase
{
    std::shared_ptr<ClockT> clock = std::make_shared<ClockT>();
    std::shared_ptr<sim::SimTransport> transport = std::make_shared<sim::SimTransport>(clock);
    std::shared_ptr<sim::SimDevice> gear;
    std::shared_ptr<GearPort> port;
    std::unique_ptr<UARTSerial> link;
    QueuedPrompts prompts;
    std::unique_ptr<windowaddonfunctions> window;

    explicit AddonRigBase(sim::Family family = sim::Family::ThreeChannel)
        : gear(std::make_shared<sim::SimDevice>(family)), port(std::make_shared<GearPort>(gear))
    {
        LinkSeams seams;
        seams.transport = transport;
        seams.catalogue = std::make_shared<sim::ListPortCatalogue>();
        seams.clock = clock;
        seams.watchClock = std::make_shared<SystemClock>();
        link = std::make_unique<UARTSerial>(seams);
        transport->addPort("ttyUSB0", port);
        transport->open("ttyUSB0", UARTSerial::DefaultReadTimeoutMs);
        link->ConnectedState = true;
    }
    ~AddonRigBase() { window.reset(); }

    // Opens the window as a main window does.
    void openWindow(int guiType = 81, int commState = 0)
    {
        window = std::make_unique<windowaddonfunctions>(*link, guiType, commState, prompts);
        window->show();
    }

    template<class T> T *w(const QString &name) const
    {
        T *child = window->template findChild<T *>(name);
        if (!child)
            qFatal("no widget %s", qPrintable(name));
        return child;
    }
    QString status() const { return w<QLabel>("LabelStatus")->text(); }
    void click(const QString &button) const
    {
        QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
    }
    // Clicks `button`, holds its worker's first frame on its way until the
    // window asks the worker to stop, and closes the window in the middle of
    // that exchange.
    void clickAndCloseMidExchange(const QString &button)
    {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        port->onWrite = [reached](const QByteArray &) {
            QThread *self = QThread::currentThread();
            if (self == QCoreApplication::instance()->thread() || reached->exchange(true))
                return;
            // A window that never asks would hang the test; give up after a while.
            const QDeadlineTimer patience(5000);
            while (!self->isInterruptionRequested() && !patience.hasExpired())
                std::this_thread::yield();
        };
        click(button);
        QTRY_VERIFY(reached->load());
        window->close();
        QCoreApplication::processEvents();
    }

    void setBytes(int bank, int first, const QList<int> &bytes) const
    {
        for (int i = 0; i < bytes.size(); ++i)
            gear->setMemory(bank, first + i, bytes[i]);
    }
};
