#pragma once

#include "ui/driverwin/main178DH.h"
#include "ui/driverwin/main81.h"
#include "ui/driverwin/main86.h"
#include "support/gearrig.h"

#include <QLabel>
#include <QList>
#include <QPushButton>

#include <memory>
#include <type_traits>

// One main window on a link connected to a simulated tool and driver.
template<typename Window>
struct WindowRig : GearRig
{
    QList<int> ends;
    std::unique_ptr<Window> win;

    explicit WindowRig(sim::Family family) : GearRig(family) {}
    ~WindowRig() { win.reset(); }

    // Opens the window as start-up does: with the initial read the read-all
    // starts, without it ReInitializeUI runs after showing.
    void open(Prompts &prompts, bool initialRead, int commWay)
    {
        win = std::make_unique<Window>(*link, initialRead, commWay, prompts);
        win->setProcessEnd([this](int status) { ends.append(status); });
        win->show();
        if (initialRead && commWay == 0)
            startRead();
        else
            win->ReInitializeUI();
    }

    void startRead()
    {
        // The single-channel window starts its own read while it is built.
        if constexpr (!std::is_same<Window, MainWindow86>::value)
            win->ReadAllInfomation();
    }

    template<typename T>
    T *child(const char *name) const
    {
        return win->template findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QString status() const { return child<QLabel>("labelStatus")->text(); }

    // Time from the unlock of `bank` reaching the gear to the next DTR1.
    qint64 pauseAfterUnlock(int bank) const
    {
        const QList<MemoryAccess> seen = accesses();
        for (int i = 0; i + 1 < seen.size(); ++i)
            if (seen[i].isWrite() && seen[i].bank == bank && seen[i].data == 85)
                return seen[i + 1].startMs - seen[i].atMs;
        return -1;
    }
};

using Rig81 = WindowRig<MainWindow81>;
