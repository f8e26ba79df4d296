// cardwright-cli dataset show: loads a dataset (.bv1) or bezel (.rbz) file as the load button does,
// applies the edits given, in order, and prints what the update pages show.
#include "cli/command.h"
#include "cli/cli_util.h"
#include "cli/json_output.h"
#include "cli/option_args.h"
#include "cli/dataset_edits.h"
#include "cli/terminal_prompts.h"
#include "base/bytes.h"
#include "base/json_writer.h"
#include "compose/dataset_edit.h"
#include "compose/dataset_reader.h"
#include "compose/interface_codes.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace cw::cli {

namespace {

const Usage kUsage{
    "dataset", "show FILE [edits] [--json]",
    "Loads FILE as the dataset page does (.rbz as a bezel file, anything else as a dataset file), applies\n"
    "the edits in the order given and prints the image, the interfaces, the note tree and the ccTalk,\n"
    "MDB and ID003 lists as the pages show them; with --json one JSON object instead.\n"
    "Edits: --move-channel FROM:TO  --pulses CHANNEL:N  --cct-multiplier ROW:N  --cct-decimals ROW:N\n"
    "       --mdb-country HHHH  --mdb-scaling N  --mdb-decimals N\n"
    "       --merge   let --move-channel move onto a channel that pays another value\n"
    "Names are single-byte (Windows-1252) text; control characters print as \\xNN.\n"
    "It fails (1) when the file is refused, and (2) when an edit is refused (with the page's message)."};

// Names as the pages show them, decoded from the file's single-byte text.
std::string shown(const std::string& ansi)
{
    return AnsiToUtf8(ansi);
}

// Text output: no control character reaches the terminal.
std::string safe(const std::string& utf8)
{
    return EscapeControls(utf8);
}

// Joins the results of item with commas and adds nothing else, so item must return finished JSON
// with its own quoting and escaping. An empty list gives "[]".
template <class T, class Fn>
std::string array(const std::vector<T>& items, Fn item)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + item(items[i]);
    return out + "]";
}

// Pairs keys with cells by position. A row that is too short gets empty strings, so each object
// has the same keys: for keys channel and id, a row with the single cell "1" gives
// {"channel":"1","id":""}. Cells beyond the last key are left out.
std::string rowObject(const ListRow& row, std::initializer_list<const char*> keys)
{
    std::string out = "{";
    std::size_t i = 0;
    for (const char* key : keys) {
        out += (i ? "," : "") + jsonString(key) + ":" +
               jsonStringUtf8(i < row.cells.size() ? row.cells[i] : std::string());
        ++i;
    }
    return out + "}";
}

// Builds the object by hand in one string, so each piece after the first must bring its own
// leading comma. Names go through shown() first and then jsonStringUtf8, because they are held as
// single-byte text until converted.
void printJson(const LoadedUpdate& loaded, const DatasetView* view)
{
    const UpdateSet& s = loaded.set;
    std::string out = "{";
    out += "\"validatorType\":" + jsonString(s.validatorType) + ",\"stFile\":" + (s.stFile ? "true" : "false");
    out += ",\"imageName\":" + jsonStringUtf8(shown(s.imageName)) + ",\"imageLength\":" + std::to_string(s.imageLength);
    out += ",\"extraSectionA\":" + std::to_string(s.extraSectionA) +
           ",\"extraSectionB\":" + std::to_string(s.extraSectionB);
    out += ",\"datasetName\":" + jsonStringUtf8(shown(s.datasetName)) + ",\"datasetLength\":" + std::to_string(s.datasetLength);
    out += ",\"description\":" + jsonStringUtf8(shown(loaded.model.description));
    out += ",\"interfaces\":" + array(s.interfaceCodes, [](const std::string& code) {
               const InterfaceName name = LookUpInterface(code);
               return "{\"code\":" + jsonString(code) + ",\"shown\":" + jsonString(name.shownCode) +
                      ",\"name\":" + jsonString(name.longName) + "}";
           });
    // With no view the tree and the four lists are left out altogether rather than written empty.
    // A reader of the JSON can tell a bezel file from a dataset without notes by the missing keys.
    if (view) {
        // The inhibited state comes from two places: a channel has it in its grey flag, a face in
        // the image chosen for it.
        out += ",\"tree\":" + array(view->root.children, [&](const TreeNode& channel) {
                   return "{\"text\":" + jsonStringUtf8(channel.text) +
                          ",\"inhibited\":" + (channel.grey ? "true" : "false") +
                          ",\"faces\":" + array(channel.children, [](const TreeNode& face) {
                              return "{\"name\":" + jsonStringUtf8(face.text) + ",\"inhibited\":" +
                                     (face.image == NodeImage::FaceInhibited ? "true" : "false") + "}";
                          }) +
                          "}";
               });
        out += ",\"cctChannels\":" + array(view->cctChannels, [](const ListRow& r) { return rowObject(r, {"ch", "id", "realValue"}); });
        out += ",\"cctCountries\":" +
               array(view->cctCountries, [](const ListRow& r) { return rowObject(r, {"country", "multiplier", "dec"}); });
        out += ",\"mdb\":" + array(view->mdb, [](const ListRow& r) { return rowObject(r, {"parameter", "value"}); });
        out += ",\"id003\":" + array(view->id003, [](const ListRow& r) { return rowObject(r, {"channel", "id"}); });
    }
    // The text is passed as an argument and not as the format, since a name may contain a percent
    // sign.
    std::printf("%s}\n", out.c_str());
}

