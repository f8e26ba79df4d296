// Folders the test runner names: the source tree and the folder where every binary lands.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace cw::test {

inline std::filesystem::path sourceDir()
{
    const char* dir = std::getenv("CW_SOURCE_DIR");
    return dir ? dir : ".";
}

inline std::filesystem::path binDir()
{
    const char* dir = std::getenv("CW_BIN_DIR");
    return dir ? dir : ".";
}

} // namespace cw::test
