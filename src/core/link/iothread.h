#pragma once
// Running a call in a transport's private I/O thread and waiting for it.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>

// Runs `f` in `thread`, where `context` lives, and returns its result; runs it
// at once when called from that thread or when the context is already gone.
// A port or socket delivers its data through notifiers of the thread it
// lives in, so every primitive on it runs there.
template<typename F>
auto runInIoThread(const QThread &thread, QObject *context, F f)
{
    using R = std::invoke_result_t<F>;
    if (QThread::currentThread() == &thread || !context)
        return f();
    R result{};
    QMetaObject::invokeMethod(context, [&result, &f] { result = f(); },
                              Qt::BlockingQueuedConnection);
    return result;
}
