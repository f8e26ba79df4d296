/*
 * Supplies the ccTalk start keys by laying settings over the built-in defaults. The lookup is
 * passed in as a function, so the same code can read the process environment or another source of
 * values. A setting that fails its form check leaves the default in place and adds a message to
 * refused, while an unset one adds none.
 */
#include "compose/cctalk_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace cw {
namespace {

bool allOf(const std::string& text, std::size_t length, int (*accept)(int))
{
    // The unsigned char matters: isdigit and isxdigit are undefined for most negative values,
    // which a plain char above 0x7F can give.
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [accept](unsigned char c) { return accept(c) != 0; });
}

// A set variable replaces the default only when it has the right form.
void readKey(const EnvironmentLookup& lookup, const char* variable, bool (*valid)(const std::string&),
             const char* form, std::string& key, std::vector<std::string>& refused)
{
    const char* value = lookup(variable);
    if (!value)
        return;
    if (valid(value)) {
        // Hexadecimal letters are stored in upper case, so "3a7c" is kept as "3A7C"; decimal
        // digits are unaffected.
        key = value;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return;
    }
    refused.push_back(std::string("The setting ") + variable + " is not " + form +
                      "; the built-in key is used instead.");
}

} // namespace

bool IsBnvKey(const std::string& text)
{
    return allOf(text, 6, [](int c) { return std::isdigit(c); });
}

bool IsDesKey(const std::string& text)
{
    return allOf(text, 16, [](int c) { return std::isxdigit(c); });
}

CcTalkKeySettings ReadCcTalkKeySettings(const EnvironmentLookup& lookup)
{
    CcTalkKeySettings settings;
    readKey(lookup, kBnvKeyVariable, IsBnvKey, "6 decimal digits", settings.keys.bnvKey, settings.refused);
    readKey(lookup, kDesKeyVariable, IsDesKey, "16 hexadecimal digits", settings.keys.desKey, settings.refused);
    return settings;
}

CcTalkKeySettings ReadCcTalkKeySettings()
{
    return ReadCcTalkKeySettings([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

} // namespace cw
