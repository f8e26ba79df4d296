// The note signal of a log record: how each primary sensor's samples lie in the record, how a plot box
// draws them, and the note data file (.nt1) the note view exports.
#pragma once

#include "reports/log_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

inline constexpr int kNoteSlotSize = 50; // samples per primary sensor in the record and in a .nt1 file

// Distance between the first samples of two neighbouring sensors: 39 for the firmware that packs its
// samples closer (TK0310, TK0481, TK6 from version 348 on), 50 for every other firmware. A TK6 version
// whose three characters are not all digits counts as an old one.
int noteSampleStride(const std::string& firmware);

// The .nt1 content: 50 bytes per primary sensor, no header. Records of stride 39 are re-laid into
// 50-byte slots (40 samples each, the rest 0); stride 50 records are copied as they are.
std::vector<std::uint8_t> noteDataFileBytes(const LogRecord& record);

// Records whose note signal the note view shows; a blank record shares type 255 but carries none.
bool carriesNoteData(const LogRecord& record);

// "<typeName> <detail>", the caption of the note view.
std::string noteCaption(const LogRecord& record);

// "Length: <noteLength>".
std::string noteLengthText(const LogRecord& record);

struct NotePoint {
    int x = 0;
    int y = 0;
    bool operator==(const NotePoint&) const = default;
};

// The polyline of primary sensor `sensor` in a box width x height: sample i at x = i * (width / stride)
// (whole part of the step), y = height - round(height / 255 * sample) with halves to even, so 255 lies
// on the top edge and 0 on the bottom one. Samples 0 to noteLength are drawn as far as they belong to
// the sensor's own stride slot and lie inside the record block; the rest would be another sensor's
// samples or bytes the record does not hold.
std::vector<NotePoint> noteSignal(const LogRecord& record, int sensor, int width, int height);

} // namespace cw
