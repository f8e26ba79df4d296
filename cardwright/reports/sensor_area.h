// The sensor area that log and statistics records share: gain pairs, path readings and path targets, each
// run holding the primary sensors and then the secondary ones.
#pragma once

#include "reports/block_reader.h"
#include "reports/log_record.h"

#include <vector>

namespace cw {

// Fills primary and secondary (already sized P and S) from offset at; returns the offset after the
// targets.
template <typename Calibration>
std::size_t readSensorArea(const BlockReader& in, std::size_t at, std::vector<Calibration>& primary,
                           std::vector<Calibration>& secondary)
{
    for (auto* sensors : {&primary, &secondary})
        for (Calibration& c : *sensors) {
            c.gainSetting1 = in.byte(at++);
            c.gainSetting2 = in.byte(at++);
            c.gain = sensorGain(c.gainSetting1, c.gainSetting2);
        }
    for (auto* sensors : {&primary, &secondary})
        for (Calibration& c : *sensors)
            c.pathReading = in.byte(at++);
    for (auto* sensors : {&primary, &secondary})
        for (Calibration& c : *sensors)
            c.pathTarget = in.byte(at++);
    return at;
}

} // namespace cw
