// The host interfaces a dataset file can list, as the interface page shows them. Three codes are shown
// under another name than the file holds; the shown code is the one the rest of the program uses.
#pragma once

#include <string>

namespace cw {

struct InterfaceName {
    std::string shownCode;
    std::string longName;
};

inline constexpr const char* kUnknownInterface = "Unknown interface";

// Looks the code up in upper case; a code that is not in the table is shown unchanged as an unknown one.
InterfaceName LookUpInterface(const std::string& codeInFile);

} // namespace cw
