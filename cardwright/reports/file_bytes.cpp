#include "reports/file_bytes.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace cw {

namespace {

// errno, or an input/output error where a failing call left none.
std::error_code lastError()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// A new file beside path that no one else has: O_EXCL never opens an existing file or follows a link
// planted at that name, and the mode 0666 goes through the umask like any ordinary new file.
int createTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::error_code readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return std::make_error_code(std::errc::is_a_directory);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lastError();
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return lastError();
    return {};
}

std::error_code replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0)
        return lastError();
    errno = 0;
    const bool written = writeAll(fd, bytes);
    std::error_code error = written ? std::error_code() : lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    const std::error_code ec = readFileBytes(path, bytes);
    if (ec)
        error = ec.message();
    return !ec;
}

bool replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error)
{
    const std::error_code ec = replaceFileBytes(path, bytes);
    if (ec)
        error = ec.message();
    return !ec;
}

bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    return replaceFileBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

std::string fileErrorText(const std::string& lead, const std::error_code& error)
{
    return lead + "\r\nNumber: " + std::to_string(error.value()) + "\r\nDescription " + error.message();
}

} // namespace cw
