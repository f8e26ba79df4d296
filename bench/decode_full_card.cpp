// Time to turn a full audit-log card into what the log results window shows: decode 8190 records,
// rebuild the summary and build the CSV text. Reference: copying the same bytes once, in the same run.
#include "reports/log_csv.h"
#include "reports/log_record.h"

#include "best_time.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kRecords = 8190;
constexpr int kRounds = 15;

// Records like a busy validator writes them: mostly note credits and rejects with eight primary and four
// secondary sensors, a few blank blocks, three validators.
std::vector<std::uint8_t> fullCard()
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> bytes(kRecords * cw::kRecordBlockSize);
    const std::uint8_t types[] = {255, 255, 255, 0, 1, 9, 11, 10, 102, 116};
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::uint8_t* b = &bytes[i * cw::kRecordBlockSize];
        for (std::size_t k = 0; k < cw::kRecordBlockSize; ++k)
            b[k] = static_cast<std::uint8_t>(rng());
        std::memcpy(b + 8, "TK70 FW 4.10.002EUR01002SSP  ", 29);
        b[7] = static_cast<std::uint8_t>(i % 3);
        b[64] = 0;
        b[84] = types[rng() % std::size(types)];
        b[85] = static_cast<std::uint8_t>(rng() % 17);
        b[86] = 8;
        b[87] = 4;
        if (i % 500 == 0)
            std::memset(b + 8, 0xFF, 4);
    }
    return bytes;
}

} // namespace

int main()
{
    const std::vector<std::uint8_t> card = fullCard();
    std::vector<std::uint8_t> copy(card.size());
    std::size_t sink = 0;

    const double copyMs = bestMilliseconds(kRounds, [&] {
        std::memcpy(copy.data(), card.data(), card.size());
        sink += copy[copy.size() / 2];
    });
    const double decodeMs = bestMilliseconds(kRounds, [&] {
        cw::LogRecordSet set;
        set.records.resize(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i)
            cw::decodeLogRecord({&card[i * cw::kRecordBlockSize], cw::kRecordBlockSize}, set.records[i], set);
        cw::rebuildLogSummary(set);
        sink += cw::logCsvText(set).size();
    });

    std::printf("decode_full_card: %zu records, decode + summary + CSV %.2f ms (best of %d)\n", kRecords, decodeMs,
                kRounds);
    std::printf("reference: plain copy of the same %zu bytes %.3f ms\n", card.size(), copyMs);
    std::printf("ratio decode/copy: %.1f (target: decode under 50 ms)\n", decodeMs / copyMs);
    return sink == 0 ? 1 : 0;
}
