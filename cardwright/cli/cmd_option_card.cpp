// cardwright-cli option-card: an option update card, as page 8's "Create Update &Options".
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "cli/update_options.h"

#include <string>

namespace cw::cli {
namespace {

// Builds an option update card from command-line options alone, without a dataset file.
// runOptionCard refuses options that do not apply to this kind of card, puts the others into an
// UpdatePages and gives runCardUpdate a callback that builds the image. kDescription has to be
// defined before kUsage, which is built from its c_str(), because objects in one file are
// initialised in the order of their definitions.
const std::string kDescription =
    std::string("Builds the option update card for the machine (the bezel options and the PIN below apply) and\n"
                "writes it to the card in the KP7 (on COM<N> with --port, after a question that --yes answers),\n"
                "or with --image-out to CARD.crd without a programmer.\n") +
    kOptionCardHelp;

const Usage kUsage{"option-card",
                   "--machine TK480|TK480ST [--pin PIN] [bezel options] (--image-out CARD.crd | [--port N] [--yes])",
                   kDescription.c_str(), true};

int runOptionCard(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseUpdateArgs(kUsage, argc, argv, {"--image-out", "--port", "--machine"}, {"--yes"}, args);
        code >= 0)
        return code;
    if (!args.operands.empty())
        return usageError(kUsage, "an option card takes no file");
    const std::string machine = args.value("--machine");
    if (machine != "TK480" && machine != "TK480ST")
        return usageError(kUsage, "--machine takes TK480 or TK480ST");
    if (const int code = refuseInapplicableOptions(kUsage, args, UpdateKind::OptionCard); code >= 0)
        return code;
    TerminalPrompts prompts(args.has("--yes"));
    UpdatePages pages;
    if (const int code = applyPageOptions(kUsage, args, pages); code >= 0)
        return code;
    // An option card is built without a CRC table, so buildContext gets an empty optional.
    const std::optional<CrcTable> none;
    // The callback returns the path that was written, or nullopt when the build gave no result. It
    // captures locals by reference, so it must not be kept beyond this call.
    return runCardUpdate(kUsage, args, prompts, [&](const std::filesystem::path& image, bool otherSlot) {
        UpdateBuildContext context = buildContext(pages, args, none, image, 0, otherSlot);
        // The machine name was checked above, so a false here can only mean TK480.
        const UpdateBuild build = BuildOptionImage(context, machine == "TK480ST", pages.set.validatorType, prompts);
        return build.result ? std::optional<std::filesystem::path>(build.written) : std::nullopt;
    });
}

const Registration reg{{"option-card", "build an option update card (to the KP7 or an image file)", runOptionCard}};

} // namespace
} // namespace cw::cli
