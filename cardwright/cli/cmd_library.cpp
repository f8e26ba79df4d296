// cardwright-cli library: the record library, where every upload's records are kept once and followed
// per validator across uploads. "library import" adds saved raw record files; the other subcommands ask
// the library about one validator or all of them.
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/option_args.h"
#include "cli/terminal_progress.h"
#include "library/library.h"
#include "reports/calibration_series.h"
#include "reports/library_rows.h"
#include "reports/log_csv.h"
#include "cli/library_intake_report.h"

#ifdef CARDWRIGHT_CLI_CHARTS
#include "reports/views/calibration_png.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace cw::cli {
namespace {

namespace fs = std::filesystem;
using namespace cw::library;

const char* const kLocationHelp =
    "The library is the one CARDWRIGHT_LIBRARY names: a folder (library.sqlite3 in it) or a\n"
    "postgresql://user:password@host/database connection string. Without it, library.sqlite3 in the data\n"
    "folder ($XDG_DATA_HOME/CardwrightData). Every upload and import of a raw record file goes into it\n"
    "as well; CARDWRIGHT_LIBRARY=off turns that off (and these commands with it).";

const Usage kUsage{"library", "import|validators|history|records|calibration ...",
                   "The record library: every record of every upload kept once, followed per validator.\n"
                   "  import DIR...                                 add every .nrc file below the folders\n"
                   "  validators [--json]                           every validator with its first and last upload\n"
                   "  history SERIAL [--json|--csv]                 one line per upload of the validator\n"
                   "  records SERIAL [--since DATE] [--type T] [--csv FILE]\n"
                   "                                                the validator's records\n"
                   "  calibration SERIAL --sensor NAME [--csv] [--png FILE]\n"
                   "                                                one sensor's calibration over time\n"
                   "See 'cardwright-cli library <subcommand> --help'."};

const Usage kImport{"library import", "DIR...",
                    "Adds every raw record file (.nrc) below the folders to the library, each as an upload at\n"
                    "the time the file was last written. Records the library holds already are not stored\n"
                    "again. Progress goes to standard error, a summary (files, records, new records) to\n"
                    "standard output. It fails (1) when a file cannot be read (the others are added) or the\n"
                    "library cannot be used."};
const Usage kValidators{"library validators", "[--json]",
                        "Every validator of the library: serial number, firmware and dataset of its latest\n"
                        "record, first and last upload time, uploads and records."};
const Usage kHistory{"library history", "SERIAL [--json|--csv]",
                     "One line per upload that held records of the validator: time, file, records, new\n"
                     "records, credits and their total, rejects, reject rate, top reject reasons."};
const Usage kRecords{"library records", "SERIAL [--since DATE] [--type T] [--csv FILE]",
                     "The validator's records in time index order. --since YYYY-MM-DD: only records first\n"
                     "stored by an upload on or after that day (UTC). --type: a record type name\n"
                     "(CASH_CREDIT_TRANSACTION) or code (255). --csv FILE: write them as CSV instead."};
const Usage kCalibration{"library calibration", "SERIAL --sensor NAME [--csv] [--png FILE]",
                         "Path reading, path target and gain of one sensor of the validator over all uploads.\n"
                         "NAME is a sensor name of the card header or a sensor list entry number from 0.\n"
                         "--png FILE draws the drift chart as the calibration graph window draws it, one point\n"
                         "per record in time order, its time index on the x axis."};

std::string libraryLocation()
{
    const char* named = std::getenv("CARDWRIGHT_LIBRARY");
    std::filesystem::path folder;
    if (!named || !*named) {
        std::string error;
        folder = libraryDataFolder(&error);
        if (!error.empty())
            throw LibraryError(error);
    }
    const std::optional<std::string> location = cw::libraryLocation(folder);
    if (!location)
        throw LibraryError("the record library is turned off (CARDWRIGHT_LIBRARY=off)");
    return *location;
}

int failed(const Usage& usage, const std::string& message)
{
    std::fprintf(stderr, "cardwright-cli %s: %s\n", usage.command, message.c_str());
    return kExitFailed;
}

bool serialOperand(const Usage& usage, const OptionArgs& args, std::uint32_t& serial, int& code)
{
    if (args.operands.size() != 1) {
        code = usageError(usage, "expected one serial number");
        return false;
    }
    const std::string& text = args.operands[0];
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') {
        code = usageError(usage, "not a serial number: " + text);
        return false;
    }
    serial = static_cast<std::uint32_t>(value);
    return true;
}

