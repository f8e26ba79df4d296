/*
 * Interprets a record's note samples, whose spacing depends on the firmware name. noteSampleStride
 * makes that choice, and both noteDataFileBytes and noteSignal go by it: the one lays the samples
 * out in fixed slots for the export, the other scales one sensor's samples into plot points. The
 * record is only read, and must have been decoded before.
 */
#include "reports/note_data.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

constexpr std::size_t kNoteSamplesAt = 224; // offset of the samples in the record block
constexpr int kPackedStride = 39;
constexpr int kPackedSamples = 40; // a packed sensor's samples in the .nt1 slot: one more than its stride
constexpr int kLastUnpackedTk6 = 347;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Characters 5 to 7 (from 1) of a TK6 firmware name as a number, -1 when they are not three digits.
int tk6Version(const std::string& firmware)
{
    if (firmware.size() < 7)
        return -1;
    // For "TK60348" the characters at index 4 to 6 are 3, 4 and 8, which build 348.
    int version = 0;
    for (std::size_t i = 4; i < 7; ++i) {
        const char c = firmware[i];
        if (c < '0' || c > '9')
            return -1;
        version = version * 10 + (c - '0');
    }
    return version;
}

} // namespace

int noteSampleStride(const std::string& firmware)
{
    if (startsWith(firmware, "TK0310") || startsWith(firmware, "TK0481"))
        return kPackedStride;
    // The -1 of an unreadable version falls below the limit, so such firmware keeps the wide
    // slots.
    if (startsWith(firmware, "TK6") && tk6Version(firmware) > kLastUnpackedTk6)
        return kPackedStride;
    return kNoteSlotSize;
}

std::vector<std::uint8_t> noteDataFileBytes(const LogRecord& record)
{
    const std::size_t sensors = record.primarySensorCount;
    std::vector<std::uint8_t> bytes(sensors * kNoteSlotSize, 0);
    const std::vector<std::uint8_t>& samples = record.noteSamples;
    if (noteSampleStride(record.firmware) == kNoteSlotSize) {
        std::copy_n(samples.begin(), std::min(bytes.size(), samples.size()), bytes.begin());
        return bytes;
    }
    for (std::size_t s = 0; s < sensors; ++s)
        for (std::size_t j = 0; j < kPackedSamples; ++j) {
            // Sensor 1 takes samples 39 to 78 into bytes 50 to 89. Sample 39 is thus written
            // twice, as sensor 0's last and as sensor 1's first.
            const std::size_t from = kPackedStride * s + j;
            if (from < samples.size())
                bytes[kNoteSlotSize * s + j] = samples[from];
        }
    return bytes;
}

bool carriesNoteData(const LogRecord& record)
{
    const std::uint8_t t = record.recordType;
    return (t == 255 || t == 1 || t == 0 || t == 253) && record.typeName != kBlankRecordName;
}

std::string noteCaption(const LogRecord& record)
{
    return record.typeName + " " + record.detail;
}

std::string noteLengthText(const LogRecord& record)
{
    return "Length: " + std::to_string(record.noteLength);
}

std::vector<NotePoint> noteSignal(const LogRecord& record, int sensor, int width, int height)
{
    std::vector<NotePoint> points;
    if (sensor < 0 || sensor >= record.primarySensorCount)
        return points;
    const int stride = noteSampleStride(record.firmware);
    const std::size_t first = static_cast<std::size_t>(stride) * static_cast<std::size_t>(sensor);
    const std::size_t inRecord = kRecordBlockSize - kNoteSamplesAt;
    // With stride 39, sensor 20 starts at 780 and would end at 819, but the block holds just 800
    // samples, so it gets at most 20 points.
    const std::size_t end = std::min({first + static_cast<std::size_t>(stride), record.noteSamples.size(), inRecord});
    // Whole division: a width of 420 and stride 50 give a step of 8, and a width below the stride
    // puts every point at x = 0.
    const int step = width / stride;
    const double scale = height / 255.0;
    for (std::size_t i = 0; i <= record.noteLength && first + i < end; ++i) {
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        const int m = static_cast<int>(std::nearbyint(scale * record.noteSamples[first + i]));
        points.push_back({static_cast<int>(i) * step, height - m});
    }
    return points;
}

} // namespace cw
