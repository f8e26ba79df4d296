// cardwright-cli calibration: the calibration graph of one sensor over a record group, as CSV or PNG.
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/report_cli.h"
#include "reports/calibration_series.h"
#include "reports/file_bytes.h"

#ifdef CARDWRIGHT_CLI_CHARTS
#include "reports/views/calibration_png.h"
#endif

#include <charconv>

namespace cw::cli {

namespace {

const Usage kUsage{"calibration", "FILE.nrc [--group SERIAL|all] [--sensor S] [--csv OUT] [--png OUT]",
                   "Decodes the audit-log records of a raw record file and builds the calibration graph of the\n"
                   "graph window: path reading, path target and gain of sensor S for each plotted record of\n"
                   "the group (cash box, path, power-up and interface change records are left out). S is the\n"
                   "sensor's place in the window's list (from 0: primary sensors, then secondary ones) or its\n"
                   "name; the default is the first. --csv writes a title line, then\n"
                   "row,type,pathReading,pathTarget,gain for each plotted record (empty values where a record\n"
                   "has no entry for the sensor); --png draws the chart. Without either the CSV goes to\n"
                   "standard output. Outputs are replaced.\n"
                   "Exit status: 0 done, 1 unreadable input, unknown sensor or unwritable output, 2 bad usage."};

// The list entry named by text: its number, or a name as the list shows it. -1 when there is none.
int findSensor(const SensorList& sensors, const std::string& text)
{
    int entry = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, entry);
    if (error == std::errc() && at == end && !text.empty())
        return entry >= 0 && static_cast<std::size_t>(entry) < sensors.names.size() ? entry : -1;
    for (std::size_t i = 0; i < sensors.names.size(); ++i)
        if (shownSensorName(sensors.names[i]) == shownSensorName(text))
            return static_cast<int>(i);
    return -1;
}

std::string sensorChoices(const SensorList& sensors)
{
    if (sensors.names.empty())
        return "the records hold no sensors";
    std::string text = "the sensors are";
    for (std::size_t i = 0; i < sensors.names.size(); ++i)
        text += (i ? ", " : " ") + std::to_string(i) + " " + shownSensorName(sensors.names[i]);
    return text;
}

bool writePng(const CalibrationChart& chart, const std::string& path)
{
#ifdef CARDWRIGHT_CLI_CHARTS
    if (const std::error_code error = ui::writeCalibrationPng(chart, path)) {
        fileError(kUsage, path, "cannot write: " + error.message());
        return false;
    }
    return true;
#else
    (void)chart;
    fileError(kUsage, path, "this cardwright-cli was built without Qt and cannot draw charts; use --csv");
    return false;
#endif
}

int runCalibration(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--group", "--sensor", "--csv", "--png"}, {}, args);
        code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one raw record file");
    const std::string& in = args.operands[0];
    LogRecordSet set;
    if (!loadLogRecordSet(kUsage, in, set))
        return kExitFailed;

    const std::string group = !args.values.count("--group") || args.value("--group") == "all"
                                  ? std::string(kShowAllRecords)
                                  : args.value("--group");
    const SensorList sensors = calibrationSensorList(set);
    int entry = sensors.names.empty() ? -1 : 0;
    if (args.values.count("--sensor")) {
        entry = findSensor(sensors, args.value("--sensor"));
        if (entry < 0)
            return fileError(kUsage, in, "no sensor '" + args.value("--sensor") + "': " + sensorChoices(sensors));
    }
    const CalibrationChart chart =
        calibrationChart(plottedRecords(set, group), entry >= 0 ? sensors.names[static_cast<std::size_t>(entry)] : "",
                         entry, sensors.primaryCount);

    const std::string csv = calibrationCsvText(chart);
    if (!args.values.count("--csv") && !args.values.count("--png")) {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return kExitOk;
    }
    if (args.values.count("--csv") && !writeOutput(kUsage, args.value("--csv"), csv))
        return kExitFailed;
    if (args.values.count("--png") && !writePng(chart, args.value("--png")))
        return kExitFailed;
    return kExitOk;
}

const Registration reg{{"calibration", "chart a sensor's calibration over a record group (CSV, PNG)", runCalibration}};

} // namespace

} // namespace cw::cli
