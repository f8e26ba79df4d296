// Byte-level writing shared by the card makers: number fields, texts and the card header block.
#pragma once

#include "card_maker.h"

#include <string_view>

namespace cardmaker {

void PutLe(Bytes& b, std::size_t at, uint32_t value, int width);
void PutBe(Bytes& b, std::size_t at, uint32_t value, int width);
uint32_t GetLe(const uint8_t* bytes, int width);
// Copies text into exactly `width` bytes, padding with spaces.
void PutText(Bytes& b, std::size_t at, std::string_view text, std::size_t width);

// The log-layout header block: magic, class, counters, creation time and the 36 sensor names.
void PutLogHeader(Bytes& card, std::size_t at, std::string_view magic, uint8_t cardClass, const Counters& counters,
                  int32_t creationTime, const std::vector<std::string>& sensorNames);
// The header block of a written card (class 0x80): magic, card type and the length of its payload.
void PutWrittenHeader(Bytes& card, std::size_t at, uint8_t cardType, uint32_t payloadSize);

// Small deterministic generator: the same seed gives the same card on every platform.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) { state_ += state_ == 0; }
    uint32_t next();
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    uint8_t byte() { return static_cast<uint8_t>(next() >> 24); }

private:
    uint32_t state_;
};

} // namespace cardmaker
