/*
 * Turns a decoded statistics record into what a report shows: rows of identity and counters, and a
 * gauge with two ratios for each sensor. A ratio can be absent, and the text functions then write
 * "n/a" in place of a figure.
 */
#include "reports/stats_results.h"

#include "reports/calibration_series.h"
#include "reports/gauge_scale.h"

#include <cstdio>

namespace cw {

namespace {

SensorGauge gaugeOf(const StatsSensorCalibration& sensor, const std::string& name)
{
    return {shownSensorName(name), gaugeRatio(gainHundredths(sensor.altGain), gainHundredths(sensor.gain)),
            gaugeRatio(sensor.pathReading, sensor.pathTarget)};
}

} // namespace

// Each higher bit goes in at the front, so the text reads from the most significant bit: 5 in 8
// bits gives "00000101". bits must not exceed the width of unsigned, since a longer shift is
// undefined.
std::string bitString(unsigned value, int bits)
{
    std::string digits;
    for (int bit = 0; bit < bits; ++bit)
        digits.insert(digits.begin(), (value >> bit) & 1U ? '1' : '0');
    return digits;
}

std::vector<ReportRow> statsResultRows(const StatsRecord& r)
{
    std::vector<ReportRow> rows = {
        {"Dataset", "Dataset", r.dataset},
        {"Firmware", "Firmware", r.firmware},
        {"Interface", "Interface", r.interfaceName},
        {"Dip", "Dip", bitString(r.dipSwitch, 8)},
        {"", " ", ""},
        {"Channel Data", "Total notes in", std::to_string(r.notesIn), true, true},
    };
    // Channels without notes get no row, while rejects, frauds and jams are listed even at 0.
    // Index 0 is shown as channel 1.
    for (std::size_t c = 0; c < r.channelNotes.size(); ++c) {
        if (r.channelNotes[c] > 0) {
            const std::string name = "Channel " + std::to_string(c + 1);
            rows.push_back({name, name, std::to_string(r.channelNotes[c]), false, true});
        }
    }
    rows.push_back({"Rejects", "Rejects", std::to_string(r.rejectCount), false, true});
    rows.push_back({"Frauds", "Frauds detected", std::to_string(r.fraudCount), false, true});
    rows.push_back({"", " ", ""});
    rows.push_back({"Jams", "Jams", std::to_string(r.jamCount), false, true});
    return rows;
}

std::vector<SensorGauge> sensorGauges(const StatsRecord& record,
                                      const std::array<std::string, kSensorNameCount>& sensorNames)
{
    std::vector<SensorGauge> gauges;
    // A sensor's name is found by its position over both runs, so with 3 primary sensors the first
    // secondary one takes sensorNames[3]. The index is read before push_back changes the size.
    // Sensors beyond the names are passed an empty one.
    auto add = [&](const StatsSensorCalibration& sensor) {
        const std::size_t i = gauges.size();
        gauges.push_back(gaugeOf(sensor, i < sensorNames.size() ? sensorNames[i] : std::string()));
    };
    for (const StatsSensorCalibration& s : record.primarySensors)
        add(s);
    for (const StatsSensorCalibration& s : record.secondarySensors)
        add(s);
    return gauges;
}

std::string gaugeFigure(const std::optional<double>& ratio)
{
    if (!ratio)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *ratio);
    return text;
}

std::string gaugeToolTip(const SensorGauge& gauge)
{
    auto line = [](const char* what, const std::optional<double>& ratio) {
        // The band is chosen from the full ratio, not from the two-decimal figure printed beside
        // it, and is left out when there is no ratio.
        return std::string(what) + " " + gaugeFigure(ratio) + (ratio ? std::string(" (") + gaugeBandName(gaugeBand(*ratio)) + ")" : "");
    };
    // The limits are spelled out in this text and not taken from gaugeBand, so a change to the
    // bands must be made here too.
    return line("G (alternative gain / gain)", gauge.gainRatio) + "\n" +
           line("P (path reading / target)", gauge.pathRatio) +
           "\ngreen 0.60 to 1.67, orange 0.40 to 0.60 and 1.67 to 2.50, red below 0.40 and above 2.50";
}

} // namespace cw
