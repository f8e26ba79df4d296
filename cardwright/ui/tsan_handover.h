// Queued calls between our threads, made visible to ThreadSanitizer. The distribution's Qt is not built
// with -fsanitize=thread and hands queued calls over under futexes and atomic counts TSan does not see,
// so what one thread writes before posting a queued call and the receiving thread reads in that call
// would be reported as a race, and so would the function's destruction by whichever thread drops Qt's
// last reference to it. postQueued and callBlocking post through Qt as usual with the function wrapped
// so that, in a thread-sanitizer build, TSan is told of each hand-over; everything else two threads share
// must still be locked or atomic, or TSan reports it. In other builds the annotations are empty.
#pragma once

#include <QMetaObject>
#include <QObject>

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

namespace detail {

inline void release([[maybe_unused]] const void* key)
{
#ifdef CW_TSAN_HANDOVER
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void acquire([[maybe_unused]] const void* key)
{
#ifdef CW_TSAN_HANDOVER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// The function as Qt keeps it in its queued call, keyed by its own address: put in place (Qt moves it
// into its call object before posting) it releases there what the posting thread wrote so far; the call
// acquires that first and releases at its end; the destructor acquires first, so the thread that
// destroys it, called or not, comes after both. Nothing of it is read before an acquire.
template <class Fn>
class HandedOver {
public:
    explicit HandedOver(Fn fn) : fn_(std::move(fn)) { release(this); }
    HandedOver(const HandedOver& other) : fn_(other.fn_) { release(this); }
    HandedOver(HandedOver&& other) noexcept : fn_(std::move(other.fn_)) { release(this); }
    HandedOver& operator=(const HandedOver&) = delete;
    ~HandedOver() { acquire(this); }

    void operator()()
    {
        acquire(this);
        fn_();
        release(this);
    }

private:
    Fn fn_;
};

} // namespace detail

// Runs fn on receiver's thread from its event loop, later.
template <class Fn>
void postQueued(QObject* receiver, Fn fn)
{
    QMetaObject::invokeMethod(receiver, detail::HandedOver<Fn>(std::move(fn)), Qt::QueuedConnection);
}

// Runs fn on receiver's thread (another thread than this one) and waits for its result.
template <class Fn>
auto callBlocking(QObject* receiver, Fn fn) -> decltype(fn())
{
    decltype(fn()) result{};
    auto call = [&] {
        result = fn();
        detail::release(&result);
    };
    QMetaObject::invokeMethod(receiver, detail::HandedOver<decltype(call)>(std::move(call)),
                              Qt::BlockingQueuedConnection);
    detail::acquire(&result);
    return result;
}

} // namespace cw::ui
