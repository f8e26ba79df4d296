/*
 * Turns command-line edit options into functions that are applied later to a dataset model.
 * makeEdit checks the form of the value at once and captures it; whether the edit fits the dataset
 * is decided only when the returned Edit runs on an EditTarget. An Edit answers with a refusal
 * text, or with nothing when it was carried out. So an empty result from makeEdit means a
 * malformed option, while an empty result from an Edit means success.
 */
#include "cli/dataset_edits.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace cw::cli {
namespace {

// The whole text must be a number: "12x", " 5", "+5", an empty text and a value too large for int
// all give nothing. "-3" is accepted, so callers check the range.
std::optional<int> number(const std::string& text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// "A:B" into its number and the text after the colon.
std::optional<std::pair<int, std::string>> pair(const std::string& text)
{
    // Splits at the first colon, so "3:4:5" gives 3 and "4:5".
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<int> first = number(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    return std::make_pair(*first, text.substr(colon + 1));
}

// The page offers only channel nodes, that is channels with faces.
EditRefusal channelWithFaces(const DatasetModel& model, int channel)
{
    // The range is tested first because channel is then used as an index into channelPresent.
    if (channel < 1 || channel > kChannels || !model.channelPresent[channel])
        return "Channel " + std::to_string(channel) + " has no faces";
    return std::nullopt;
}

EditRefusal countryRow(const DatasetModel& model, int row)
{
    // The file's own count is capped at kCctCountries, so a larger count cannot let a row past the
    // table through.
    const int rows = std::min<int>(model.cctCountryCount, kCctCountries);
    if (row >= 1 && row <= rows)
        return std::nullopt;
    return "Row " + std::to_string(row) + " does not exist (the file has " + std::to_string(rows) + " country row" +
           (rows == 1 ? ")" : "s)");
}

EditRefusal moveChannel(EditTarget& target, int from, int to)
{
    if (const EditRefusal refusal = channelWithFaces(target.model, from))
        return refusal;
    if (from == to)
        return "Channel " + std::to_string(from) + " cannot be moved onto itself";
    // A question from MoveChannelQuestion stands for the page's prompt; here --merge is the
    // answer, and without it the move is refused with nothing changed.
    if (const std::optional<std::string> question = MoveChannelQuestion(target.model, from, to); question && !target.merge)
        return "Channel " + std::to_string(to) + " already pays " + target.model.channelValueText[to] +
               ": --merge moves the " + target.model.channelValueText[from] + " faces onto it";
    // The payout device moves first, while the model still describes the channels as they were
    // before the move.
    if (target.payouts)
        MovePayoutDevice(*target.payouts, target.model, from, to);
    MoveChannel(target.model, from, to);
    return std::nullopt;
}

} // namespace

// The --mdb options take the value whole, so they are handled before it is split at a colon.
std::optional<Edit> makeEdit(const std::string& option, const std::string& value)
{
    if (option == "--mdb-country")
        return Edit([value](EditTarget& t) { return CommitMdbCell(t.model, 1, value); });
    if (option == "--mdb-scaling")
        return Edit([value](EditTarget& t) { return CommitMdbCell(t.model, 2, value); });
    if (option == "--mdb-decimals")
        return Edit([value](EditTarget& t) { return CommitMdbCell(t.model, 3, value); });
    const std::optional<std::pair<int, std::string>> p = pair(value);
    if (!p)
        return std::nullopt;
    // Plain copies: clang 14 cannot capture structured bindings in a lambda.
    const int first = p->first;
    const std::string second = p->second;
    if (option == "--pulses")
        return Edit([first, second](EditTarget& t) -> EditRefusal {
            if (const EditRefusal refusal = channelWithFaces(t.model, first))
                return refusal;
            return SetChannelPulses(t.model, first, second);
        });
    if (option == "--cct-multiplier" || option == "--cct-decimals") {
        const int column = option == "--cct-multiplier" ? 2 : 3;
        return Edit([first, second, column](EditTarget& t) -> EditRefusal {
            if (const EditRefusal refusal = countryRow(t.model, first))
                return refusal;
            return CommitCctCountryCell(t.model, first, column, second);
        });
    }
    if (option == "--move-channel") {
        const std::optional<int> to = number(second);
        // Both channels are range-checked here, so moveChannel can index the model's tables with
        // the target channel, which it does not check itself.
        if (!to || first < 1 || first > kChannels || *to < 1 || *to > kChannels)
            return std::nullopt;
        return Edit([first, to = *to](EditTarget& t) { return moveChannel(t, first, to); });
    }
    return std::nullopt;
}

bool isEditOption(const char* arg)
{
    for (const char* name : {"--move-channel", "--pulses", "--cct-multiplier", "--cct-decimals", "--mdb-country",
                             "--mdb-scaling", "--mdb-decimals"})
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

} // namespace cw::cli
