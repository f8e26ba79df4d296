// A memory card in one slot of the programmer, kept in a file that holds the card memory from card
// offset 0. Memory beyond the end of the file reads as 0xFF, like erased memory; writes go straight
// to the file, so a card survives a restart of the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kp7sim {

class CardSlot {
public:
    CardSlot() = default;
    CardSlot(const CardSlot&) = delete;
    CardSlot& operator=(const CardSlot&) = delete;
    ~CardSlot() { Remove(); }

    // A missing file is no card: false, and the slot stays as it was.
    bool Insert(const std::string& path, std::string* error);
    void Remove();
    bool HasCard() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    std::vector<uint8_t> Read(uint32_t offset, size_t count) const;
    bool Write(uint32_t offset, const uint8_t* bytes, size_t count);

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace kp7sim
