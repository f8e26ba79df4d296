#include "reports/file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace cw {

namespace {

std::string reasonOf(int err)
{
    return err != 0 ? std::strerror(err) : "input/output error";
}

} // namespace

bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = reasonOf(errno);
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a directory";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = reasonOf(errno);
        return false;
    }
    return true;
}

bool replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    errno = 0;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out)
            out.close();
        if (!out) {
            error = reasonOf(errno);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    return replaceFileBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

} // namespace cw
