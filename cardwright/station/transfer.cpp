#include "station/transfer.h"

#include "base/file_bytes.h"
#include "cards/card_image.h"
#include "station/port_session.h"
#include "base/titles.h"
#include "vlplink/portmap/slow_link.h"

#include <algorithm>
#include <chrono>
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

// The KP7 stores block i of an image at card offset 128 i, in order, so the block that makes a card a card
// (the header block's magic text and class) lands first, and a write cut short would leave a card that
// announces itself as whole. The image therefore goes out twice: first whole with the magic text erased
// (0xFF, as erased memory reads), so the card reads as blank until its last block is stored; then the
// 1024-byte header block that identification reads, as an image of eight blocks, with the magic. The second
// pass repeats bytes the first one stored except for the magic, so the card ends byte for byte as the image,
// and writing the magic over 0xFF only clears bits, which memory that cannot set a bit without an erase needs.
constexpr std::size_t kMagicSize = 14;
constexpr uint8_t kErased = 0xFF;
constexpr uint16_t kSealBlocks = kHeaderBlockSize / kTransferBlockSize;

// The image's header and its blocks as they go out in the first pass.
Bytes WithoutMagic(const Bytes& image)
{
    Bytes unsealed(image.begin(), image.begin() + kImageHeaderSize + std::size_t{BlockCount(image)} * kTransferBlockSize);
    const std::size_t erased = std::min(kMagicSize, unsealed.size() - kImageHeaderSize);
    std::fill_n(unsealed.begin() + kImageHeaderSize, erased, kErased);
    return unsealed;
}

// The image of the second pass: the same image header with a block count of the header block alone.
Bytes HeaderBlockImage(const Bytes& image)
{
    const uint16_t blocks = std::min(BlockCount(image), kSealBlocks);
    Bytes seal(image.begin(), image.begin() + kImageHeaderSize + std::size_t{blocks} * kTransferBlockSize);
    seal[image::kBlockCount] = static_cast<uint8_t>(blocks);
    seal[image::kBlockCount + 1] = 0;
    return seal;
}

} // namespace

std::string tooSlowMessage(long paceMs)
{
    char pace[32];
    std::snprintf(pace, sizeof pace, "%.1f", static_cast<double>(paceMs) / 1000.0);
    return std::string("The KP7 answers too slowly (") + pace + " s a block); the card write was stopped.";
}

namespace {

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
    // One write dialogue: program command, image header, its blocks, closing SYNC. Only a shown pass
    // drives the progress bar and label.
    bool pass(const Bytes& image, bool shown);
    bool sendBlocks(const Bytes& image, bool shown);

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

bool Transfer::sendBlocks(const Bytes& image, bool shown)
{
    const int blocks = BlockCount(image);
    vlp::SlowLinkGuard guard;
    if (shown) {
        progress_.show();
        progress_.setRange(0, blocks - 1);
        progress_.setValue(0);
    }
    for (int i = 0; i < blocks; ++i) {
        if (progress_.stopRequested())
            return false;
        const uint8_t* block = image.data() + kImageHeaderSize + static_cast<std::size_t>(i) * kTransferBlockSize;
        const auto sent = std::chrono::steady_clock::now();
        if (!exchange(makeCommand(std::span(block, kTransferBlockSize)), "Bad reply to block data ", true))
            return false;
        const auto took = std::chrono::steady_clock::now() - sent;
        if (guard.BlockTook(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count())))
            return fail(tooSlowMessage(guard.SlowPaceMs()), Icon::Error);
        if (shown) {
            progress_.setValue(i);
            progress_.setText("Block " + std::to_string(i) + " of " + std::to_string(blocks));
        }
    }
    return true;
}

bool Transfer::pass(const Bytes& image, bool shown)
{
    return exchange(makeCommand(vlp::protocol::Program(image[image::kProgramType])), "No reply to program command",
                    false) &&
           exchange(makeCommand(std::span(image.data(), kImageHeaderSize)), "Bad reply to header data ", true) &&
           sendBlocks(image, shown) &&
           exchange(makeCommand(vlp::protocol::kSyncCommand), "No reply from validator", false);
}

bool Transfer::run(const Bytes& image)
{
    if (!exchange(makeCommand(vlp::protocol::kSyncCommand), "No reply from validator", false))
        return false;
    if (!Complete(image))
        return fail("Error transfering data to device", Icon::Warning);
    // The first pass's closing SYNC also opens the second.
    if (!pass(WithoutMagic(image), true) || (BlockCount(image) > 0 && !pass(HeaderBlockImage(image), false)))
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
    // The largest image: its header and the most blocks its 16-bit count can announce.
    constexpr FileKind kImageFile{"card image", kImageHeaderSize + 0xFFFFu * kTransferBlockSize};
    if (!readFileBytes(szFilename, image, error, kImageFile)) {
        const std::string file = szFilename.string();
        const bool named = error.compare(0, file.size(), file) == 0;
        prompts.message("Error transfering data to device\n" + (named ? error : file + ": " + error), productTitle,
                        Icon::Warning);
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