bool isRecordFile(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".nrc";
}

int runImport(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kImport, argc, argv, {}, {}, args); code >= 0)
        return code;
    if (args.operands.empty())
        return usageError(kImport, "expected at least one folder");
    std::vector<fs::path> files;
    for (const std::string& folder : args.operands) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec))
            return failed(kImport, folder + ": not a folder");
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && isRecordFile(it->path()))
                files.push_back(it->path());
        if (ec)
            return failed(kImport, folder + ": " + ec.message());
    }
    std::sort(files.begin(), files.end());

    std::unique_ptr<Library> lib = openLibrary(libraryLocation());
    const std::string host = stationHostName(), user = stationUserName();
    std::size_t records = 0, added = 0, imported = 0, bad = 0;
    {
        TerminalProgress progress;
        progress.setRange(0, static_cast<int>(files.size()));
        for (std::size_t i = 0; i < files.size(); ++i) {
            progress.setText("Adding " + files[i].filename().string());
            progress.setValue(static_cast<int>(i));
            RawRecordFile file;
            std::string error;
            if (!loadRawRecordFile(files[i], file, error)) {
                std::lock_guard<std::mutex> lock(terminalLock());
                endProgressLine();
                std::fprintf(stderr, "cardwright-cli library import: %s: %s\n", files[i].string().c_str(),
                             error.c_str());
                ++bad;
                continue;
            }
            LibraryUpload upload = libraryUpload(file, rawFileKind(file));
            upload.info.time = fileLibraryTime(files[i]);
            upload.info.host = host;
            upload.info.user = user;
            upload.info.sourceFile = files[i].string();
            const AddResult result = lib->addUpload(upload.info, upload.rows);
            records += result.records;
            added += result.added;
            ++imported;
        }
        progress.setValue(static_cast<int>(files.size()));
    }
    std::printf("files: %zu\nrecords: %zu\nnew records: %zu\n", imported, records, added);
    if (bad != 0)
        std::printf("files not read: %zu\n", bad);
    return bad == 0 ? kExitOk : kExitFailed;
}

int runValidators(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kValidators, argc, argv, {}, {"--json"}, args); code >= 0)
        return code;
    if (!args.operands.empty())
        return usageError(kValidators, "expected no operands");
    const std::vector<ValidatorSummary> validators = openLibrary(libraryLocation())->validators();
    if (args.has("--json")) {
        JsonWriter json;
        json.beginDocument().key("validators").beginArray();
        for (const ValidatorSummary& v : validators)
            json.beginObject()
                .key("serial").value(v.serial)
                .key("firmware").utf8(v.firmware)
                .key("dataset").utf8(v.dataset)
                .key("firstSeen").value(v.firstSeen)
                .key("lastSeen").value(v.lastSeen)
                .key("uploads").value(static_cast<long long>(v.uploads))
                .key("records").value(static_cast<long long>(v.records))
                .endObject();
        printJson(json.endArray().endObject());
        return kExitOk;
    }
    std::printf("%-10s  %-16s  %-8s  %-20s  %-20s  %7s  %7s\n", "serial", "firmware", "dataset", "first seen",
                "last seen", "uploads", "records");
    for (const ValidatorSummary& v : validators)
        std::printf("%-10u  %-16s  %-8s  %-20s  %-20s  %7lld  %7lld\n", v.serial, v.firmware.c_str(),
                    v.dataset.c_str(), v.firstSeen.c_str(), v.lastSeen.c_str(), static_cast<long long>(v.uploads),
                    static_cast<long long>(v.records));
    return kExitOk;
}

