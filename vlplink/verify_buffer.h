// The verify buffer and its handover word. In verify mode the receive thread takes a received byte only
// while the handover word is empty; the byte goes into the buffer and into the word. Whoever waits for
// the byte empties the word again when it is ready for the next one, so bytes meanwhile stay waiting in
// the driver. The receive thread writes; the caller's thread (or the download thread) reads and empties.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vlp {

class VerifyBuffer {
public:
    static constexpr uint16_t kEmpty = 0xFFFF;

    // Receive thread.
    bool CanTake() const { return handover_.load(std::memory_order_acquire) == kEmpty; }
    void Put(uint8_t byte);

    uint16_t Handover() const { return handover_.load(std::memory_order_acquire); }
    void EmptyHandover() { handover_.store(kEmpty, std::memory_order_release); }
    void Restart() { count_.store(0, std::memory_order_release); }

    // Copies the received bytes and their count out; true when the pattern lies within them. A carriage
    // return among the received bytes ends the record being verified: the buffer starts afresh after the
    // search, whether or not it matched. A count below the pattern's length neither searches nor clears.
    bool Check(const uint8_t* pattern, size_t n, uint8_t* out, uint8_t* outCount, bool modeOn);

private:
    uint8_t bytes_[256] = {};
    std::atomic<uint8_t> count_{0};  // wraps to 0 after 255, as the buffer has 256 places
    std::atomic<uint16_t> handover_{kEmpty};
};

// The one verify buffer of the library.
VerifyBuffer& Verify();

// Whether the pattern lies anywhere in the received bytes, compared as unsigned bytes.
bool PatternFound(const uint8_t* received, size_t count, const uint8_t* pattern, size_t n);

} // namespace vlp
