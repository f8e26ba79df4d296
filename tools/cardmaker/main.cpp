// cardmaker: writes a card memory file (the card's bytes from card offset 0) as validators or the
// KP7 logger would leave it, for kp7sim to serve from a slot, or a dataset or bezel file to compose
// update cards from.
#include "card_maker.h"
#include "cardwright_version.h"
#include "update_file.h"
#include "update_codes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <filesystem>

namespace {

// Goes to stdout for --help and to stderr after a usage error. The defaults and ranges quoted here
// are plain text, so they must be changed together with the option structs and the Take calls;
// "default 8190", for one, mirrors LogCardOptions::capacity.
const char* const kUsage =
    "usage: cardmaker <kind> --out FILE [options]\n"
    "       cardmaker --version\n"
    "\n"
    "kinds:\n"
    "  log      audit-log card filled by several validators\n"
    "  stats    statistics collection card, one record per validator\n"
    "  packet   packet-log card recorded by the KP7 logger\n"
    "  dataset  TK480 dataset file (.bv1): firmware, interfaces, interface block and note dataset\n"
    "  bezel    self-aligning bezel file (.rbz)\n"
    "  update-codes  synthetic update-code files (ucd_*.e23), all of them, into the folder --out\n"
    "                (--length L for every file, --seed S); marked as synthetic, not for validators\n"
    "\n"
    "options:\n"
    "  --out FILE         file to write (replaced)\n"
    "  --seed S           varies the contents; the same seed gives the same file (default 1)\n"
    "  --records N        log: events written since formatting (more than the capacity wraps the card);\n"
    "                     stats: statistics records; packet: 1024-byte records of traffic\n"
    "                     (default 100 for log, 4 otherwise)\n"
    "  --start F          log: both indices stood at F before the events were written (default 0)\n"
    "  --capacity C       log: records the card holds (default 8190, as formatted)\n"
    "  --validators V     log: how many validators take turns writing, 1..8 (default 3)\n"
    "  --protocol P       packet: vlp, cctalk or mdb (default vlp)\n"
    "  --creation-time T  log, stats, packet: card header creation time in seconds\n"
    "                     (default 16 December 2025)\n"
    "\n"
    "dataset and bezel options:\n"
    "  --st               a file for the TK480ST (header byte 5 \"*\")\n"
    "  --firmware F       length of the firmware (bezel: of the preamble) in bytes (default 32768; 512)\n"
    "dataset options:\n"
    "  --model CODE       model code opening the image name (default TK0480; another makes a wrong file)\n"
    "  --dataset-name N   8-character dataset name (default EUR24001)\n"
    "  --interfaces LIST  interface codes, 3 characters each (default VLP,PAR,PL1,CCT,MDB,ID3; \"\" none)\n"
    "  --extra-a          flags the 24576-byte extra section; --extra-b the 131072-byte one\n"
    "  --exact-multiple   lengthens the tail so the file length is a multiple of 128\n"
    "  --truncate N       keeps only the first N bytes of the file\n"
    "  --format N         dataset format number (default 6)\n"
    "  --no-ds            \"SD\" where the dataset's \"DS\" mark belongs\n"
    "  --currency CCC     currency code (default EUR)\n"
    "  --multiplier M     value multiplier, 24 bits (default 1)\n"
    "  --values LIST      channel values from channel 1, each 0..255 (default 5,10,20,50,100,200)\n"
    "  --faces LIST       faces as name:channel:pulses[:inhibit], comma-separated (\"\" none; default\n"
    "                     front and back of each note on channels 1..6, pulses 1,2,4,10,20,40)\n"
    "  --description T    dataset description\n"
    "  --stride N         face record stride, 19..255 (default 24)\n"
    "  --tail N           length of the tail section (default 1500)\n"
    "bezel options:\n"
    "  --type CODE        10-character type code (default TK480BEZEL)\n"
    "  --suffix XXXX      4 characters after the type code (default V103)\n"
    "  --length L         length of the bezel data (default 16384)\n"
    "\n"
    "examples:\n"
    "  cardmaker log --out full.card --records 8190\n"
    "  cardmaker log --out wrapped.card --records 16378      (wrapped, firstIndex 8188)\n"
    "  cardmaker log --out part.card --start 10 --records 3  (records 11 to 13)\n"
    "  cardmaker packet --protocol cctalk --records 8 --out cct.card\n"
    "  cardmaker dataset --out st.bv1 --st --interfaces VLP,CCT --exact-multiple\n"
    "  cardmaker dataset --out gbp.bv1 --currency GBP --values 5,10,20 --faces \"5 GBP:1:1,10 GBP:2:2:1\"\n"
    "  cardmaker bezel --out bezel.rbz --length 8192\n";

using Options = std::map<std::string, std::string>;

// Switches stand alone; every other option takes the word after it as its value.
const std::set<std::string> kSwitches = {"st", "no-ds", "extra-a", "extra-b", "exact-multiple"};

// Reads from argv[2], as argv[1] is the kind. Names are not checked here; MakeCard and
// MakeUpdateCodes report the ones nobody took. The word after a value option is taken even if it
// starts with "--", so "--records --seed" stores "--seed" as the record count, which ParseNumber
// later refuses. A repeated option keeps its last value.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0)
            return std::nullopt;
        const std::string name = argv[i] + 2;
        if (kSwitches.count(name) != 0)
            options[name] = "";
        else if (i + 1 < argc)
            options[name] = argv[++i];
        else
            return std::nullopt;
    }
    return options;
}

