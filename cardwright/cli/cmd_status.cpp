// cardwright-cli status: one polling tick as the program's window runs it: checks the KP7, identifies the
// card in slot A and prints what page 0 and page 1 would show.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "station/polling.h"
#include "station/titles.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const cw::cli::Usage kUsage{
    "status", "[--port N]",
    "Checks the KP7 (on port N, else on the port that 'ports' names) and identifies the card in slot A.\n"
    "Prints the programmer line, the card line and the card kind, one a line, then the card functions\n"
    "the program offers for that card, one a line. Exit status 0 when a card was identified, 3 when the\n"
    "programmer or the card is missing, 1 when the card could not be read, 2 on bad usage."};

constexpr int kExitMissing = 3;

// The port given with --port, 0 for discovery; nothing when the text is no port number.
std::optional<int> portNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || port < 1 || port > 254)
        return std::nullopt;
    return static_cast<int>(port);
}

void printLabels(const cw::Wizard& wizard)
{
    for (const char* name : {"lblConnectKP7", "lblCardInsert", "lblCardInfo"})
        std::printf("%s\n", wizard.controls.at(name).text().c_str());
    for (int i = 0; i < cw::functionButtonCount; ++i) {
        const cw::Control& button = wizard.controls.at(cw::indexed(cw::ctl::optionSelect, i));
        if (button.visible && !button.text().empty())
            std::printf("%s\n", button.text().c_str());
    }
}

int runStatus(int argc, char** argv)
{
    cw::cli::OptionArgs args;
    if (int done = cw::cli::parseOptionArgs(kUsage, argc, argv, {"--port"}, {}, args); done >= 0)
        return done;
    const std::optional<int> port = portNumber(args.value("--port"));
    if (!args.operands.empty() || !port)
        return cw::cli::usageError(kUsage, "expected nothing or --port N with N from 1 to 254");

    cw::cli::TerminalPrompts prompts;
    cw::Vlp vlp;
    vlp.library().setReporter(
        [&prompts](const std::string& m) { prompts.message(m, cw::productTitle, cw::Icon::Error, cw::Buttons::Ok); });
    cw::Station station;
    const cw::PollObservation seen = *port ? cw::observePort(vlp, prompts, *port, false)
                                           : cw::observeProgrammer(vlp, prompts, cw::systemSerialPorts(), false);
    cw::applyPoll(station, seen);
    printLabels(station.wizard);
    if (!seen.identification)
        return kExitMissing;
    return seen.identification->ok ? cw::cli::kExitOk : cw::cli::kExitFailed;
}

const cw::cli::Registration reg{{"status", "check the KP7 and identify its card", runStatus}};

} // namespace
