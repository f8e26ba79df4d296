/*
 * Gives one bounded view of an image, whether it was read from a file or belongs to the caller.
 * Both factories go through the constructor, which copies the first 128 bytes into header_. Field
 * getters and block reads then go through Read, so header edits show up in everything read later,
 * while the source bytes stay unchanged.
 */
#include "vlplink/download_image.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vlp {

namespace {

constexpr size_t kVersionOffset = 65303;
constexpr size_t kBlockImageBlock = 128;

} // namespace

// bytes_ may point into owned_, so owned_ has to be initialised first. Moving the object keeps
// that pointer good, since a moved vector hands over its buffer.
DownloadImage::DownloadImage(const uint8_t* bytes, size_t size, std::vector<uint8_t> owned)
    : owned_(std::move(owned)), bytes_(owned_.empty() ? bytes : owned_.data()), size_(size)
{
    std::memset(header_, 0xFF, sizeof header_);
    if (size_ != 0)  // an empty file has no bytes at all, not even an address to copy none from
        std::memcpy(header_, bytes_, std::min(size_, kImageHeader));
}

DownloadImage DownloadImage::Borrow(const uint8_t* bytes)
{
    // The array's length is not passed in; only its header is copied, the rest is read in place.
    return DownloadImage(bytes, std::numeric_limits<size_t>::max(), {});
}

DownloadImage DownloadImage::Own(std::vector<uint8_t> bytes)
{
    // Taken before the move, which may empty the vector before a size() in the same call is
    // evaluated.
    const size_t size = bytes.size();
    return DownloadImage(nullptr, size, std::move(bytes));
}

ImageKind DownloadImage::Kind() const
{
    if (!Covers(5))
        return ImageKind::Unknown;
    if (std::memcmp(header_, "KRV", 3) == 0)
        return ImageKind::Krv;
    if (std::memcmp(header_ + 2, "KRV", 3) == 0)
        return ImageKind::Block;
    return ImageKind::Unknown;
}

bool DownloadImage::Complete(bool withFirmware) const
{
    switch (Kind()) {
    case ImageKind::Krv:
        // Summed in 64 bits, because two 32-bit lengths from the header could wrap to a small
        // total and pass.
        return Covers(kImageHeader) && uint64_t{kImageHeader} + LoaderLength() +
                                               (withFirmware ? FirmwareLength() : 0) <= uint64_t{size_};
    case ImageKind::Block:
        return Covers(8) && uint64_t{BlockCount()} * kBlockImageBlock <= uint64_t{size_};
    case ImageKind::Unknown:
        break;
    }
    return false;
}

uint8_t DownloadImage::Byte(size_t offset) const
{
    uint8_t b;
    Read(offset, &b, 1);
    return b;
}

void DownloadImage::Read(size_t offset, uint8_t* out, size_t count) const
{
    for (size_t i = 0; i < count; ++i) {
        const size_t at = offset + i;
        if (at < kImageHeader)
            out[i] = header_[at];
        else
            out[i] = Covers(at + 1) ? bytes_[at] : 0xFF;
    }
}

std::vector<uint8_t> DownloadImage::Loader() const
{
    std::vector<uint8_t> loader(LoaderLength());
    Read(kImageHeader, loader.data(), loader.size());
    return loader;
}

uint32_t DownloadImage::BigEndian(size_t offset, int width) const
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | Byte(offset + i);
    return value;
}

int DownloadImage::Version() const
{
    if (!Covers(kVersionOffset + 3))
        return 0;
    // "108" builds up as 1, 10, 108.
    int version = 0;
    for (size_t i = 0; i < 3; ++i)
        version = version * 10 + (Byte(kVersionOffset + i) - '0');
    return version;
}

uint32_t DownloadImage::FirmwareBlocks(uint32_t blockSize) const
{
    // Rounds up: 4097 bytes in blocks of 4096 give 2. blockSize must not be 0.
    return static_cast<uint32_t>((uint64_t{FirmwareLength()} + blockSize - 1) / blockSize);
}

} // namespace vlp
