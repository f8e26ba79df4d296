// Queued calls between our threads, made visible to ThreadSanitizer. The distribution's Qt is not built
// with -fsanitize=thread and locks its event queues with futexes TSan does not see, so what one thread
// writes before posting a queued call and the receiving thread reads in that call would be reported as a
// race. postQueued and callBlocking post through Qt as usual and, in a thread-sanitizer build, tell TSan
// about the hand-over: a release on the receiving thread before the call is posted, an acquire on it as
// the first thing the call does (and back to the caller for a blocking call's result). Everything else
// two threads share must still be locked or atomic, or TSan reports it. In other builds the annotations
// are empty.
//
// The release and acquire are keyed by the receiving QThread, as Qt's own lock is per thread's queue.
// The called function reads nothing the poster wrote before its acquire: it finds the key with
// QThread::currentThread(), not in its captures.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define CW_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CW_TSAN_HANDOVER 1
#endif
#endif

#ifdef CW_TSAN_HANDOVER
#include <sanitizer/tsan_interface.h>
#endif

namespace cw::ui {

// Before posting to thread: all this thread wrote so far is handed over.
inline void handOverTo([[maybe_unused]] const QThread* thread)
{
#ifdef CW_TSAN_HANDOVER
    __tsan_release(const_cast<QThread*>(thread));
#endif
}

// First thing in a call that arrived on this thread: takes over what its poster handed over.
inline void takeOver()
{
#ifdef CW_TSAN_HANDOVER
    __tsan_acquire(QThread::currentThread());
#endif
}

// Runs fn on receiver's thread from its event loop, later.
template <class Fn>
void postQueued(QObject* receiver, Fn fn)
{
    handOverTo(receiver->thread());
    QMetaObject::invokeMethod(receiver, [fn = std::move(fn)]() mutable {
        takeOver();
        fn();
    }, Qt::QueuedConnection);
}

// Runs fn on receiver's thread (another thread than this one) and waits for its result.
template <class Fn>
auto callBlocking(QObject* receiver, Fn fn) -> decltype(fn())
{
    decltype(fn()) result{};
    QThread* const caller = QThread::currentThread();
    handOverTo(receiver->thread());
    QMetaObject::invokeMethod(receiver, [&] {
        takeOver();
        result = fn();
        handOverTo(caller);
    }, Qt::BlockingQueuedConnection);
    takeOver();
    return result;
}

} // namespace cw::ui
