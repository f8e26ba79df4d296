/*
 * Runs a producer on a thread of its own and hands its pieces to the window thread through a
 * bounded queue. push() adds a piece under mutex_ and posts a drain unless one is already due;
 * drain() takes pieces for one slice, then re-arms a timer for the rest. stop() ends the producer,
 * joins it and empties the queue.
 */
#include "reports/views/text_feed.h"

#include "ui/tsan_handover.h"

#include <QElapsedTimer>
#include <QTimer>

namespace cw {
TextFeed::TextFeed(Take take, QObject* parent) : QObject(parent), take_(std::move(take)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &TextFeed::drain);
}

TextFeed::~TextFeed()
{
    // The thread uses this object, and destroying a std::thread that is still joinable ends the
    // program.
    stop();
}

void TextFeed::start(Producer producer)
{
    stop();
    stopping_ = false;
    producerDone_ = false;
    drainPosted_ = false;
    running_ = true;
    thread_ = std::thread([this, producer = std::move(producer)] {
        producer([this](std::string text, std::int64_t done) { return push(std::move(text), done); });
        std::lock_guard lock(mutex_);
        producerDone_ = true;
        // Posted even when no piece was made, so an empty text still reaches finished().
        if (!drainPosted_) {
            drainPosted_ = true;
            ui::postQueued(this, [this] { drain(); });
        }
    });
}

void TextFeed::stop()
{
    stopping_ = true;
    roomFreed_.notify_all();
    join();
    timer_->stop();
    std::lock_guard lock(mutex_);
    queue_.clear();
    running_ = false;
}

void TextFeed::join()
{
    if (thread_.joinable())
        thread_.join();
}

// Feed thread.
bool TextFeed::push(std::string text, std::int64_t done)
{
    std::unique_lock lock(mutex_);
    roomFreed_.wait(lock, [this] { return stopping_ || queue_.size() < kMaxQueued; });
    if (stopping_)
        return false;
    queue_.push_back({std::move(text), done});
    if (!drainPosted_) {
        drainPosted_ = true;
        ui::postQueued(this, [this] { drain(); });
    }
    return true;
}

// Window thread: takes pieces for one slice of time, then lets other events in before the next slice.
void TextFeed::drain()
{
    if (!running_)
        return;
    QElapsedTimer slice;
    slice.start();
    std::int64_t done = -1;
    bool finishedNow = false;
    for (;;) {
        Piece piece;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                // Read under the same lock as the empty check, so no piece can arrive between the
                // two.
                drainPosted_ = false;
                finishedNow = producerDone_;
                break;
            }
            piece = std::move(queue_.front());
            queue_.pop_front();
        }
        roomFreed_.notify_one();
        take_(piece.text);
        done = piece.done;
        if (slice.elapsed() >= kSliceMs) {
            // drainPosted_ stays true here, so push() posts no second drain while the timer is
            // pending.
            timer_->start();
            break;
        }
    }
    if (done >= 0)
        emit progressed(done);
    if (finishedNow) {
        join();
        running_ = false;
        emit finished();
    }
}

} // namespace cw
