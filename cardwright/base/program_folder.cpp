/*
 * Resolves the Linux link /proc/self/exe; the error code turns a failure into empty text instead
 * of an exception.
 */
#include "base/program_folder.h"

#include <filesystem>
#include <system_error>

namespace cw {

std::string executableFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace cw
