// The folder of the running executable, which the program's delivered files and libraries are found from.
#pragma once

#include <string>

namespace cw {

// Empty when the system cannot tell.
std::string executableFolder();

} // namespace cw
