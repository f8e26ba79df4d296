// The chart of the calibration graph window: path reading and path target on the left axis, gain on its
// own axis at the right, one point per plotted record. The window shows it; cardwright-cli renders the
// same chart to a PNG file.
#pragma once

#include "reports/calibration_series.h"

#include <QByteArray>
#include <QChartView>

#include <functional>
#include <string>

namespace cw::ui {

// Size of the chart in the window, in twips.
inline constexpr int kCalibrationChartWidth = 11772;
inline constexpr int kCalibrationChartHeight = 7452;

// Replaces what view shows with data. onPoint receives k (from 1) when the user clicks on or near point
// k of any of the three lines.
void showCalibrationChart(QChartView* view, const CalibrationChart& data, std::function<void(std::size_t)> onPoint);

// The view as it looks, as PNG bytes, its title naming the validator and sensor of data.
QByteArray chartPng(QChartView* view, const CalibrationChart& data);

} // namespace cw::ui
