// Hands a long text that a thread of its own makes piece by piece to the window thread. The window
// thread takes the pieces between its other events, a few milliseconds' worth at a time, so the window
// stays live while the text is made and while it is shown.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QTimer;

namespace cw {

class TextFeed : public QObject {
    Q_OBJECT
public:
    // Hands a piece of text on, with how far the making has come; false when the feed was stopped
    // and the producer should return.
    using Hand = std::function<bool(std::string piece, std::int64_t done)>;
    // Runs on the feed's thread and calls hand for each piece.
    using Producer = std::function<void(const Hand& hand)>;
    // Takes each piece on the window thread, in order.
    using Take = std::function<void(const std::string& piece)>;

    TextFeed(Take take, QObject* parent = nullptr);
    ~TextFeed() override;

    // Starts producer; a feed still running is stopped first.
    void start(Producer producer);
    // Stops the producer and drops what it made but was not taken yet.
    void stop();
    bool running() const { return running_; }

    // The longest the window thread spends taking pieces before it lets other events in.
    static constexpr int kSliceMs = 5;
    // Pieces made ahead of the window thread at most; the producer waits beyond that.
    static constexpr std::size_t kMaxQueued = 64;

signals:
    // After a slice of pieces was taken: how far the making had come with the last of them.
    void progressed(std::int64_t done);
    // Everything the producer made was taken.
    void finished();

private:
    struct Piece {
        std::string text;
        std::int64_t done;
    };

    bool push(std::string text, std::int64_t done);
    void drain();
    void join();

    Take take_;
    QTimer* timer_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::deque<Piece> queue_;   // guarded by mutex_
    bool producerDone_ = false; // guarded by mutex_
    bool drainPosted_ = false;  // guarded by mutex_: a drain is due on the window thread
    std::atomic<bool> stopping_{false};
    bool running_ = false;
};

} // namespace cw
