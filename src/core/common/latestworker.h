#pragma once
// The latest worker thread of one kind of operation, as a window keeps it.

#include <QObject>
#include <QPointer>
#include <QThread>

// A window keeps the worker of each kind of operation until the same
// operation starts again. start() waits for the previous worker (its report
// has come or is no longer wanted) and lets it go before the new one runs;
// reports reach the window queued, in its own thread, and isCurrent() tells a
// report of the latest worker from one a replaced worker left in the queue.
// stop() is for the window's end: the worker is cut off from the window,
// asked to stop between two exchanges, waited for and deleted, so it can
// neither report into a closed window nor use the link after it.
template<class T>
class LatestWorker
{
public:
    LatestWorker() = default;
    LatestWorker(const LatestWorker &) = delete;
    LatestWorker &operator=(const LatestWorker &) = delete;
    ~LatestWorker() { stop(); }

    // Takes `fresh` as the latest worker (made without a parent, or with one
    // that outlives this holder: the holder deletes it), connects each of its
    // report signals to the receiver's slot queued, and starts it.
    template<class Signal, class Receiver, class Slot, class... More>
    T *start(T *fresh, Signal signal, Receiver *receiver, Slot slot, More... more)
    {
        dropPrevious();
        m_worker = fresh;
        connectQueued(receiver, signal, slot, more...);
        fresh->start();
        return fresh;
    }

    // True when `sender` is the latest worker: a report of a replaced worker
    // is stale and dropped.
    bool isCurrent(const QObject *sender) const
    {
        return sender && sender == static_cast<const QObject *>(m_worker.data());
    }

    // The latest worker once its report has come: it has left its run (the
    // report is its last act), so what it hands over is final. Null for a
    // stale sender.
    T *take(const QObject *sender)
    {
        if (!isCurrent(sender))
            return nullptr;
        m_worker->wait();
        return m_worker;
    }

    T *get() const { return m_worker; }
    // Used as the worker pointer the window kept before: null when none.
    operator T *() const { return m_worker; }
    T *operator->() const { return m_worker; }
    bool running() const { return m_worker && m_worker->isRunning(); }

    // Cuts the latest worker's reports off from the window, which is closing
    // but not yet gone; the worker runs to its end, and stop() at the
    // window's destruction waits for it.
    void cutOff()
    {
        if (m_worker)
            m_worker->disconnect();
    }

    // Disconnects, interrupts, waits for and deletes the latest worker.
    void stop()
    {
        if (!m_worker)
            return;
        T *worker = m_worker;
        m_worker = nullptr;
        worker->disconnect();
        worker->requestInterruption();
        worker->wait();
        delete worker;
    }

private:
    // The previous worker goes once it has finished, and only after the
    // reports it left in the queue: until then it stays a live object that
    // isCurrent() tells apart from the new one.
    void dropPrevious()
    {
        if (!m_worker)
            return;
        T *worker = m_worker;
        m_worker = nullptr;
        worker->wait();
        worker->deleteLater();
    }

    template<class Receiver>
    void connectQueued(Receiver *)
    {
    }

    template<class Receiver, class Signal, class Slot, class... More>
    void connectQueued(Receiver *receiver, Signal signal, Slot slot, More... more)
    {
        QObject::connect(m_worker.data(), signal, receiver, slot, Qt::QueuedConnection);
        connectQueued(receiver, more...);
    }

    QPointer<T> m_worker;
};
