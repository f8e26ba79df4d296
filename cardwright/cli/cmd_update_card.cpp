// cardwright-cli update-card: a dataset (.bv1) or bezel (.rbz) update card, as page 9's "&Update Card".
#include "cli/command.h"
#include "cli/option_args.h"
#include "cli/terminal_prompts.h"
#include "cli/update_options.h"
#include "station/wizard_state.h"

#include <string>

namespace cw::cli {
namespace {

// Builds an update card from a dataset or bezel file and hands it to runCardUpdate, which deals
// with the image file or the card. runUpdateCard loads the file early, because the kind found
// there decides which options are allowed, whether the CRC table is required and which card type
// is built. kDescription comes before kUsage, whose initialiser uses its text.
const std::string kDescription =
    std::string("Loads FILE as page 5 does (.bv1 a dataset update card, .rbz a bezel update card), applies the\n"
                "options below as the update pages would and builds the card image. With --image-out the image\n"
                "is written to CARD.crd and no programmer is used; otherwise it is written to the card in the\n"
                "KP7 (on COM<N> with --port) after a question that --yes answers.\n") +
    kUpdateOptionsHelp;

const Usage kUsage{"update-card", "FILE [options] [--pin PIN] (--image-out CARD.crd | [--port N] [--yes])",
                   kDescription.c_str(), true};

int runUpdateCard(int argc, char** argv)
{
    OptionArgs args;
    if (const int code = parseUpdateArgs(kUsage, argc, argv, {"--image-out", "--port"}, {"--yes"}, args); code >= 0)
        return code;
    if (args.operands.size() != 1)
        return usageError(kUsage, "expected one dataset (.bv1) or bezel (.rbz) file");
    TerminalPrompts prompts(args.has("--yes"));
    UpdatePages pages;
    if (const int code = loadUpdateFile(kUsage, args.operands[0], args, pages, prompts); code >= 0)
        return code;
    // This test can only follow the load, which sets bezelFile; a dataset card may take a PIN.
    if (pages.bezelFile && args.has("--pin"))
        return usageError(kUsage, "a bezel update card carries no card number: drop --pin");
    if (const int code = refuseInapplicableOptions(kUsage, args,
                                                   pages.bezelFile ? UpdateKind::BezelCard : UpdateKind::DatasetCard);
        code >= 0)
        return code;
    // The options work on the pages that loadUpdateFile has filled, so the two calls cannot change
    // places.
    if (const int code = applyPageOptions(kUsage, args, pages); code >= 0)
        return code;
    const std::optional<CrcTable> crc = loadCrcTable(kUsage);
    // The table is loaded for both kinds, but only a dataset card depends on it. A bezel card goes
    // on with an empty optional.
    if (!crc && !pages.bezelFile)
        return kExitFailed;
    // The image path and slot choice come from runCardUpdate. The callback answers with the path
    // written, or nullopt if the build gave no result, and uses locals by reference that live
    // until the call returns.
    return runCardUpdate(kUsage, args, prompts, [&](const std::filesystem::path& image, bool otherSlot) {
        UpdateBuildContext context = buildContext(pages, args, crc, image, pages.bezelFile ? BezelUpdateCard
                                                                                           : DatasetUpdateCard,
                                                  otherSlot);
        const UpdateBuild build = BuildUpdateImage(context, prompts);
        return build.result ? std::optional<std::filesystem::path>(build.written) : std::nullopt;
    });
}

const Registration reg{{"update-card", "build a dataset or bezel update card (to the KP7 or an image file)",
                        runUpdateCard}};

} // namespace
} // namespace cw::cli
