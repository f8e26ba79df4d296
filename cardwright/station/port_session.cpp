/*
 * Keeps an open port tied to one object: vlp_ is both the link that SYNC goes out on and the mark
 * that a close is still owed.
 */
#include "station/port_session.h"

#include <utility>

namespace cw {
namespace {

constexpr uint8_t kSyncTimeoutSeconds = 1;
constexpr uint8_t kSyncResends = 0;
constexpr uint8_t kUsualResends = 3;

} // namespace

PortSession::PortSession(Vlp& vlp, int port) : vlp_(vlp.OpenPort(port) == 1 ? &vlp : nullptr) {}

PortSession::PortSession(PortSession&& other) noexcept : vlp_(std::exchange(other.vlp_, nullptr)) {}

bool PortSession::sync()
{
    if (!vlp_)
        return false;
    vlp_->SetRetryParameters(kSyncTimeoutSeconds, kSyncResends);
    if (replyIsOk(vlp_->Command(makeCommand(vlp::protocol::kSyncCommand))))
        return true;
    vlp_->SetRetryParameters(kSyncTimeoutSeconds, kUsualResends);
    return false;
}

void PortSession::close()
{
    // Clearing vlp_ before CloseComm means the destructor, running after an explicit close, finds
    // null and closes nothing twice.
    if (Vlp* vlp = std::exchange(vlp_, nullptr))
        vlp->CloseComm();
}

} // namespace cw
