// Download images: kinds, header fields, block counts and reads past the end of a file.
#include "vlplink/download_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vlp::DownloadImage;
using vlp::ImageKind;

// Fills from the last byte backwards, taking the low eight bits each time: 10000 with width 4
// becomes 00 00 27 10. Bits above the width are dropped, and offset + width must lie within the
// image.
void PutBigEndian(std::vector<uint8_t>& image, size_t offset, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        image[offset + i] = static_cast<uint8_t>(value);
}

// A 128-byte header, then the loader, then the firmware, with the two lengths at offsets 7 and 17.
// The size matches the lengths exactly, so removing one byte makes the image incomplete.
std::vector<uint8_t> KrvImage(uint32_t loader, uint32_t firmware)
{
    std::vector<uint8_t> image(128 + loader + firmware, 0x00);
    std::memcpy(image.data(), "KRV", 3);
    PutBigEndian(image, 7, loader, 4);
    PutBigEndian(image, 17, firmware, 4);
    return image;
}

TEST(DownloadImage, Kinds)
{
    const struct {
        const char* bytes;
        ImageKind kind;
    } cases[] = {
        {"KRV\x01\x02", ImageKind::Krv},    {"\x03\x00KRV", ImageKind::Block}, {"KRW\x00\x00", ImageKind::Unknown},
        {"\x00KRV\x00", ImageKind::Unknown}, {"krv\x00\x00", ImageKind::Unknown},
    };
    // The explicit range of five bytes keeps the embedded zeros, where building from a C string
    // would stop at the first one.
    for (const auto& c : cases)
        EXPECT_EQ(DownloadImage::Own({c.bytes, c.bytes + 5}).Kind(), c.kind) << c.bytes;
    // The block mark occupies offsets 2 to 4, so the kind cannot be told from fewer than five
    // bytes, even when they start like a KRV image.
    EXPECT_EQ(DownloadImage::Own({'K', 'R', 'V'}).Kind(), ImageKind::Unknown) << "shorter than the block mark";
}

TEST(DownloadImage, KrvFieldsAreBigEndian)
{
    std::vector<uint8_t> image = KrvImage(0x1234, 10000);
    image[5] = 9;
    image[6] = 0xA5;
    image[16] = 0x5A;
    PutBigEndian(image, 62, 0x0800, 2);
    PutBigEndian(image, 68, 115200, 4);
    const DownloadImage d = DownloadImage::Own(image);
    EXPECT_EQ(d.LoaderLength(), 0x1234u);
    EXPECT_EQ(d.FirmwareLength(), 10000u);
    EXPECT_EQ(d.BaudSelector(), 9);
    EXPECT_EQ(d.StartByte(), 0xA5);
    EXPECT_EQ(d.AckByte(), 0x5A);
    EXPECT_EQ(d.BlockSizeField(), 0x800u);
    EXPECT_EQ(d.LoaderBaud(), 115200u);
    // A partial last block counts as a whole one: 10000 / 2048 is about 4.9 and gives 5, 10000 /
    // 4096 is about 2.4 and gives 3. An exact fit adds no extra block.
    EXPECT_EQ(d.FirmwareBlocks(2048), 5u);
    EXPECT_EQ(d.FirmwareBlocks(4096), 3u);
    EXPECT_EQ(d.FirmwareBlocks(10000), 1u);
    EXPECT_TRUE(d.Complete());
}

TEST(DownloadImage, ShortFilesAreIncomplete)
{
    std::vector<uint8_t> krv = KrvImage(256, 300);
    krv.pop_back();
    EXPECT_FALSE(DownloadImage::Own(krv).Complete());
    // 384 bytes hold the header and the loader but no firmware. Passing false leaves the firmware
    // out of the check, and one byte less fails even that.
    krv.resize(128 + 256);
    EXPECT_TRUE(DownloadImage::Own(krv).Complete(false)) << "the loader alone";
    krv.pop_back();
    EXPECT_FALSE(DownloadImage::Own(krv).Complete(false));
    EXPECT_FALSE(DownloadImage::Own({'K', 'R', 'V', 0, 0, 0, 0, 0}).Complete()) << "no whole header";

    std::vector<uint8_t> block(3 * 128, 0);
    block[0] = 3;
    std::memcpy(block.data() + 2, "KRV", 3);
    EXPECT_TRUE(DownloadImage::Own(block).Complete());
    EXPECT_EQ(DownloadImage::Own(block).BlockCount(), 3);
    // A count of 4 needs 512 bytes, and the file still has 384.
    block[0] = 4;
    EXPECT_FALSE(DownloadImage::Own(block).Complete());
}

TEST(DownloadImage, ReadsPastAFileReadAsErasedFlash)
{
    // The file has 128 + 130 = 258 bytes, so a read of four from offset 257 gets one real byte and
    // three of fill.
    std::vector<uint8_t> image = KrvImage(0, 130);
    image.back() = 0x42;
    const DownloadImage d = DownloadImage::Own(image);
    uint8_t tail[4];
    d.Read(image.size() - 1, tail, sizeof tail);
    EXPECT_EQ(tail[0], 0x42);
    EXPECT_EQ(tail[1], 0xFF);
    EXPECT_EQ(tail[3], 0xFF);
    EXPECT_EQ(d.Version(), 0) << "the version lies beyond this file";
}

TEST(DownloadImage, EmptyFileIsNoImageAndReadsAsErasedFlash)
{
    const DownloadImage d = DownloadImage::Own({});
    EXPECT_EQ(d.Kind(), ImageKind::Unknown);
    EXPECT_FALSE(d.Complete());
    EXPECT_FALSE(d.Complete(false));
    // 140 bytes reach beyond the 128 of a header, so the fill is checked both inside and after the
    // header range.
    uint8_t bytes[140];
    d.Read(0, bytes, sizeof bytes);
    for (uint8_t b : bytes)
        ASSERT_EQ(b, 0xFF);
    EXPECT_EQ(d.LoaderLength(), 0xFFFFFFFFu) << "an erased header field";
    EXPECT_EQ(d.Version(), 0);
}

TEST(DownloadImage, HeaderChangesStayOffTheCallersArray)
{
    // Borrow receives a pointer without a length, so the array itself must reach past the version,
    // which ends at offset 65305.
    std::vector<uint8_t> array(65306 + 10, 0x11);
    std::memcpy(array.data() + 2, "KRV", 3);
    std::memcpy(array.data() + 65303, "109", 3);
    const std::vector<uint8_t> before = array;
    DownloadImage d = DownloadImage::Borrow(array.data());
    EXPECT_EQ(d.Kind(), ImageKind::Block);
    EXPECT_EQ(d.Version(), 109);
    d.SetHeaderByte(7, 5);
    d.SetHeaderByte(112, 1);
    EXPECT_EQ(d.FlashSelection(), 5);
    uint8_t first[128];
    // Read has to merge both sources: bytes 7 and 112 come from the changes, while byte 8 still
    // comes from the array.
    d.Read(0, first, sizeof first);
    EXPECT_EQ(first[7], 5);
    EXPECT_EQ(first[112], 1);
    EXPECT_EQ(first[8], 0x11);
    EXPECT_EQ(array, before);
}

} // namespace
