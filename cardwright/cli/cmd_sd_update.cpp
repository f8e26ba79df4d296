// cardwright-cli sd-update: the SD update file, as "Create SD update file" and page 9's "&Save Update File".
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "cli/update_options.h"
#include "station/wizard_state.h"

#include <cstdio>
#include <string>

namespace cw::cli {
namespace {

// Saves an update for an SD card into a folder, in one of two forms: a standard update made from a
// dataset file, or a smart one that needs only the machine name. runSdUpdate branches on --smart
// to fill the pages, then both forms share the steps that apply the options, set up the build
// context and build the image. kDescription stands before kUsage because kUsage is built from its
// text.
const std::string kDescription =
    std::string("Writes update.tk2 (updateST.tk2 for a TK480ST dataset or --smart TK480ST) into DIR: the standard\n"
                "update from FILE.bv1 with the options below, or with --smart the smart update for the machine,\n"
                "which carries no dataset. No programmer is used.\n") +
    kUpdateOptionsHelp;

const Usage kUsage{"sd-update", "[FILE.bv1] [--smart TK480|TK480ST] [options] [--pin PIN] --out-dir DIR",
                   kDescription.c_str()};

int runSdUpdate(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseUpdateArgs(kUsage, argc, argv, {"--out-dir", "--smart"}, {}, args); code >= 0)
        return code;
    const bool smart = args.has("--smart");
    const std::string machine = args.value("--smart");
    if (smart && machine != "TK480" && machine != "TK480ST")
        return usageError(kUsage, "--smart takes TK480 or TK480ST");
    // The two forms need opposite things: a smart update refuses any operand, a standard one wants
    // exactly one.
    if (smart ? !args.operands.empty() : args.operands.size() != 1)
        return usageError(kUsage, smart ? "a smart update takes no file" : "expected one dataset file (.bv1)");
    if (!args.has("--out-dir"))
        return usageError(kUsage, "--out-dir DIR is needed");
    TerminalPrompts prompts;
    UpdatePages pages;
    if (smart) {
        if (const int code = refuseInapplicableOptions(kUsage, args, UpdateKind::SmartSdFile); code >= 0)
            return code;
    } else {
        if (const int code = loadUpdateFile(kUsage, args.operands[0], args, pages, prompts); code >= 0)
            return code;
        // Whether the file is a bezel file is known only once loadUpdateFile has filled the pages,
        // so this test cannot come earlier.
        if (pages.bezelFile)
            return usageError(kUsage, "an SD update file is made from a dataset file (.bv1), not a bezel file");
    }
    if (const int code = applyPageOptions(kUsage, args, pages); code >= 0)
        return code;
    // A smart update carries no dataset and goes on without the CRC table. For a standard update a
    // table that does not load ends the command.
    const std::optional<CrcTable> crc = smart ? std::nullopt : loadCrcTable(kUsage);
    if (!smart && !crc)
        return kExitFailed;
    UpdateBuildContext context = buildContext(pages, args, crc, pages.dataFolder / "CardFile.crd", SdUpdateFile, false);
    context.smartUpdate = smart;
    // The ST choice comes from the machine name for a smart update, and from the loaded file's
    // pages for a standard one.
    context.stFile = smart ? machine == "TK480ST" : pages.stFile;
    context.sdFolder = args.value("--out-dir");
    std::error_code ec;
    std::filesystem::create_directories(context.sdFolder, ec); // a failure shows when the file is written
    const UpdateBuild build = BuildUpdateImage(context, prompts);
    if (!build.result)
        return kExitFailed;
    std::printf("Update file saved: %s\n", build.written.string().c_str());
    return kExitOk;
}

const Registration reg{{"sd-update", "save an SD update file (standard or smart)", runSdUpdate}};

} // namespace
} // namespace cw::cli
