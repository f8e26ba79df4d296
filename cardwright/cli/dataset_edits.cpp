#include "cli/dataset_edits.h"

#include <charconv>
#include <cstring>

namespace cw::cli {
namespace {


std::optional<int> number(const std::string& text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// "A:B" into its two numbers.
std::optional<std::pair<int, std::string>> pair(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<int> first = number(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    return std::make_pair(*first, text.substr(colon + 1));
}

} // namespace

std::optional<Edit> makeEdit(const std::string& option, const std::string& value)
{
    if (option == "--mdb-country")
        return Edit([value](DatasetModel& m) { return CommitMdbCell(m, 1, value); });
    if (option == "--mdb-scaling")
        return Edit([value](DatasetModel& m) { return CommitMdbCell(m, 2, value); });
    if (option == "--mdb-decimals")
        return Edit([value](DatasetModel& m) { return CommitMdbCell(m, 3, value); });
    const std::optional<std::pair<int, std::string>> p = pair(value);
    if (!p)
        return std::nullopt;
    // Plain copies: clang 14 cannot capture structured bindings in a lambda.
    const int first = p->first;
    const std::string second = p->second;
    if (option == "--pulses")
        return Edit([first, second](DatasetModel& m) { return SetChannelPulses(m, first, second); });
    if (option == "--cct-multiplier")
        return Edit([first, second](DatasetModel& m) { return CommitCctCountryCell(m, first, 2, second); });
    if (option == "--cct-decimals")
        return Edit([first, second](DatasetModel& m) { return CommitCctCountryCell(m, first, 3, second); });
    if (option == "--move-channel") {
        const std::optional<int> to = number(second);
        if (!to || first < 1 || first > kChannels || *to < 1 || *to > kChannels)
            return std::nullopt;
        return Edit([first, to = *to](DatasetModel& m) -> EditRefusal {
            MoveChannel(m, first, to);
            return std::nullopt;
        });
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