// Base 0 lets strtoll take hexadecimal and octal too: "0x10" is 16 and "010" is 8. Text too large
// for long long comes back as the type's limit, which the range test rejects as long as max is
// below it. T must be able to hold min..max, because the cast is not checked; out is left alone on
// failure.
template <typename T>
bool ParseNumber(const std::string& text, long long min, long long max, T& out)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    // Empty text needs its own test: strtoll returns 0 for it and leaves end on the terminator,
    // which looks like a valid zero.
    if (text.empty() || *end != '\0' || value < min || value > max)
        return false;
    out = static_cast<T>(value);
    return true;
}

// Moves an option's text out of options; nullopt when it is not given.
std::optional<std::string> Take(Options& options, const char* name)
{
    const auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    std::string text = it->second;
    // Erasing is what makes unknown options detectable: whatever is still in the map after a maker
    // has run was not an option of that kind.
    options.erase(it);
    return text;
}

// Moves a whole-number option out of options into out; false when it is malformed or out of range.
template <typename T>
bool TakeNumber(Options& options, const char* name, long long min, long long max, T& out)
{
    const std::optional<std::string> text = Take(options, name);
    // An option not given counts as success and leaves out at the default its struct set.
    return !text || ParseNumber(*text, min, max, out);
}

// Returns true in every case so that it can stand in the same && chains as the Take functions that
// can fail.
bool TakeSwitch(Options& options, const char* name, bool& out)
{
    // Take comes first so the switch is erased even when out is already true. A switch can turn
    // out on but never off.
    out = Take(options, name).has_value() || out;
    return true;
}

// A text option of at most maxLength characters.
bool TakeText(Options& options, const char* name, std::size_t maxLength, std::string& out)
{
    const std::optional<std::string> text = Take(options, name);
    if (text && text->size() > maxLength)
        return false;
    out = text.value_or(out);
    return true;
}

// Empty text gives no parts, which is how "" comes to mean an empty list. Otherwise there is one
// part more than there are separators, and empty parts are kept: "a,,b" gives "a", "" and "b", and
// "a," gives "a" and "".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); !text.empty(); at = text.find(separator, from)) {
        // At the last part at is npos, and substr clips the oversized count to the end of the
        // text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    return parts;
}

// Absence means Vlp; nullopt is kept for a name that is not known, so the caller can treat it as a
// bad value. Names match in lower case only.
std::optional<cardmaker::Protocol> TakeProtocol(Options& options)
{
    const auto it = options.find("protocol");
    if (it == options.end())
        return cardmaker::Protocol::Vlp;
    const std::string name = it->second;
    options.erase(it);
    if (name == "vlp")
        return cardmaker::Protocol::Vlp;
    if (name == "cctalk")
        return cardmaker::Protocol::CcTalk;
    if (name == "mdb")
        return cardmaker::Protocol::Mdb;
    return std::nullopt;
}

// The result is the exit status for usage errors, 2, so callers can return it directly; failed
// writes use 1 and do not print the usage.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "cardmaker: %s\n%s", text.c_str(), kUsage);
    return 2;
}

// 1048576 events, far above the largest capacity, because a log card may wrap many times. At up to
// 900 per event the time index still fits in 32 bits.
constexpr long long kMaxRecords = 1 << 20;
// The whole range of uint32_t, so any 32-bit seed is accepted.
constexpr long long kMaxSeed = 0xFFFFFFFF;
// The largest int32_t, the type of creationTime.
constexpr long long kMaxTime = 0x7FFFFFFF;

using Card = std::optional<cardmaker::Bytes>;

// The && chain stops at the first bad value and leaves later options in the map. That does no
// harm, because MakeCard reports a missing card before it looks at leftovers.
Card MakeLog(Options& options)
{
    cardmaker::LogCardOptions o;
    const bool ok = TakeNumber(options, "records", 0, kMaxRecords, o.records) &&
                    TakeNumber(options, "capacity", 1, 65535, o.capacity) &&
                    TakeNumber(options, "start", 0, 65535, o.start) &&
                    TakeNumber(options, "validators", 1, 8, o.validators) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    // Each range was checked alone, but start and capacity also depend on each other. A start
    // equal to the capacity is allowed: the first event then wraps to record 1.
    if (!ok || o.start > o.capacity)
        return std::nullopt;
    return cardmaker::MakeLogCard(o);
}

