// Firmware files of any content, handed to the download exports as a flash image and as a RAM image.
// Port 255 (outside 1..254) never opens, so an image the checks accept ends there with "port not
// opened": no download starts. An accepted file must hold everything its header announces, and the
// blocks the dialogues read from it are its own bytes, padded with 0xFF only past its end.
#include "fuzz/fuzz_files.h"
#include "vlplink/download_image.h"
#include "vlplink/vlplink.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kNoPort = 255;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the blocks of size blockSize from `from` on, count of them, as the dialogues do.
void ReadBlocks(const vlp::DownloadImage& image, const std::vector<std::uint8_t>& file, std::uint64_t from,
                std::uint32_t blockSize, std::uint32_t count)
{
    std::vector<std::uint8_t> block(blockSize);
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint64_t offset = from + std::uint64_t{n} * blockSize;
        image.Read(offset, block.data(), blockSize);
        for (std::uint32_t i = 0; i < blockSize; ++i)
            Require(block[i] == (offset + i < file.size() ? file[offset + i] : 0xFF));
    }
}

void Accepted(const std::vector<std::uint8_t>& file, bool ram)
{
    const vlp::DownloadImage image = vlp::DownloadImage::Own(file);
    const bool plainRam = ram && image.TypeLetter() == 'b';
    Require(image.Kind() != vlp::ImageKind::Unknown && image.Complete(!plainRam));
    if (image.Kind() == vlp::ImageKind::Block) {
        Require(!ram && image.TypeLetter() <= 'c');
        ReadBlocks(image, file, 0, 128, image.BlockCount());
        (void)image.Version();
        return;
    }
    const std::vector<std::uint8_t> loader = image.Loader();
    Require(loader.size() == image.LoaderLength() &&
            std::equal(loader.begin(), loader.end(), file.begin() + vlp::kImageHeader));
    if (plainRam)
        return;
    const std::uint32_t field = ram ? 0 : image.BlockSizeField();
    const std::uint32_t blockSize = field ? field : vlp::kRamBlockSize;
    ReadBlocks(image, file, vlp::kImageHeader + std::uint64_t{image.LoaderLength()}, blockSize,
               image.FirmwareBlocks(blockSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzfiles::scratch().write("image.bin", data, size).string();
    const std::vector<std::uint8_t> file(data, data + size);
    for (const bool ram : {false, true}) {
        const int32_t result = ram ? DownloadRamFile(path.c_str(), kNoPort) : DownloadFile(path.c_str(), kNoPort);
        Require(result == VLP_DOWNLOAD_NOT_AN_IMAGE || result == VLP_DOWNLOAD_TYPE_TOO_HIGH ||
                result == VLP_DOWNLOAD_PORT_NOT_OPENED);
        if (result == VLP_DOWNLOAD_PORT_NOT_OPENED)
            Accepted(file, ram);
    }
    return 0;
}
