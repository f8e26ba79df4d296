// cardwright-cli status: one polling tick as the program's window runs it: checks the KP7, identifies the
// card in slot A and prints what page 0 and page 1 would show.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "app/polling.h"
#include "base/titles.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Runs a single poll of the programmer and prints what the wizard would show for it. runStatus
// observes the port, lets applyPoll carry the observation into the wizard's controls, and then
// reads the labels and button captions back from those controls. The record kind and count in the
// JSON form come from the observation itself. The result is printed before the exit status is
// chosen, so there is output even when no card or programmer was found.
const cw::cli::Usage kUsage{
    "status", "[--port N] [--json]",
    "Checks the KP7 (on port N, else on the port that 'ports' names) and identifies the card in slot A.\n"
    "Prints the programmer line, the card line and the card kind, one a line, then the card functions\n"
    "the program offers for that card, one a line. It fails (1) when the card could not be read.\n"
    "--json: one object, {\"schema\": 2, \"programmer\", \"card\", \"cardKind\": the three lines,\n"
    "\"identified\": true when the card was read, \"records\": {\"kind\": \"audit-log\", \"packet-log\",\n"
    "\"statistics\" or null, \"count\": N} or null without an identified card, \"functions\": [...]}.",
    true};

// The port given with --port, 0 for discovery; nothing when the text is no port number.
std::optional<int> portNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    // strtol leaves end at the first character it did not use, so "7x" and "x" both fail the test
    // below. A number too large for long is clamped to a limit of the type, which is also outside
    // 1 to 254.
    const long port = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || port < 1 || port > 254)
        return std::nullopt;
    return static_cast<int>(port);
}

// The captions of the function buttons the page shows.
std::vector<std::string> offeredFunctions(const cw::Wizard& wizard)
{
    std::vector<std::string> functions;
    for (int i = 0; i < cw::functionButtonCount; ++i) {
        const cw::Control& button = wizard.controls.at(cw::indexed(cw::ctl::optionSelect, i));
        // A button counts only if it is visible and has a caption, so a shown but blank one adds
        // no empty line.
        if (button.visible && !button.text().empty())
            functions.push_back(button.text());
    }
    return functions;
}

// Pairs a control name with its JSON key. Both printing functions walk this table, so the order of
// its rows is the order of the output.
constexpr const char* kLabels[][2] = {
    {"lblConnectKP7", "programmer"}, {"lblCardInsert", "card"}, {"lblCardInfo", "cardKind"}};

void printLabels(const cw::Wizard& wizard)
{
    for (const auto& label : kLabels)
        std::printf("%s\n", wizard.controls.at(label[0]).text().c_str());
    for (const std::string& function : offeredFunctions(wizard))
        std::printf("%s\n", function.c_str());
}

// The card's records as fields beside the prose: "records" is {"kind", "count"}, null when no card was
// identified; a card without records has kind null and count 0.
void printLabelsJson(const cw::Wizard& wizard, const cw::PollObservation& seen)
{
    cw::JsonWriter out;
    out.beginDocument();
    for (const auto& label : kLabels)
        out.key(label[1]).value(wizard.controls.at(label[0]).text());
    // False covers two cases: there was no identification, or there was one and it failed.
    out.key("identified").value(seen.identification && seen.identification->ok);
    out.key("records");
    if (!seen.identification || !seen.identification->ok) {
        out.null();
    } else {
        const cw::CardRecords& records = seen.identification->records;
        out.beginObject().key("kind");
        if (records.kind.empty())
            out.null();
        else
            out.value(records.kind);
        out.key("count").value(records.count).endObject();
    }
    out.key("functions").beginArray();
    for (const std::string& function : offeredFunctions(wizard))
        out.value(function);
    cw::cli::printJson(out.endArray().endObject());
}

int runStatus(int argc, char** argv)
{
    // The flag is taken first because the parseOptionArgs call below does not name --json among
    // its options.
    const bool json = cw::cli::takeJsonFlag(argc, argv);
    cw::cli::OptionArgs args;
    if (int done = cw::cli::parseOptionArgs(kUsage, argc, argv, {"--port"}, {}, args); done >= 0)
        return done;
    const std::optional<int> port = portNumber(args.value("--port"));
    if (!args.operands.empty() || !port)
        return cw::cli::usageError(kUsage, "expected nothing or --port N with N from 1 to 254");

    // The reporter set below holds a reference to prompts. Declared before vlp, prompts is
    // destroyed after it and so stays valid as long as vlp exists.
    cw::cli::TerminalPrompts prompts;
    cw::Vlp vlp;
    vlp.library().setReporter(
        [&prompts](const std::string& m) { prompts.message(m, cw::productTitle, cw::Icon::Error, cw::Buttons::Ok); });
    cw::Station station;
    // Port 0 means that none was given, so the programmer is looked for among the system's serial
    // ports; any other number is observed directly.
    const cw::PollObservation seen = *port ? cw::observePort(vlp, prompts, *port, false)
                                           : cw::observeProgrammer(vlp, prompts, cw::systemSerialPorts(), false);
    // This has to come before printing, which reads the wizard's controls.
    cw::applyPoll(station, seen);
    if (json)
        printLabelsJson(station.wizard, seen);
    else
        printLabels(station.wizard);
    // No identification at all gives its own exit status, apart from that of a card that was found
    // but could not be read.
    if (!seen.identification)
        return cw::cli::kExitNoProgrammer;
    return seen.identification->ok ? cw::cli::kExitOk : cw::cli::kExitFailed;
}

const cw::cli::Registration reg{{"status", "check the KP7 and identify its card", runStatus}};

} // namespace
