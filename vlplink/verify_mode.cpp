/*
 * Gates received bytes one at a time: VerifyPut fills the handover word, and ReadyForNextByte
 * empties it and wakes the receive thread.
 */
#include "vlplink/verify_mode.h"

#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/verify_buffer.h"
#include "vlplink/vlplink.h"

#include <atomic>

namespace vlp {

namespace {

std::atomic<bool> verifyMode{false};

} // namespace

bool VerifyModeOn() { return verifyMode.load(std::memory_order_acquire); }

void SetVerify(bool on)
{
    // Cleared before the flag is published, so a thread that sees the mode on also sees the
    // restart.
    if (on)
        Verify().Restart();
    verifyMode.store(on, std::memory_order_release);
    WakeReceiveThread();
}

void ReadyForNextByte()
{
    Verify().EmptyHandover();
    WakeReceiveThread();
}

bool VerifyCanTake() { return Verify().CanTake(); }

void VerifyPut(uint8_t byte) { Verify().Put(byte); }

} // namespace vlp

extern "C" VLP_API int32_t SetVerifyMode(int32_t mode)
{
    // Only the low 16 bits count: 0x10000 switches the mode off.
    vlp::SetVerify(static_cast<uint16_t>(mode) != 0);
    return 1;
}

extern "C" VLP_API int32_t CheckVerify(const uint8_t* pattern, int32_t patternLength, uint8_t* buffer, uint8_t* count)
{
    if (!pattern || !buffer || !count)
        return 0;
    // A length of -1 becomes 65535, above any count, so Check returns false.
    return vlp::Verify().Check(pattern, static_cast<uint16_t>(patternLength), buffer, count, vlp::VerifyModeOn());
}
