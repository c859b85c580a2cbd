#include "core/link/clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <chrono>

namespace {
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SystemClock::SystemClock() : m_origin(monotonicMs()) {}

void SystemClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

qint64 SystemClock::now() const
{
    return monotonicMs() - m_origin;
}

void VirtualClock::sleep(int ms)
{
    if (ms > 0)
        m_now.fetch_add(ms);
    // Let other threads that share the virtual time get a turn, as a real
    // sleep would.
    QThread::yieldCurrentThread();
}

void VirtualClock::advanceTo(qint64 t)
{
    qint64 cur = m_now.load();
    while (cur < t && !m_now.compare_exchange_weak(cur, t)) {
    }
}
