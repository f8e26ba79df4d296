// The calibration chart as a PNG file, for callers without a window (cardwright-cli). The header is
// free of Qt; the drawing needs Qt's widgets and is built only with them.
#pragma once

#include "reports/calibration_series.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace cw::ui {

// The chart drawn off screen at the window's size, titled with its validator and sensor
// (calibrationFileTitle), as PNG bytes. Starts an off-screen QApplication when the process has none.
std::vector<std::uint8_t> calibrationPng(const CalibrationChart& data);

// Draws the chart off screen at the window's size and writes it by temporary file and rename. Starts an
// off-screen QApplication when the process has none.
std::error_code writeCalibrationPng(const CalibrationChart& data, const std::filesystem::path& path);

} // namespace cw::ui
