/*
 * Reads a whole file into memory through one descriptor, so the type check, the size check and the
 * reads all concern the same file even if the path is replaced meanwhile. A guard object closes
 * the descriptor on every return. The outcome tells success from failure, and the byte vector is
 * left empty on each failure.
 */
#include "vlplink/portmap/checked_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlp::files {

namespace {

bool IsNullDevice(const struct stat& st)
{
    struct stat null {};
    // Device numbers are compared rather than paths, so a link to the null device or another node
    // for it counts too.
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

ReadOutcome ReadRegularFile(const char* path, std::uint64_t largest, std::vector<std::uint8_t>& bytes,
                            bool allowNullDevice)
{
    bytes.clear();
    // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal of the process.
    const Descriptor fd(::open(path ? path : "", O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return {ReadStatus::OpenFailed, errno, 0};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {ReadStatus::ReadFailed, errno, 0};
    if (!S_ISREG(st.st_mode)) {
        if (allowNullDevice && IsNullDevice(st))
            return {};
        return {ReadStatus::NotRegular, 0, 0};
    }
    const auto announced = static_cast<std::uint64_t>(st.st_size);
    if (announced > largest)
        return {ReadStatus::TooLarge, 0, announced};
    // The size is only a hint: a file that grows meanwhile (or a /proc file that reports 0) is read to its
    // end, but never past the bound.
    bytes.resize(static_cast<std::size_t>(announced));
    std::uint64_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > largest) {
                bytes.clear();
                return {ReadStatus::TooLarge, 0, done};
            }
            const std::uint64_t grown = done + std::max<std::uint64_t>(65536, done / 2);
            // The buffer may reach one byte past the bound. With a bound of 100, a file of exactly
            // 100 bytes ends with a zero read into the spare byte, while a 101st byte proves it
            // too large.
            bytes.resize(static_cast<std::size_t>(std::min(grown, largest + 1)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved before the cleanup, since later calls, the close included, may change errno.
            const int error = errno;
            bytes.clear();
            return {ReadStatus::ReadFailed, error, 0};
        }
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    if (done > largest) {
        bytes.clear();
        return {ReadStatus::TooLarge, 0, done};
    }
    bytes.resize(static_cast<std::size_t>(done));
    return {ReadStatus::Read, 0, done};
}

} // namespace vlp::files
