/*
 * Drives the add-on window against the simulated gear that GearRig has already connected.
 * openWindow() has to run first, since status() and click() look their widgets up in the window.
 * The mid-exchange helpers stall a worker thread inside the port's onWrite hook.
 */
#include "support/addonwindowrig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

AddonWindowRig::AddonWindowRig(sim::Family family, std::shared_ptr<VirtualClock> onClock)
    : GearRig(family, std::move(onClock))
{
}

AddonWindowRig::~AddonWindowRig()
{
    window.reset();
}

void AddonWindowRig::openWindow(int guiType, int commState)
{
    window = std::make_unique<windowaddonfunctions>(*link, guiType, commState, prompts);
    window->show();
}

QString AddonWindowRig::status() const
{
    return w<QLabel>("LabelStatus")->text();
}

void AddonWindowRig::click(const QString &button) const
{
    QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
}

std::shared_ptr<std::atomic<bool>> AddonWindowRig::holdWorkerMidExchange()
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    port->onWrite = [reached](const QByteArray &) {
        QThread *self = QThread::currentThread();
        // Writes from the GUI thread pass at once, as that thread must stay free to close the
        // window; exchange(true) makes just the first worker write wait.
        if (self == QCoreApplication::instance()->thread() || reached->exchange(true))
            return;
        // A window that never asks would hang the test; give up after a while.
        const QDeadlineTimer patience(5000);
        while (!self->isInterruptionRequested() && !patience.hasExpired())
            std::this_thread::yield();
    };
    return reached;
}

void AddonWindowRig::clickAndCloseMidExchange(const QString &button)
{
    // The hook goes in before the click, or the worker's first frame could slip past it.
    const auto reached = holdWorkerMidExchange();
    click(button);
    QTRY_VERIFY(reached->load());
    window->close();
    QCoreApplication::processEvents();
}
