// cardwright-cli download: loads a firmware image into the device on a port through the link library's
// download engine and follows it until it ends.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/terminal_progress.h"
#include "base/file_bytes.h"
#include "station/port_discovery.h"
#include "vlplink/vlplink.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The closing true sets the programmer field, which makes printUsage list exit status 3.
const cw::cli::Usage kUsage{
    "download", "FILE [--port N] [--ram]",
    "Sends the firmware image FILE to the device on port N (default: the KP7's port, the one that\n"
    "'ports' names) and shows the blocks sent and the phase until the download ends.\n"
    "--ram loads a RAM image. Ctrl-C stops the download at its next wait. When the download fails\n"
    "(1) the code and its meaning are shown; 3 means no port was named and no programmer was found.",
    true};

struct Options {
    std::string file;
    // Zero stands for no port given; it cannot come from the command line, since Parse accepts
    // only 1 to 254.
    int port = 0;
    bool ram = false;
};

// What a start code means; null for a block count (the download started).
const char* StartProblem(int32_t code)
{
    // The start calls return either a block count or a refusal code in the same integer. This test
    // relies on the refusal codes lying in one unbroken range between the two constants.
    return code >= VLP_DOWNLOAD_FILE_NOT_OPENED && code <= VLP_DOWNLOAD_TYPE_TOO_HIGH
               ? VLPCodeText(VLP_CODES_DOWNLOAD, code)
               : nullptr;
}

// What the end code of the progress word means.
const char* ResultMeaning(int32_t code)
{
    // Start codes are filtered out first, so one that turns up as an end result reads "unknown
    // result" and not as a refusal to start.
    const char* text = StartProblem(code) ? nullptr : VLPCodeText(VLP_CODES_DOWNLOAD, code);
    return text ? text : "unknown result";
}

// The phase's name while a KRV download runs; null when idle.
const char* PhaseName(int32_t phase) { return phase == VLP_PHASE_IDLE ? nullptr : VLPCodeText(VLP_CODES_PHASE, phase); }

// Takes a plain pointer and prints at once, so a caller may pass the text of a temporary string.
int UsageError(const char* problem)
{
    std::fprintf(stderr, "cardwright-cli download: %s\nusage: cardwright-cli download %s\n", problem, kUsage.synopsis);
    return cw::cli::kExitUsage;
}

// Returns nothing when the command should go on, otherwise the exit status to leave with, which is
// 0 after help.
std::optional<int> Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            cw::cli::printUsage(stdout, kUsage);
            return cw::cli::kExitOk;
        }
        if (arg == "--ram") {
            options.ram = true;
        } else if (arg == "--port") {
            // end stays null when --port is the last argument, and *end is not zero when something
            // follows the digits, as in "12x". An empty value leaves the port at 0, which the
            // range test refuses.
            char* end = nullptr;
            options.port = i + 1 < argc ? static_cast<int>(std::strtol(argv[++i], &end, 10)) : 0;
            if (!end || *end || options.port < 1 || options.port > 254)
                return UsageError("--port needs a number from 1 to 254");
        } else if (arg[0] == '-' || !options.file.empty()) {
            return UsageError(("unexpected argument '" + arg + "'").c_str());
        } else {
            options.file = arg;
        }
    }
    if (options.file.empty())
        return UsageError("no image file named");
    return std::nullopt;
}

// Shared between the signal handler and the loop in Follow. The handler does no more than set it,
// because very little may be done inside a signal handler.
std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted.store(true); }