// Cells are escaped one by one before they are joined. Escaping the finished line would also put
// the separating tabs through safe().
void printRows(const char* title, const std::vector<ListRow>& rows)
{
    std::printf("[%s]\n", title);
    for (const ListRow& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            line += (i ? "\t" : "") + safe(row.cells[i]);
        std::printf("%s\n", line.c_str());
    }
}

void printText(const LoadedUpdate& loaded, const DatasetView* view)
{
    const UpdateSet& s = loaded.set;
    std::printf("Validator type: %s%s\n", s.validatorType.c_str(), s.stFile ? " (TK480ST)" : "");
    std::printf("Firmware: %s (%u bytes)\n", safe(shown(s.imageName)).c_str(), s.imageLength);
    // Without a view the text ends after the firmware line, so the interfaces are not listed here,
    // whereas printJson writes them in both cases.
    if (!view)
        return;
    std::printf("Dataset: %s (%u bytes)\n", safe(shown(s.datasetName)).c_str(), s.datasetLength);
    std::printf("[Interfaces]\n");
    for (const std::string& code : s.interfaceCodes) {
        const InterfaceName name = LookUpInterface(code);
        std::printf("%s\t%s\n", name.shownCode.c_str(), name.longName.c_str());
    }
    std::printf("[Notes]\n%s\n", safe(view->root.text).c_str());
    for (const TreeNode& channel : view->root.children) {
        std::printf("  %s\n", safe(channel.text).c_str());
        for (const TreeNode& face : channel.children)
            std::printf("    %s%s\n", safe(face.text).c_str(), face.image == NodeImage::FaceInhibited ? " (inhibited)" : "");
    }
    printRows("ccTalk channels", view->cctChannels);
    printRows("ccTalk countries", view->cctCountries);
    printRows("MDB", view->mdb);
    printRows("ID003", view->id003);
}


int runDataset(int argc, char** argv)
{
    // Help is recognised only directly after the command name. Further along, "--help" is handled
    // like any other option.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout, kUsage);
        return kExitOk;
    }
    // The count is tested first, so argv[1] is compared only when it exists, and argv[2] can be
    // read below.
    if (argc < 3 || std::strcmp(argv[1], "show") != 0)
        return usageError(kUsage, "expected: dataset show FILE");
    const std::string file = argv[2];
    bool asJson = false;
    bool merge = false;
    // Edits are collected while parsing and run later, so a mistyped option is reported before the
    // file is opened. Each is stored with the text the user typed, for use in a refusal message.
    std::vector<std::pair<std::string, Edit>> edits;
    for (int i = 3; i < argc; ++i) {
        // The third character tells the two flags apart: 'j' in "--json" and 'm' in "--merge".
        if (std::strcmp(argv[i], "--json") == 0 || std::strcmp(argv[i], "--merge") == 0) {
            (argv[i][2] == 'j' ? asJson : merge) = true;
            continue;
        }
        // The bound on i + 1 also protects the reads of argv[i + 1] below, since every edit option
        // takes a value.
        if (!isEditOption(argv[i]) || i + 1 >= argc)
            return usageError(kUsage, std::string("unknown or incomplete option ") + argv[i]);
        const std::optional<Edit> edit = makeEdit(argv[i], argv[i + 1]);
        if (!edit)
            return usageError(kUsage, std::string("bad value for ") + argv[i] + ": " + argv[i + 1]);
        edits.emplace_back(std::string(argv[i]) + " " + argv[i + 1], *edit);
        // Steps over the value just used, which would otherwise be read as an option on the next
        // turn.
        ++i;
    }
    TerminalPrompts prompts;
    // The size test comes first because size() - 4 would wrap round for a shorter name. The
    // comparison is case-sensitive, so "x.RBZ" is read as a dataset.
    const bool bezel = file.size() >= 4 && file.compare(file.size() - 4, 4, ".rbz") == 0;
    std::optional<LoadedUpdate> loaded =
        ReadUpdateFile(file, bezel ? UpdateFileKind::Bezel : UpdateFileKind::Dataset, prompts);
    if (!loaded)
        return kExitFailed;
    // Edits to a bezel file are refused only after it has loaded, so an unreadable file is
    // reported as a failure first.
    if (bezel && !edits.empty())
        return usageError(kUsage, "a bezel file has no dataset to edit");
    std::optional<DatasetView> view;
    if (!bezel) {
        // The view returned here is dropped; the one that is printed is drawn again once the edits
        // have run.
        DrawDataset(loaded->model);
        // The target is built after parsing has ended, so --merge holds for all the edits,
        // wherever it stands on the command line.
        EditTarget target{loaded->model, nullptr, merge};
        // Each edit works on the model as the ones before it left it. The first refusal ends the
        // command, and as nothing has been printed by then, no half-edited listing appears.
        for (const auto& [given, edit] : edits)
            if (const EditRefusal refusal = edit(target))
                return usageError(kUsage, given + ": " + *refusal);
        view = DrawDataset(loaded->model);
    }
    if (asJson)
        printJson(*loaded, view ? &*view : nullptr);
    else
        printText(*loaded, view ? &*view : nullptr);
    return kExitOk;
}

// Ties the word "dataset" to runDataset when the program starts; "show" is checked inside the
// function.
const Registration reg{{"dataset", "show a dataset or bezel file as the update pages do", runDataset}};

} // namespace

} // namespace cw::cli
