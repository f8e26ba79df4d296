// What the statistics results window shows of one statistics record: the identity and counter list and
// one twin gauge per sensor (gain drift on the left, path drift on the right).
#pragma once

#include "reports/report_row.h"
#include "reports/stats_record.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// Dataset, firmware, interface, dip switch, total notes in (bold), the channels holding notes, rejects,
// frauds and jams, with a one-space spacer row before the notes and before the jams.
std::vector<ReportRow> statsResultRows(const StatsRecord& record);

struct SensorGauge {
    std::string caption;               // sensor name up to a zero byte, without leading and trailing spaces
    std::optional<double> gainRatio;   // altGain / gain; nothing when the gain is 0
    std::optional<double> pathRatio;   // pathReading / pathTarget; nothing when the target is 0
};

// Primary sensors first, then secondary ones; sensor i is named by sensorNames entry i (empty past the
// end of the table).
std::vector<SensorGauge> sensorGauges(const StatsRecord& record,
                                      const std::array<std::string, kSensorNameCount>& sensorNames);

// A ratio as the gauges show it beside their bars: "0.54"; "n/a" when it has no value.
std::string gaugeFigure(const std::optional<double>& ratio);

// The tool tip of a sensor's gauges: both figures with their bands, and the limits of the bands.
std::string gaugeToolTip(const SensorGauge& gauge);

// The lowest `bits` bits of value as digits 0 and 1, highest bit first.
std::string bitString(unsigned value, int bits);

} // namespace cw