Card MakeStats(Options& options)
{
    cardmaker::StatsCardOptions o;
    // Capped at the formatted capacity, unlike the log kind, whose record count may exceed the
    // capacity and wrap.
    const bool ok = TakeNumber(options, "records", 0, cardmaker::kFormattedCapacity, o.records) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    return ok ? Card(cardmaker::MakeStatsCard(o)) : std::nullopt;
}

Card MakePacket(Options& options)
{
    cardmaker::PacketCardOptions o;
    const std::optional<cardmaker::Protocol> protocol = TakeProtocol(options);
    // The protocol is tested first, so a bad name skips the rest and the dereference below is
    // reached only with a value present.
    const bool ok = protocol && TakeNumber(options, "records", 0, cardmaker::kFormattedCapacity, o.records) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    if (!ok)
        return std::nullopt;
    o.protocol = *protocol;
    return cardmaker::MakePacketLogCard(o);
}

// name:channel:pulses[:inhibit],...
bool TakeFaces(Options& options, std::vector<cardmaker::Face>& out)
{
    const std::optional<std::string> text = Take(options, "faces");
    if (!text)
        return true;
    // A given list replaces the default faces instead of adding to them, so "" leaves none.
    out.clear();
    for (const std::string& item : Split(*text, ',')) {
        const std::vector<std::string> f = Split(item, ':');
        cardmaker::Face face;
        // The size tests run first, so f[0] to f[2] exist when they are read. "10 GBP:2:2:1" gives
        // channel 2, pulses 2 and inhibit 1; without the fourth field inhibit keeps its default. A
        // trailing comma makes an empty item with no fields, which is refused. A name cannot
        // contain a comma or a colon, since both are separators.
        if (f.size() < 3 || f.size() > 4 || f[0].size() > 255 || !ParseNumber(f[1], 0, 255, face.channel) ||
            !ParseNumber(f[2], 0, 65535, face.pulses) || (f.size() == 4 && !ParseNumber(f[3], 0, 1, face.inhibit)))
            return false;
        face.name = f[0];
        out.push_back(face);
    }
    return out.size() <= 255;
}

// Clears all 16 channels before filling from the first, so "5,10,20" sets channels 1 to 3 and
// leaves 4 to 16 at 0. A failure can leave out partly filled; MakeDataset then drops the whole
// option set.
bool TakeValues(Options& options, std::array<uint8_t, 16>& out)
{
    const std::optional<std::string> text = Take(options, "values");
    if (!text)
        return true;
    const std::vector<std::string> values = Split(*text, ',');
    out.fill(0);
    for (std::size_t k = 0; k < values.size(); ++k)
        if (k >= out.size() || !ParseNumber(values[k], 0, 255, out[k]))
            return false;
    return true;
}

// An empty list passes both tests, so "" means no interfaces. A trailing comma fails, because it
// adds a code of length 0.
bool TakeInterfaces(Options& options, std::vector<std::string>& out)
{
    const std::optional<std::string> text = Take(options, "interfaces");
    if (!text)
        return true;
    out = Split(*text, ',');
    return out.size() <= cardmaker::kMaxInterfaces &&
           std::all_of(out.begin(), out.end(), [](const std::string& code) { return code.size() == 3; });
}

// 16777216 bytes, the upper limit for each length option; it bounds the single sections, not their
// sum.
constexpr long long kMaxFileLength = 1 << 24;

// Here d refers to the dataset inside o, so options stored through either name reach
// MakeDatasetFile together. The chain mixes file-level and dataset-level options; a new option
// needs a Take call here, or MakeCard will report it as unknown.
Card MakeDataset(Options& options)
{
    cardmaker::DatasetFileOptions o;
    cardmaker::DatasetOptions& d = o.dataset;
    bool noDs = false;
    const bool ok =
        TakeSwitch(options, "st", o.st) && TakeText(options, "model", 6, o.modelCode) &&
        TakeText(options, "dataset-name", 8, o.datasetName) &&
        TakeNumber(options, "firmware", 0, kMaxFileLength, o.firmwareLength) && TakeInterfaces(options, o.interfaces) &&
        TakeSwitch(options, "extra-a", o.extraSectionA) && TakeSwitch(options, "extra-b", o.extraSectionB) &&
        TakeSwitch(options, "exact-multiple", o.exactMultiple) &&
        TakeNumber(options, "truncate", 1, kMaxFileLength, o.truncateAt) &&
        TakeNumber(options, "seed", 0, kMaxSeed, o.seed) && TakeNumber(options, "format", 0, 255, d.format) &&
        TakeSwitch(options, "no-ds", noDs) && TakeText(options, "currency", 3, d.currency) &&
        TakeNumber(options, "multiplier", 0, 0xFFFFFF, d.valueMultiplier) && TakeValues(options, d.channelValues) &&
        TakeFaces(options, d.faces) && TakeText(options, "description", 255, d.description) &&
        TakeNumber(options, "stride", cardmaker::kMinFaceStride, 255, d.faceStride) &&
        TakeNumber(options, "tail", 0, kMaxFileLength, d.tailSection);
    // The option is negative while the field is positive, and TakeSwitch can only set a flag, so
    // the switch is gathered in noDs and inverted.
    d.dsMark = !noDs;
    return ok ? Card(cardmaker::MakeDatasetFile(o)) : std::nullopt;
}

