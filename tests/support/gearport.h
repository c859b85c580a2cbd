#pragma once

#include "sim/simdevice.h"

#include <functional>
#include <memory>

// The port to the simulated tool; it lets a test watch every frame on its way
// and swallow one chosen frame, so that the gear never hears it and the tool
// answers nothing.
class GearPort : public sim::SimPeer
{
public:
    explicit GearPort(std::shared_ptr<sim::SimDevice> gear);

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    bool portVanished() const override;

    QByteArray silenced;
    std::function<void(const QByteArray &)> onWrite; // called in the writing thread

private:
    std::shared_ptr<sim::SimDevice> m_gear;
};
