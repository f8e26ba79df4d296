#include "station/transfer.h"

#include "reports/file_bytes.h"
#include "station/card_image.h"
#include "station/port_session.h"
#include "station/titles.h"

#include <cstdio>

namespace cw {
namespace {

constexpr uint8_t kTransferTimeoutSeconds = 5;
constexpr uint8_t kTransferResends = 1;

std::string Hex(uint8_t status)
{
    char text[4];
    std::snprintf(text, sizeof text, "%X", status);
    return text;
}

uint16_t BlockCount(const Bytes& image)
{
    return static_cast<uint16_t>(image[image::kBlockCount] | image[image::kBlockCount + 1] << 8);
}

// An image shorter than its header announces would leave a card half written; it is refused before
// the first byte of it goes out.
bool Complete(const Bytes& image)
{
    return image.size() >= kImageHeaderSize &&
           image.size() >= kImageHeaderSize + std::size_t{BlockCount(image)} * kTransferBlockSize;
}

class Transfer {
public:
    Transfer(Vlp& vlp, Prompts& prompts, ProgressSink& progress) : vlp_(vlp), prompts_(prompts), progress_(progress)
    {
    }

    bool run(const Bytes& image);

private:
    // Sends one command; false (after the message) when it is not answered OK.
    bool exchange(const VlpRecord& command, const std::string& failureText, bool withStatus);
    bool fail(const std::string& text, Icon icon);
    bool sendBlocks(const Bytes& image);

    Vlp& vlp_;
    Prompts& prompts_;
    ProgressSink& progress_;
};

bool Transfer::fail(const std::string& text, Icon icon)
{
    prompts_.message(text, productTitle, icon);
    return false;
}

bool Transfer::exchange(const VlpRecord& command, const std::string& failureText, bool withStatus)
{
    const VlpRecord reply = vlp_.Command(command);
    if (replyIsOk(reply))
        return true;
    return fail(withStatus ? failureText + Hex(replyStatus(reply)) : failureText, Icon::Error);
}

bool Transfer::sendBlocks(const Bytes& image)
{
    const int blocks = BlockCount(image);
    progress_.show();
    progress_.setRange(0, blocks - 1);
    progress_.setValue(0);
    for (int i = 0; i < blocks; ++i) {
        if (progress_.stopRequested())
            return false;
        const uint8_t* block = image.data() + kImageHeaderSize + static_cast<std::size_t>(i) * kTransferBlockSize;
        if (!exchange(makeCommand(std::span(block, kTransferBlockSize)), "Bad reply to block data ", true))
            return false;
        progress_.setValue(i);
        progress_.setText("Block " + std::to_string(i) + " of " + std::to_string(blocks));
    }
    return true;
}

bool Transfer::run(const Bytes& image)
{
    const VlpRecord sync = makeCommand(vlp::protocol::kSyncCommand);
    if (!exchange(sync, "No reply from validator", false))
        return false;
    if (!Complete(image))
        return fail("Error transfering data to device", Icon::Warning);
    if (!exchange(makeCommand(vlp::protocol::Program(image[image::kProgramType])), "No reply to program command",
                  false) ||
        !exchange(makeCommand(std::span(image.data(), kImageHeaderSize)), "Bad reply to header data ", true) ||
        !sendBlocks(image) || !exchange(sync, "No reply from validator", false))
        return false;
    progress_.setText("Transfer complete");
    progress_.setValue(0);
    return true;
}

} // namespace

bool TransferDataToDevice(const std::filesystem::path& szFilename, Vlp& vlp, int port, Prompts& prompts,
                          ProgressSink& progress)
{
    Bytes image;
    std::string error;
    if (!readFileBytes(szFilename, image, error)) {
        prompts.message("Error transfering data to device", productTitle, Icon::Warning);
        return false;
    }
    // A port that does not open is told; the first SYNC then fails and says so too.
    const PortSession session(vlp, port);
    if (!session.isOpen())
        prompts.message("cannot open port " + std::to_string(port), programTitle, Icon::None);
    vlp.SetRetryParameters(kTransferTimeoutSeconds, kTransferResends);
    return Transfer(vlp, prompts, progress).run(image);
}

} // namespace cw