// Shares the option names --firmware and --st with the dataset kind, but here --firmware sets
// preambleLength, the bytes before the bezel data.
Card MakeBezel(Options& options)
{
    cardmaker::BezelFileOptions o;
    const bool ok = TakeSwitch(options, "st", o.st) && TakeText(options, "type", 10, o.typeCode) &&
                    TakeText(options, "suffix", 4, o.suffix) &&
                    TakeNumber(options, "firmware", 0, kMaxFileLength, o.preambleLength) &&
                    TakeNumber(options, "length", 0, kMaxFileLength, o.dataLength) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed);
    return ok ? Card(cardmaker::MakeBezelFile(o)) : std::nullopt;
}

// Looks up the maker for kind, runs it and turns its outcome into a card or a message. The caller
// must pass an empty error, since the final test decides by that string alone.
Card MakeCard(const std::string& kind, Options& options, std::string& error)
{
    const std::map<std::string, Card (*)(Options&)> makers = {
        {"log", MakeLog}, {"stats", MakeStats}, {"packet", MakePacket}, {"dataset", MakeDataset}, {"bezel", MakeBezel}};
    const auto maker = makers.find(kind);
    if (maker == makers.end()) {
        error = "unknown kind '" + kind + "'";
        return std::nullopt;
    }
    // The maker must run before the leftover check, because it removes the options it knows. A
    // card built despite an unknown option is therefore thrown away.
    Card card = maker->second(options);
    if (!card)
        error = "bad option value";
    else if (!options.empty())
        error = "unknown option --" + options.begin()->first;
    return error.empty() ? card : std::nullopt;
}

// Has its own path because it writes one file per name into a folder, where the other kinds give a
// single image. A length that is not given is passed on as 0, a value the option itself cannot
// have.
int MakeUpdateCodes(const std::string& folder, Options& options)
{
    std::size_t length = 0;
    unsigned seed = 1;
    if (!TakeNumber(options, "length", 1, kMaxFileLength, length) || !TakeNumber(options, "seed", 0, kMaxSeed, seed))
        return Fail("bad option value");
    if (!options.empty())
        return Fail("unknown option --" + options.begin()->first);
    std::error_code ec;
    // An existing folder is not an error. The result in ec is not examined; if the folder could
    // not be made, the first write below fails and reports it.
    std::filesystem::create_directories(folder, ec);
    for (const std::string& name : cardmaker::UpdateCodeNames()) {
        std::string error;
        if (!cardmaker::WriteCardFile(std::filesystem::path(folder) / name, cardmaker::MakeUpdateCode(name, length, seed),
                                      error)) {
            std::fprintf(stderr, "cardmaker: %s\n", error.c_str());
            // Stops at the first file that fails; those already written stay in the folder.
            return 1;
        }
    }
    return 0;
}

} // namespace

// Exit status is 0 on success, 1 when a file cannot be written and 2 for a usage error. Help and
// version are recognised only as the first argument and are handled before option parsing, so they
// need no --out.
int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cardmaker %s\n", CARDWRIGHT_VERSION_TEXT);
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2)
        return Fail("no card kind given");
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        return Fail("options are --name value, or a switch alone");
    const auto out = options->find("out");
    if (out == options->end())
        return Fail("--out FILE is required");
    const std::string path = out->second;
    // Removed here because no maker takes "out"; left in the map it would be reported as an
    // unknown option.
    options->erase(out);
    std::string error;
    // Tested before MakeCard, whose table does not list this kind and would call it unknown.
    if (std::strcmp(argv[1], "update-codes") == 0)
        return MakeUpdateCodes(path, *options);
    // The whole image is built in memory before the output is opened, so a bad option leaves an
    // existing file at path untouched.
    const std::optional<cardmaker::Bytes> card = MakeCard(argv[1], *options, error);
    if (!card)
        return Fail(error);
    if (!cardmaker::WriteCardFile(path, *card, error)) {
        std::fprintf(stderr, "cardmaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
