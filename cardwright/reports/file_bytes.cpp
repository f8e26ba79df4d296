#include "reports/file_bytes.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace cw {

namespace {

std::string reasonOf(int err)
{
    return err != 0 ? std::strerror(err) : "input/output error";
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

bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "is a directory";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = reasonOf(errno);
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
    std::filesystem::path temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) {
        error = reasonOf(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        error = reasonOf(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = reasonOf(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool replaceFileText(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    return replaceFileBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

} // namespace cw
