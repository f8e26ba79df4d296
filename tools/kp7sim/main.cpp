// kp7sim: a simulated KP7 card programmer on a pseudo-terminal.
#include "download_target.h"
#include "cardwright_version.h"
#include "kp7sim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Defaults for a run without options: an empty portsFile writes no port map, and an empty slot
// file name leaves the slot without a card.
struct Options {
    std::string portsFile;
    int port = 7;
    std::string driver = "cdc_acm";
    std::string slotA;
    std::string slotB;
    int firmware = 103;
};

void PrintHelp()
{
    std::printf(
        "usage: kp7sim [options]\n"
        "Serves a simulated KP7 card programmer on a new pseudo-terminal and prints its path.\n\n"
        "  --ports FILE     write the port map line \"COM<n> <pty path> <driver>\" to FILE (replaced);\n"
        "                   point VLPLINK_PORTS at it\n"
        "  --port N         port number n of that line (1..254, default 7)\n"
        "  --driver NAME    driver of that line (default cdc_acm, the USB serial class driver)\n"
        "  --slot-a FILE    card in slot A, kept in FILE\n"
        "  --slot-b FILE    card in the other slot, kept in FILE\n"
        "  --firmware N     firmware version times 100 (default 103)\n"
        "  --help           this text\n"
        "  --version        the version of this program\n\n"
        "Cards: FILE holds the card memory from card offset 0; memory past the end of the file reads as\n"
        "0xFF (erased), writes go to the file, so an empty file is a blank card and a card survives a\n"
        "restart. A missing file is no card. Memory windows: slot A at 0x01300000, the other slot at\n"
        "0x00B00000, 8 MiB each.\n\n"
        "Commands on standard input, one a line, while it runs (also: quit):\n%s\n"
        "It runs until \"quit\", SIGINT or SIGTERM; the end of standard input does not stop it.\n",
        kp7sim::ControlHelp());
}

// Reads the options in order, a later one overriding an earlier one of the same name. An empty
// result means the error has already been printed; --help and --version end the process here with
// code 0.
std::optional<Options> Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--version") {
            std::printf("kp7sim %s\n", CARDWRIGHT_VERSION_TEXT);
            std::exit(0);
        }
        if (name == "--help" || name == "-h") {
            PrintHelp();
            std::exit(0);
        }
        // From here on each option takes the next argument as its value, so an option without one
        // has to be handled above.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kp7sim: %s needs a value (see --help)\n", name.c_str());
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (name == "--ports")
            options.portsFile = value;
        else if (name == "--port")
            options.port = std::atoi(value.c_str());
        else if (name == "--driver")
            options.driver = value;
        else if (name == "--slot-a")
            options.slotA = value;
        else if (name == "--slot-b")
            options.slotB = value;
        else if (name == "--firmware")
            options.firmware = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "kp7sim: unknown option %s (see --help)\n", name.c_str());
            return std::nullopt;
        }
    }
    // atoi gives 0 for text that is not a number, so that is refused here as well.
    if (options.port < 1 || options.port > 254) {
        std::fprintf(stderr, "kp7sim: --port must be 1 to 254\n");
        return std::nullopt;
    }
    return options;
}

void InsertFromOption(kp7sim::Simulator& sim, kp7sim::Slot slot, const std::string& file)
{
    // A card that cannot be inserted is only reported; the simulator starts all the same.
    std::string why;
    if (!file.empty() && !sim.InsertCard(slot, file, &why))
        std::fprintf(stderr, "kp7sim: no card: %s\n", why.c_str());
}

// Serves standard input and the stop signals; returns when asked to stop.
void RunCommands(kp7sim::Simulator& sim, int signalFd)
{
    bool inputOpen = true;
    std::string pending;
    while (true) {
        // poll ignores a negative descriptor. Once input has ended this keeps the closed stdin
        // from waking the loop over and over, and only the signals are waited for.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // The revents say nothing after a failed poll, for instance one interrupted by a signal,
        // so it is repeated.
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            return;
        // A closed pipe may report POLLHUP alone; the read below then returns 0 and marks the
        // input as ended.
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            inputOpen = false;
            continue;
        }
        pending.append(chunk, static_cast<size_t>(got));
        // One read can bring several lines or part of one: "help", a newline and "qu" runs help
        // and keeps "qu" until the rest of its line comes.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit")
                return;
            if (line == "help")
                std::fputs(kp7sim::ControlHelp(), stdout);
            else if (line.find_first_not_of(" \t\r") != std::string::npos)
                std::printf("%s\n", sim.Control(line).c_str());
            // Stdout is fully buffered when it is a pipe, so a driving script would otherwise wait
            // for the answer.
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = Parse(argc, argv);
    if (!options)
        return 2;
    // Blocked before any thread starts, so only the signalfd sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);

    kp7sim::Simulator sim;
    // Created before Start so its handler is in place for the first command, and after sim so that
    // it is destroyed first, while the simulator it refers to still exists.
    const kp7sim::DownloadTarget downloads(sim);  // bulk reads and firmware downloads
    sim.SetFirmwareVersion(options->firmware);
    InsertFromOption(sim, kp7sim::Slot::A, options->slotA);
    InsertFromOption(sim, kp7sim::Slot::Other, options->slotB);
    std::string why;
    if (signalFd < 0 || !sim.Start(&why)) {
        std::fprintf(stderr, "kp7sim: cannot start: %s\n", why.c_str());
        return 1;
    }
    // Needs the slave path, which exists only once Start has opened the pty.
    if (!options->portsFile.empty() && !sim.WritePortMap(options->portsFile, options->port, options->driver)) {
        std::fprintf(stderr, "kp7sim: cannot write %s\n", options->portsFile.c_str());
        return 1;
    }
    std::printf("kp7sim: KP7 on %s (COM%d)\n", sim.SlavePath().c_str(), options->port);
    std::fflush(stdout);
    RunCommands(sim, signalFd);
    // Serving ends before downloads is destroyed, so its handlers are not in use when they are
    // removed.
    sim.Stop();
    return 0;
}
