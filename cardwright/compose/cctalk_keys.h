// The start values of the ccTalk keys: the 6-digit BNV key of the validator and its payout devices and the
// 16-digit DES key. The program carries defaults; a site whose validators hold other keys sets them in the
// environment (CARDWRIGHT_BNV_KEY, CARDWRIGHT_DES_KEY), read once when the main window opens. A setting
// that is not of the right form is not used, and the user is told which one (never its value).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cw {

inline constexpr const char* kBnvKeyVariable = "CARDWRIGHT_BNV_KEY";
inline constexpr const char* kDesKeyVariable = "CARDWRIGHT_DES_KEY";
inline constexpr const char* kDefaultBnvKey = "480731";
inline constexpr const char* kDefaultDesKey = "3A7C19E05B2D846F";

struct CcTalkKeys {
    std::string bnvKey = kDefaultBnvKey;
    std::string desKey = kDefaultDesKey;
};

struct CcTalkKeySettings {
    CcTalkKeys keys;
    std::vector<std::string> refused; // one message per setting that was not used
};

// lookup gives a variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

CcTalkKeySettings ReadCcTalkKeySettings(const EnvironmentLookup& lookup);
CcTalkKeySettings ReadCcTalkKeySettings(); // from the process environment

bool IsBnvKey(const std::string& text);  // exactly 6 decimal digits
bool IsDesKey(const std::string& text);  // exactly 16 hexadecimal digits

} // namespace cw
