// A firmware image handed to the download engine: a file read into memory (ours) or the caller's array
// (never written to, never freed). The engine changes a few header bytes before sending them; those
// changes go into a private copy of the first 128 bytes, so the caller's array stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlp {

enum class ImageKind {
    Krv,      // "KRV" at offset 0: loader and firmware blocks, byte-wise dialogue
    Block,    // "KRV" at offset 2: the older image sent as 128-byte command frames
    Unknown,
};

constexpr size_t kImageHeader = 128;
constexpr uint32_t kRamBlockSize = 4096;

class DownloadImage {
public:
    static DownloadImage Borrow(const uint8_t* bytes);  // length unknown: the caller vouches for it
    static DownloadImage Own(std::vector<uint8_t> bytes);

    ImageKind Kind() const;
    // A file too short for what its header announces is not an image we send. The plain RAM image
    // carries its loader alone, whatever its firmware length says.
    bool Complete(bool withFirmware = true) const;

    uint8_t Byte(size_t offset) const;
    void SetHeaderByte(size_t offset, uint8_t value) { header_[offset] = value; }
    const uint8_t* Header() const { return header_; }
    // Copies bytes from the image; past the end of a file the bytes read as erased flash (0xFF), so a
    // short last block is padded rather than read out of bounds.
    void Read(size_t offset, uint8_t* out, size_t count) const;
    std::vector<uint8_t> Loader() const;  // the loader after the header of a KRV or RAM image

    // KRV image fields (big-endian)
    uint8_t BaudSelector() const { return Byte(5); }
    uint8_t StartByte() const { return Byte(6); }
    uint32_t LoaderLength() const { return BigEndian(7, 4); }
    uint8_t AckByte() const { return Byte(16); }
    uint32_t FirmwareLength() const { return BigEndian(17, 4); }
    uint32_t BlockSizeField() const { return BigEndian(62, 2); }
    uint32_t LoaderBaud() const { return BigEndian(68, 4); }

    // Older block image fields
    uint16_t BlockCount() const { return static_cast<uint16_t>(Byte(0) | Byte(1) << 8); }
    uint8_t ProgramParameter() const { return Byte(5); }
    uint8_t TypeLetter() const { return Byte(6); }
    uint8_t FlashSelection() const { return Byte(7); }
    // The version as three ASCII digits at 65303; 0 when the file does not reach that far.
    int Version() const;

    // Number of firmware blocks of blockSize bytes (the last one may be short).
    uint32_t FirmwareBlocks(uint32_t blockSize) const;

private:
    DownloadImage(const uint8_t* bytes, size_t size, std::vector<uint8_t> owned);
    uint32_t BigEndian(size_t offset, int width) const;
    bool Covers(size_t end) const { return end <= size_; }

    std::vector<uint8_t> owned_;
    const uint8_t* bytes_;
    size_t size_;
    uint8_t header_[kImageHeader];
};

} // namespace vlp
