// The program's view of the two libraries it loads by name: vlplink (the serial link to the KP7) and
// cardseal (card numbers and card data encryption). Each call binds its function on first use; when a
// library or function is unavailable the call fails the way a closed port fails.
#pragma once

#include "station/shared_library.h"
#include "vlplink/protocol.h"
#include "vlplink/vlplink.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace cw {

constexpr uint8_t replyOk = vlp::protocol::kReplyOk;
constexpr uint8_t replyFill = vlp::protocol::kRecordFill;

// A command record for device address 0 holding the given data bytes (the commands themselves are
// spelled in vlplink/protocol.h).
VlpRecord makeCommand(std::span<const uint8_t> data);
inline VlpRecord makeCommand(std::initializer_list<uint8_t> data)
{
    return makeCommand(std::span(data.begin(), data.size()));
}
// The status byte (first reply data byte) of a reply, as the program tests it.
inline uint8_t replyStatus(const VlpRecord& reply) { return reply.data[0]; }
inline bool replyIsOk(const VlpRecord& reply) { return replyStatus(reply) == replyOk; }

// The libraries are bound by their sonames: an installed system has those from the runtime packages,
// while the unversioned .so links come only with the development files.
class Vlp {
public:
    explicit Vlp(std::string fileName = "libvlplink.so.3");

    SharedLibrary& library() { return library_; }

    // The library's own message boxes are turned off first: a port that does not open is reported by
    // the caller with its cause (port_failure.h), where the library's box would repeat on every polling
    // tick and say no more than the device name.
    int32_t OpenPort(int port);
    int32_t CloseComm();
    void SetRetryParameters(uint8_t timeoutSeconds, uint8_t resends);
    // The reply of one command exchange; without the library the result is 0 (no port) and the data the fill.
    // A command left without a reply turns the sequence bit over, so that its late reply is never taken
    // for the reply to the next command.
    VlpRecord Command(const VlpRecord& command);

private:
    SharedLibrary library_;
};

class CardSeal {
public:
    explicit CardSeal(std::string fileName = "libcardseal.so.1");

    SharedLibrary& library() { return library_; }

    // 1 done, 0 failed (also when the library is unavailable).
    int32_t CreateCardNumber(uint8_t* block16);
    int32_t EncryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length);
    int32_t DecryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length);

private:
    SharedLibrary library_;
};

} // namespace cw