std::string countsText(const std::vector<Count>& counts)
{
    std::string text;
    for (const Count& c : counts)
        text += (text.empty() ? "" : "; ") + c.name + " " + std::to_string(c.count);
    return text;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int runHistory(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kHistory, argc, argv, {}, {"--json", "--csv"}, args); code >= 0)
        return code;
    std::uint32_t serial = 0;
    if (int code = 0; !serialOperand(kHistory, args, serial, code))
        return code;
    if (args.has("--json") && args.has("--csv"))
        return usageError(kHistory, "--json and --csv exclude each other");
    const std::vector<HistoryLine> lines = openLibrary(libraryLocation())->history(serial);
    if (lines.empty())
        return failed(kHistory, "the library holds no records of validator " + std::to_string(serial));
    if (args.has("--json")) {
        JsonWriter json;
        json.beginDocument().key("serial").value(serial).key("uploads").beginArray();
        for (const HistoryLine& h : lines) {
            json.beginObject()
                .key("time").value(h.time)
                .key("kind").value(h.kind)
                .key("file").utf8(h.sourceFile)
                .key("host").utf8(h.host)
                .key("user").utf8(h.user)
                .key("records").value(static_cast<long long>(h.records))
                .key("newRecords").value(static_cast<long long>(h.newRecords))
                .key("credits").value(static_cast<long long>(h.credits))
                .key("creditTotal").decimal(h.creditTotal, 2)
                .key("rejects").value(static_cast<long long>(h.rejects))
                .key("rejectRate").decimal(h.rejectRate, 4)
                .key("types").beginArray();
            for (const Count& c : h.types)
                json.beginObject().key("type").utf8(c.name).key("count").value(static_cast<long long>(c.count)).endObject();
            json.endArray().key("topRejectReasons").beginArray();
            for (const Count& c : h.rejectReasons)
                json.beginObject().key("reason").utf8(c.name).key("count").value(static_cast<long long>(c.count)).endObject();
            json.endArray().endObject();
        }
        printJson(json.endArray().endObject());
        return kExitOk;
    }
    if (args.has("--csv")) {
        std::string text = "time,file,records,newRecords,credits,creditTotal,rejects,rejectRate,types,topRejectReasons\r\n";
        for (const HistoryLine& h : lines)
            text += csvField(h.time) + "," + csvField(h.sourceFile) + "," + std::to_string(h.records) + "," +
                    std::to_string(h.newRecords) + "," + std::to_string(h.credits) + "," + fixed(h.creditTotal, 2) +
                    "," + std::to_string(h.rejects) + "," + fixed(h.rejectRate, 4) + "," +
                    csvField(countsText(h.types)) + "," + csvField(countsText(h.rejectReasons)) + "\r\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitOk;
    }
    std::printf("validator %u\n", serial);
    for (const HistoryLine& h : lines) {
        std::printf("%s  %s  %s\n", h.time.c_str(), h.kind.c_str(), h.sourceFile.c_str());
        std::printf("  records %lld (new %lld), credits %lld (total %s), rejects %lld, reject rate %s%%\n",
                    static_cast<long long>(h.records), static_cast<long long>(h.newRecords),
                    static_cast<long long>(h.credits), fixed(h.creditTotal, 2).c_str(),
                    static_cast<long long>(h.rejects), fixed(h.rejectRate * 100.0, 1).c_str());
        std::printf("  types: %s\n", countsText(h.types).c_str());
        if (!h.rejectReasons.empty())
            std::printf("  top reject reasons: %s\n", countsText(h.rejectReasons).c_str());
    }
    return kExitOk;
}

bool isDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int runRecords(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kRecords, argc, argv, {"--since", "--type", "--csv"}, {}, args); code >= 0)
        return code;
    std::uint32_t serial = 0;
    if (int code = 0; !serialOperand(kRecords, args, serial, code))
        return code;
    RecordFilter filter;
    if (args.has("--since")) {
        if (!isDate(args.value("--since")))
            return usageError(kRecords, "--since takes a date, YYYY-MM-DD");
        filter.since = args.value("--since");
    }
    if (args.has("--type"))
        filter.type = args.value("--type");
    const std::vector<StoredRecord> records = openLibrary(libraryLocation())->records(serial, filter);
    if (args.has("--csv")) {
        std::string text = "serial,timeIndex,type,typeName,eventCode,detail,firmware,dataset,firstSeen,sha256\r\n";
        for (const StoredRecord& r : records)
            text += std::to_string(r.serial) + "," + std::to_string(r.timeIndex) + "," + std::to_string(r.recordType) +
                    "," + csvField(r.typeName) + "," + std::to_string(r.eventCode) + "," + csvField(r.detail) + "," +
                    csvField(r.firmware) + "," + csvField(r.dataset) + "," + r.firstSeen + "," + r.hash + "\r\n";
        return writeOutput(kRecords, args.value("--csv"), text) ? kExitOk : kExitFailed;
    }
    for (const StoredRecord& r : records)
        std::printf("%10u  %-30s  %-20s  %s\n", r.timeIndex, r.typeName.c_str(), r.detail.c_str(), r.firstSeen.c_str());
    std::printf("%zu records\n", records.size());
    return kExitOk;
}

