// Interleaved 2 of 5 from scanned element widths. Pure computation; touches no port.
#include "vlplink/vlplink.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int32_t kDecoded = 0x100;
constexpr int32_t kNoStart = 0x101;
constexpr int32_t kNoStop = 0x102;
constexpr int32_t kBadCharacter = 0x103;

constexpr int kStartElements = 4;
constexpr int kStopElements = 3;
constexpr int kGroupElements = 10;  // one digit pair: five bars interleaved with five spaces

// A very wide element is a reflection or a smudge: it goes, together with the element before it, and
// the element after it moves into their place. Returns the number of elements kept in kept.
int RemoveSpikes(const uint8_t* widths, int m, uint8_t* kept)
{
    uint16_t sum = 0;
    for (int i = 0; i < m; ++i)
        sum = static_cast<uint16_t>(sum + widths[i]);
    const int spike = 2 * (sum / m);
    int k = 0;
    for (int i = 0; i < m; ++i) {
        if (widths[i] >= spike && k > 0) {
            --k;
            if (++i == m)
                break;  // the spike was the last element: nothing follows to take its place
        }
        kept[k++] = widths[i];
    }
    return k;
}

void Classify(const uint8_t* kept, int k, uint8_t* classes)
{
    const int max = k > 0 ? *std::max_element(kept, kept + k) : 0;
    const int wideFrom = 2 * max / 3;
    for (int i = 0; i < k; ++i)
        classes[i] = kept[i] >= wideFrom ? 1 : 0;
}

bool HasStart(const uint8_t* c, int k)
{
    return k >= kStartElements && c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0;
}

bool HasStop(const uint8_t* c, int k)
{
    return k >= kStopElements && c[k - 3] == 1 && c[k - 2] == 0 && c[k - 1] == 0;
}

// Five elements two apart; -1 unless exactly two are wide.
int DecodeDigit(const uint8_t* c)
{
    static constexpr int kWeights[5] = {1, 2, 4, 7, 0};
    int wide = 0;
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        if (c[2 * i]) {
            ++wide;
            sum += kWeights[i];
        }
    }
    if (wide != 2)
        return -1;
    return sum == 11 ? 0 : sum;
}

int32_t DecodePairs(const uint8_t* classes, int k, uint8_t* digits, uint8_t* digitCount)
{
    // A code too short to hold one whole character between its start and its end has no character
    // with two wide elements; it is not read past its end.
    if (k < kStartElements + kGroupElements)
        return kBadCharacter;
    int group = kStartElements;
    do {
        const int first = DecodeDigit(classes + group);
        const int second = DecodeDigit(classes + group + 1);
        if (first < 0 || second < 0)
            return kBadCharacter;
        digits[(*digitCount)++] = static_cast<uint8_t>('0' + first);
        digits[(*digitCount)++] = static_cast<uint8_t>('0' + second);
        group += kGroupElements;
    } while (k - group > kGroupElements);
    return kDecoded;
}

} // namespace

extern "C" VLP_API int32_t ProcessBarCodeData(const uint8_t* widths, int32_t widthCount, uint8_t* digits,
                                              uint8_t* digitCount, uint8_t* classes)
{
    if (!widths || !digits || !digitCount || !classes)
        return kNoStart;
    *digitCount = 0;
    const int m = static_cast<uint8_t>(widthCount) - 1;  // byte 0 is the quiet zone before the first bar
    if (m < 1)
        return kNoStart;
    uint8_t kept[255];
    const int k = RemoveSpikes(widths + 1, m, kept);
    uint8_t order[255];
    Classify(kept, k, order);
    bool start = HasStart(order, k);
    if (!start) {
        std::reverse(order, order + k);  // scanned from the stop end
        start = HasStart(order, k);
    }
    std::copy(order, order + k, classes);
    if (!start)
        return kNoStart;
    if (!HasStop(order, k))
        return kNoStop;
    return DecodePairs(order, k, digits, digitCount);
}
