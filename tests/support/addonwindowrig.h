#pragma once

#include "ui/addon/addonfunctions.h"
#include "support/gearrig.h"
#include "support/queuedprompts.h"

#include <QString>

#include <atomic>
#include <memory>

// The add-on window on a GearRig, once openWindow() has run, with queued
// prompts and the helpers its pages' tests share.
struct AddonWindowRig : GearRig
{
    QueuedPrompts prompts;
    std::unique_ptr<windowaddonfunctions> window;

    explicit AddonWindowRig(sim::Family family = sim::Family::ThreeChannel,
                            std::shared_ptr<VirtualClock> onClock = nullptr);
    ~AddonWindowRig();

    // Opens the window as a main window does.
    void openWindow(int guiType = 81, int commState = 0);

    template<class T> T *w(const QString &name) const
    {
        T *child = window->template findChild<T *>(name);
        if (!child)
            qFatal("no widget %s", qPrintable(name));
        return child;
    }
    QString status() const;
    void click(const QString &button) const;
    // Clicks `button`, holds its worker's first frame on its way until the
    // window asks the worker to stop, and closes the window in the middle of
    // that exchange.
    void clickAndCloseMidExchange(const QString &button);
    // Holds the first worker-thread write in its exchange until the worker is
    // interrupted (or 5 s pass); the flag is set once a write is held.
    std::shared_ptr<std::atomic<bool>> holdWorkerMidExchange();
};
