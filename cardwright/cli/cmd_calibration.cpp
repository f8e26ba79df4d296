// cardwright-cli calibration: the calibration graph of one sensor over a record group, as CSV or PNG.
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/report_cli.h"
#include "reports/calibration_series.h"
#include "base/file_bytes.h"

#ifdef CARDWRIGHT_CLI_CHARTS
#include "reports/views/calibration_png.h"
#endif

#include <charconv>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace cw::cli {

namespace {

// The programmer field keeps its default of false, so printUsage leaves exit status 3 out of the
// help.
const Usage kUsage{"calibration", "FILE.nrc [--group SERIAL] [--sensor S] [--csv OUT] [--png OUT]",
                   "Decodes the audit-log records of a raw record file and builds the calibration graph of the\n"
                   "graph window: path reading, path target and gain of sensor S for each plotted record of\n"
                   "one validator (cash box, path, power-up and interface change records are left out). The\n"
                   "validator is --group SERIAL; it may be left out when the file holds one validator only.\n"
                   "S is the sensor's place in the window's list (from 0: the primary sensors the validator's\n"
                   "records hold, then the secondary ones) or its name; the default is the first. --csv\n"
                   "writes a title line naming the validator and sensor, the header line\n"
                   "record,serial,type,sensor,pathReading,pathTarget,gain and one line per plotted record\n"
                   "(record: its number in the log list; empty values where a record has no entry for the\n"
                   "sensor); --png draws the chart. Without either the CSV goes to standard output. Outputs\n"
                   "are replaced, all of them or none.\n"
                   "Exit status: 0 done, 1 unreadable input, unknown validator or sensor, unwritable output,\n"
                   "2 bad usage."};

// The list entry named by text: its number, or a name as the list shows it. -1 when there is none.
int findSensor(const SensorList& sensors, const std::string& text)
{
    // A text that is a number throughout is only ever taken as a list position: with three
    // sensors, "2" gives 2 while "3" and "-1" give -1, even if a sensor had such a name.
    int entry = -1;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, entry);
    // Requiring at == end sends text such as "2nd" on to the name search. A number too large for
    // int also goes there, since from_chars then reports an error.
    if (error == std::errc() && at == end && !text.empty())
        return entry >= 0 && static_cast<std::size_t>(entry) < sensors.names.size() ? entry : -1;
    // Both sides pass through shownSensorName, so the user's text is compared in the form the list
    // displays. If two entries show the same name, the lower position wins.
    for (std::size_t i = 0; i < sensors.names.size(); ++i)
        if (shownSensorName(sensors.names[i]) == shownSensorName(text))
            return static_cast<int>(i);
    return -1;
}

// Ends the message for an unknown --sensor value. Each name follows the number findSensor accepts
// for it, as in "the sensors are 0 A, 1 B".
std::string sensorChoices(const SensorList& sensors)
{
    if (sensors.names.empty())
        return "the records hold no sensors";
    std::string text = "the sensors are";
    for (std::size_t i = 0; i < sensors.names.size(); ++i)
        text += (i ? ", " : " ") + std::to_string(i) + " " + shownSensorName(sensors.names[i]);
    return text;
}

// The PNG bytes, or nothing (with the message printed) when this build cannot draw.
bool drawPng(const CalibrationChart& chart, const std::string& path, std::vector<std::uint8_t>& png)
{
#ifdef CARDWRIGHT_CLI_CHARTS
    (void)path;
    png = ui::calibrationPng(chart);
    return true;
#else
    (void)chart;
    (void)png;
    // The exit code from fileError is dropped because the caller turns the false result into
    // kExitFailed itself.
    fileError(kUsage, path, "this cardwright-cli was built without Qt and cannot draw charts; use --csv");
    return false;
#endif
}

