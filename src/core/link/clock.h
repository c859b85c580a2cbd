#pragma once
// The one source of time and pauses for the tool link and everything above it.

#include <QtGlobal>
#include <atomic>

// Every pause the program takes between frames, and every reply poll, goes
// through a Clock, so tests can run the exact schedule on virtual time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual void sleep(int ms) = 0;
    // Milliseconds on a monotonic scale; only differences are meaningful.
    virtual qint64 now() const = 0;
};

// Wall time: a monotonic timer and real thread sleeps.
class SystemClock : public Clock
{
public:
    SystemClock();
    void sleep(int ms) override;
    qint64 now() const override;

private:
    qint64 m_origin;
};

// Virtual time for tests: sleeping advances the clock at once.
class VirtualClock : public Clock
{
public:
    void sleep(int ms) override;
    qint64 now() const override { return m_now.load(); }
    // Moves time forward to t (never backwards).
    void advanceTo(qint64 t);

private:
    std::atomic<qint64> m_now{0};
};
