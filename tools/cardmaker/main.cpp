// cardmaker: writes a card memory file (the card's bytes from card offset 0) as validators or the
// KP7 logger would leave it, for kp7sim to serve from a slot.
#include "card_maker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

const char* const kUsage =
    "usage: cardmaker <kind> --out FILE [options]\n"
    "\n"
    "kinds:\n"
    "  log      audit-log card filled by several validators\n"
    "  stats    statistics collection card, one record per validator\n"
    "  packet   packet-log card recorded by the KP7 logger\n"
    "\n"
    "options:\n"
    "  --out FILE         card file to write (replaced)\n"
    "  --records N        log: events written since formatting (more than the capacity wraps the card);\n"
    "                     stats: statistics records; packet: 1024-byte records of traffic\n"
    "                     (default 100 for log, 4 otherwise)\n"
    "  --start F          log: both indices stood at F before the events were written (default 0)\n"
    "  --capacity C       log: records the card holds (default 8190, as formatted)\n"
    "  --validators V     log: how many validators take turns writing, 1..8 (default 3)\n"
    "  --protocol P       packet: vlp, cctalk or mdb (default vlp)\n"
    "  --seed S           varies the contents; the same seed gives the same card (default 1)\n"
    "  --creation-time T  card header creation time in seconds (default 16 December 2025)\n"
    "\n"
    "examples:\n"
    "  cardmaker log --out full.card --records 8190\n"
    "  cardmaker log --out wrapped.card --records 16378      (wrapped, firstIndex 8188)\n"
    "  cardmaker log --out part.card --start 10 --records 3  (records 11 to 13)\n"
    "  cardmaker packet --protocol cctalk --records 8 --out cct.card\n";

using Options = std::map<std::string, std::string>;

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 2; i < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc)
            return std::nullopt;
        options[argv[i] + 2] = argv[i + 1];
    }
    return options;
}

// Moves a whole-number option out of options into out; false when it is malformed or out of range.
template <typename T>
bool TakeNumber(Options& options, const char* name, long long min, long long max, T& out)
{
    const auto it = options.find(name);
    if (it == options.end())
        return true;
    const std::string text = it->second;
    options.erase(it);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value < min || value > max)
        return false;
    out = static_cast<T>(value);
    return true;
}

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

int Fail(const std::string& text)
{
    std::fprintf(stderr, "cardmaker: %s\n%s", text.c_str(), kUsage);
    return 2;
}

constexpr long long kMaxRecords = 1 << 20;
constexpr long long kMaxSeed = 0xFFFFFFFF;
constexpr long long kMaxTime = 0x7FFFFFFF;

using Card = std::optional<cardmaker::Bytes>;

Card MakeLog(Options& options)
{
    cardmaker::LogCardOptions o;
    const bool ok = TakeNumber(options, "records", 0, kMaxRecords, o.records) &&
                    TakeNumber(options, "capacity", 1, 65535, o.capacity) &&
                    TakeNumber(options, "start", 0, 65535, o.start) &&
                    TakeNumber(options, "validators", 1, 8, o.validators) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    if (!ok || o.start > o.capacity)
        return std::nullopt;
    return cardmaker::MakeLogCard(o);
}

Card MakeStats(Options& options)
{
    cardmaker::StatsCardOptions o;
    const bool ok = TakeNumber(options, "records", 0, cardmaker::kFormattedCapacity, o.records) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    return ok ? Card(cardmaker::MakeStatsCard(o)) : std::nullopt;
}

Card MakePacket(Options& options)
{
    cardmaker::PacketCardOptions o;
    const std::optional<cardmaker::Protocol> protocol = TakeProtocol(options);
    const bool ok = protocol && TakeNumber(options, "records", 0, cardmaker::kFormattedCapacity, o.records) &&
                    TakeNumber(options, "seed", 0, kMaxSeed, o.seed) &&
                    TakeNumber(options, "creation-time", 0, kMaxTime, o.creationTime);
    if (!ok)
        return std::nullopt;
    o.protocol = *protocol;
    return cardmaker::MakePacketLogCard(o);
}

Card MakeCard(const std::string& kind, Options& options, std::string& error)
{
    const std::map<std::string, Card (*)(Options&)> makers = {
        {"log", MakeLog}, {"stats", MakeStats}, {"packet", MakePacket}};
    const auto maker = makers.find(kind);
    if (maker == makers.end()) {
        error = "unknown kind '" + kind + "'";
        return std::nullopt;
    }
    Card card = maker->second(options);
    if (!card)
        error = "bad option value";
    else if (!options.empty())
        error = "unknown option --" + options.begin()->first;
    return error.empty() ? card : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2)
        return Fail("no card kind given");
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        return Fail("options come in pairs: --name value");
    const auto out = options->find("out");
    if (out == options->end())
        return Fail("--out FILE is required");
    const std::string path = out->second;
    options->erase(out);
    std::string error;
    const std::optional<cardmaker::Bytes> card = MakeCard(argv[1], *options, error);
    if (!card)
        return Fail(error);
    if (!cardmaker::WriteCardFile(path, *card, error)) {
        std::fprintf(stderr, "cardmaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