// Both words, since a RAM image of the plain kind reports in the RAM word and the others in the
// download word; the one that reaches a result code is the outcome.
int32_t Follow(int32_t blocks, bool ram)
{
    // Starting at -1, which is no valid count, lets the first block or phase be shown. Later turns
    // print only what has changed.
    int32_t shownBlock = -1;
    int32_t shownPhase = -1;
    bool killed = false;
    cw::cli::TerminalProgress progress;
    progress.setRange(0, blocks);
    for (;;) {
        // Each word carries a running count at first and a result code at the end, and values from
        // VLP_DOWNLOAD_DONE up are results. They are tested before any progress is shown, so that
        // a result is never displayed as a block number.
        const int32_t data = GetDownloadData();
        const int32_t ramData = ram ? GetRamDownloadData() : 0;
        if (data >= VLP_DOWNLOAD_DONE)
            return data;
        if (ramData >= VLP_DOWNLOAD_DONE)
            return ramData;
        int32_t status[3];
        GetRamDownloadStatus(status);
        if (const char* name = PhaseName(status[2]); name && status[2] != shownPhase) {
            progress.setText(std::string("phase: ") + name);
            shownPhase = status[2];
        }
        // Loader pieces are shown as text only, since the progress range was set from the block
        // count. The upper bound on data keeps the bar within that range.
        if (ramData > 0 && ramData != shownBlock) {
            progress.setText("loader pieces sent: " + std::to_string(ramData));
            shownBlock = ramData;
        } else if (data > 0 && data <= blocks && data != shownBlock) {
            progress.setValue(data);
            progress.setText("block " + std::to_string(data) + " of " + std::to_string(blocks));
            shownBlock = data;
        }
        // The stop is asked for once and the loop carries on, so the outcome still comes from the
        // result word and not from the interrupt.
        if (interrupted.load() && !killed) {
            VLPKillWaitTime();
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int RunDownload(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> status = Parse(argc, argv, options))
        return *status;
    // The port search runs only when the user named none; if it also yields 0, the command ends
    // with exit status 3.
    if (options.port == 0)
        options.port = cw::programmerPort(cw::systemSerialPorts());
    if (options.port == 0) {
        std::fprintf(stderr, "cardwright-cli download: no programmer port found; name one with --port\n");
        return cw::cli::kExitNoProgrammer;
    }
    const int32_t started =
        options.ram ? DownloadRamFile(options.file.c_str(), options.port) : DownloadFile(options.file.c_str(), options.port);
    if (const char* problem = StartProblem(started)) {
        // The library only has a code; why the file was refused is told by reading it the same way.
        std::vector<std::uint8_t> bytes;
        std::string why;
        // The file is read again only for the two codes that concern opening and reading. If this
        // second read succeeds, the plain message below is used.
        if ((started == VLP_DOWNLOAD_FILE_NOT_OPENED || started == VLP_DOWNLOAD_FILE_NOT_READ) &&
            !cw::readFileBytes(options.file, bytes, why, cw::kFirmwareFileKind))
            return cw::cli::fileError(kUsage, options.file, std::string(problem) + ": " + why);
        return cw::cli::fileError(kUsage, options.file, problem);
    }
    if (!cw::cli::quiet())
        std::printf("%d blocks to send on port %d\n", started, options.port);
    // Pushes the block count line out before the long wait in Follow, since standard output may be
    // buffered.
    std::fflush(stdout);
    // The handler is in place only while Follow is there to act on the flag. Before and after,
    // Ctrl-C ends the program in the usual way.
    std::signal(SIGINT, OnInterrupt);
    const int32_t result = Follow(started, options.ram);
    std::signal(SIGINT, SIG_DFL);
    if (result == VLP_DOWNLOAD_DONE) {
        if (!cw::cli::quiet())
            std::printf("%s\n", ResultMeaning(result));
        return cw::cli::kExitOk;
    }
    // The code is shown in hexadecimal with at least six digits; the cast gives %X the unsigned
    // argument it requires.
    std::fprintf(stderr, "cardwright-cli download: 0x%06X: %s\n", static_cast<unsigned>(result), ResultMeaning(result));
    return cw::cli::kExitFailed;
}

const cw::cli::Registration kRegistration{{"download", "load a firmware image into the device on a port", RunDownload}};

} // namespace