// The series as the calibration graph takes it: a row per record in time order, its time index the x value.
CalibrationChart driftChart(std::uint32_t serial, const CalibrationSeries& series)
{
    CalibrationChart chart;
    chart.sensorName = series.sensorName;
    chart.title = (chart.sensorName.empty() ? "" : chart.sensorName + " ") + std::to_string(series.points.size()) +
                  " samples";
    for (const CalibrationPoint& p : series.points)
        chart.rows.push_back({p.timeIndex, serial, p.typeName, p.pathReading, p.pathTarget, p.gain});
    return chart;
}

int writeDriftPng(const CalibrationChart& chart, const std::string& path)
{
#ifdef CARDWRIGHT_CLI_CHARTS
    if (const std::error_code error = ui::writeCalibrationPng(chart, path))
        return failed(kCalibration, path + ": cannot write: " + error.message());
    return kExitOk;
#else
    (void)chart;
    return failed(kCalibration, path + ": this cardwright-cli was built without Qt and cannot draw charts; use --csv");
#endif
}

int runCalibration(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseOptionArgs(kCalibration, argc, argv, {"--sensor", "--png"}, {"--csv"}, args); code >= 0)
        return code;
    std::uint32_t serial = 0;
    if (int code = 0; !serialOperand(kCalibration, args, serial, code))
        return code;
    if (!args.has("--sensor"))
        return usageError(kCalibration, "--sensor NAME is needed");
    const CalibrationSeries series = openLibrary(libraryLocation())->calibration(serial, args.value("--sensor"));
    const std::string sensor = (series.secondary ? "secondary " : "primary ") + std::to_string(series.index);
    if (args.has("--png")) {
        if (const int code = writeDriftPng(driftChart(serial, series), args.value("--png")); code != kExitOk)
            return code;
        if (!args.has("--csv"))
            return kExitOk;
    }
    if (args.has("--csv")) {
        std::string text = "timeIndex,type,firstSeen,pathReading,pathTarget,gain\r\n";
        for (const CalibrationPoint& p : series.points)
            text += std::to_string(p.timeIndex) + "," + csvField(p.typeName) + "," + p.firstSeen + "," +
                    std::to_string(p.pathReading) + "," + std::to_string(p.pathTarget) + "," + gainText(p.gain) +
                    "\r\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kExitOk;
    }
    std::printf("validator %u, sensor %s (%s), %zu samples\n", serial, series.sensorName.c_str(), sensor.c_str(),
                series.points.size());
    std::printf("%10s  %-30s  %-20s  %7s  %6s  %6s\n", "time index", "type", "first seen", "reading", "target",
                "gain");
    for (const CalibrationPoint& p : series.points)
        std::printf("%10u  %-30s  %-20s  %7d  %6d  %6s\n", p.timeIndex, p.typeName.c_str(), p.firstSeen.c_str(),
                    p.pathReading, p.pathTarget, gainText(p.gain).c_str());
    return kExitOk;
}

int runLibrary(int argc, char** argv)
{
    const std::map<std::string, std::pair<const Usage*, int (*)(int, char**)>> subcommands = {
        {"import", {&kImport, runImport}},
        {"validators", {&kValidators, runValidators}},
        {"history", {&kHistory, runHistory}},
        {"records", {&kRecords, runRecords}},
        {"calibration", {&kCalibration, runCalibration}},
    };
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        printUsage(stdout, kUsage);
        std::printf("\n%s\n", kLocationHelp);
        return kExitOk;
    }
    const auto it = argc >= 2 ? subcommands.find(argv[1]) : subcommands.end();
    if (it == subcommands.end())
        return usageError(kUsage, argc >= 2 ? std::string("unknown subcommand ") + argv[1] : "expected a subcommand");
    try {
        return it->second.second(argc - 1, argv + 1);
    } catch (const std::exception& e) {
        // LibraryError has its password masked already; nothing else names the location.
        return failed(*it->second.first, e.what());
    }
}

const Registration reg{{"library", "keep uploads in the record library and follow validators across them",
                        runLibrary}};

} // namespace
} // namespace cw::cli