// Writes every output or none: when one cannot be written, those written before it are removed again.
bool writeAll(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [path, bytes] = outputs[i];
        // replaceFileBytes returns an error code, so a true value here means failure, the reverse
        // of the bool that writeOutput gets from replaceFileText.
        if (const std::error_code error = replaceFileBytes(path, bytes)) {
            fileError(kUsage, path, "cannot write: " + error.message());
            // Only outputs before the failing one are removed: when the second of two fails, i is
            // 1 and just outputs[0] goes.
            for (std::size_t k = 0; k < i; ++k) {
                // The error_code overload keeps a failed removal from throwing, and the message
                // already printed stays the one the user sees.
                std::error_code ignored;
                std::filesystem::remove(outputs[k].first, ignored);
            }
            return false;
        }
    }
    return true;
}

int runCalibration(int argc, char** argv)
{
    OptionArgs args;
    // A code of 0 or more means the command is finished, so the test must be code >= 0 and not
    // code != 0: exit status 0 also ends it.
    if (const int code = parseOptionArgs(kUsage, argc, argv, {"--group", "--sensor", "--csv", "--png"}, {}, args);
        code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one raw record file");
    const std::string& in = args.operands[0];
    LogRecordSet set;
    if (!loadLogRecordSet(kUsage, in, set))
        return kExitFailed;

    // A chart is of one validator's sensors: with several in the file, the user names one.
    const std::vector<std::uint32_t> validators = validatorSerials(set);
    // Settles which validator is meant before recordGroupOption sees the option. With one
    // validator in the file, a missing option or "all" becomes its serial. With several, both are
    // refused and the user has to choose. A serial typed by the user is passed on unchanged in
    // either case.
    std::optional<std::string> option;
    if (args.values.count("--group"))
        option = args.value("--group");
    if (validators.size() == 1 && (!option || *option == "all"))
        option = std::to_string(validators.front());
    if (validators.size() > 1 && (!option || *option == "all"))
        return fileError(kUsage, in,
                         "records of several validators: choose one with --group (validators: " + validatorList(set) +
                             ")");
    const std::optional<std::string> group = recordGroupOption(kUsage, in, set, option);
    if (!group)
        return kExitFailed;
    const std::vector<PlottedRecord> plotted = plottedRecords(set, *group);
    const SensorList sensors = calibrationSensorList(set, plotted);
    // Without --sensor the first entry is charted. When the records hold no sensors, entry stays
    // -1 and the chart is built with an empty name, so this alone is no error.
    int entry = sensors.names.empty() ? -1 : 0;
    if (args.values.count("--sensor")) {
        entry = findSensor(sensors, args.value("--sensor"));
        if (entry < 0)
            return fileError(kUsage, in, "no sensor '" + args.value("--sensor") + "': " + sensorChoices(sensors));
    }
    const CalibrationChart chart = calibrationChart(
        plotted, entry >= 0 ? sensors.names[static_cast<std::size_t>(entry)] : "", entry, sensors.primaryCount);

    // The text is built once and serves both standard output and the --csv file.
    const std::string csv = calibrationCsvText(chart);
    if (!args.values.count("--csv") && !args.values.count("--png")) {
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return kExitOk;
    }
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> outputs;
    // The PNG is drawn before writeAll touches the disk, so a build that cannot draw fails without
    // having written the CSV when both were asked for.
    if (args.values.count("--png")) {
        std::vector<std::uint8_t> png;
        if (!drawPng(chart, args.value("--png"), png))
            return kExitFailed;
        outputs.emplace_back(args.value("--png"), std::move(png));
    }
    if (args.values.count("--csv"))
        outputs.emplace_back(args.value("--csv"), std::vector<std::uint8_t>(csv.begin(), csv.end()));
    return writeAll(outputs) ? kExitOk : kExitFailed;
}

// Constructing this object at start-up hands runCalibration to the registration; no other code
// here refers to the function.
const Registration reg{{"calibration", "chart a sensor's calibration over a record group (CSV, PNG)", runCalibration}};

} // namespace

} // namespace cw::cli
