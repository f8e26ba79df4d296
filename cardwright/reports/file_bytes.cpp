#include "reports/file_bytes.h"

#include <atomic>
#include <cerrno>
#include <csignal>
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

// Temporaries of path left by a writer that died before its rename (their process is gone) are removed;
// those of a living process, this one included, are left to their writer.
void removeStaleTemporaries(const std::filesystem::path& path)
{
    const std::string prefix = path.filename().string() + ".tmp";
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::size_t dash = name.find('-', prefix.size());
        const std::string digits = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlink(entry.path().c_str());
    }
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
    // On the disk before the name moves, so a crash of the machine leaves the old file or the new one.
    if (!error && ::fsync(fd) != 0)
        error = lastError();
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(temporary.c_str());
    else
        removeStaleTemporaries(path);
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
