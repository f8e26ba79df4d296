// cardwright-cli doctor: checks what keeps this machine from working with a KP7 and says how to fix it.
#include "cli/cli_util.h"
#include "cli/command.h"
#include "cli/doctor_checks.h"
#include "cli/json_output.h"

#include <cstdio>
#include <string>

namespace cw::cli {
namespace {

const Usage kUsage{
    "doctor", "[--json]",
    "Checks the set-up of this machine for the KP7 and says how to fix each problem: VLPLINK_PORTS naming\n"
    "a missing or malformed port map, a KP7 on a USB port (driver cdc_acm), read and write access to its\n"
    "device file (the dialout group or a udev rule), another program holding the port (named when /proc\n"
    "tells), ModemManager holding the port, tables.crc missing or damaged, the update-code files (ucd_*.e23\n"
    "beside the program, in <prefix>/share/cardwright or in CARDWRIGHT_UPDATE_CODES), and whether the data\n"
    "folder can be written. Notes do not count as problems.\n"
    "It fails (1) when any check found a problem.\n"
    "--json: one object, {\"checks\": [{\"check\", \"status\": \"ok\"|\"note\"|\"problem\", \"text\", \"fix\"}],\n"
    "\"problems\": N}."};

// These words are the status values promised in the JSON help text, so changing one changes the
// output format. Ok and Note findings use them as labels in the text output too.
const char* levelName(FindingLevel level)
{
    switch (level) {
    case FindingLevel::Ok: return "ok";
    case FindingLevel::Note: return "note";
    case FindingLevel::Problem: return "problem";
    }
    return "";
}

// Continuation lines of a finding start under its text.
std::string indented(const std::string& text, const std::string& indent)
{
    // The indent is added after each newline and not before the first line, which the caller has
    // already placed: "a\nb" with two spaces becomes "a\n  b".
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

int runDoctorCommand(int argc, char** argv)
{
    // The flag has to be taken out before checkArguments runs, because that refuses whatever
    // starts with a dash other than a help option.
    const bool json = takeJsonFlag(argc, argv);
    if (const int done = checkArguments(kUsage, argc, argv, 0); done >= 0)
        return done;
    const std::vector<Finding> findings = runDoctor(systemDoctorSetup());
    int problems = 0;
    // The comparison counts as 1 or 0, so notes do not add to the total.
    for (const Finding& finding : findings)
        problems += finding.level == FindingLevel::Problem;
    if (json) {
        JsonWriter out;
        out.beginDocument().key("checks").beginArray();
        for (const Finding& finding : findings) {
            out.beginObject().key("check").value(finding.check).key("status").value(levelName(finding.level));
            out.key("text").value(finding.text).key("fix");
            // An empty fix is written as null, so the key is present in every entry.
            if (finding.fix.empty())
                out.null();
            else
                out.value(finding.fix);
            out.endObject();
        }
        printJson(out.endArray().key("problems").value(problems).endObject());
    } else {
        // Ten spaces match the label column: "%-9s" pads the label to nine and one space follows.
        const std::string indent(10, ' ');
        for (const Finding& finding : findings) {
            const char* label = finding.level == FindingLevel::Problem ? "PROBLEM" : levelName(finding.level);
            std::printf("%-9s %s\n", label, indented(finding.text, indent).c_str());
            // Further lines of a fix are indented by 15, the ten of the column plus the five
            // characters of "fix: ".
            if (!finding.fix.empty())
                std::printf("%sfix: %s\n", indent.c_str(), indented(finding.fix, indent + "     ").c_str());
        }
        if (problems == 0)
            std::printf("No problems found.\n");
        else
            std::printf("%d %s found.\n", problems, problems == 1 ? "problem" : "problems");
    }
    // The exit status follows the problem count in JSON mode as well.
    return problems == 0 ? kExitOk : kExitFailed;
}

const Registration reg{{"doctor", "check this machine's set-up for the KP7 and how to fix it", runDoctorCommand}};

} // namespace
} // namespace cw::cli
