/*
 * Reads whole files through a checked reader and replaces files by way of a temporary in the same
 * folder. A replace writes, syncs, closes and renames in that order; an error skips the later
 * steps except the close, and the first error is the one reported. Success ends with a sweep of
 * the folder for leftovers of ended processes, failure with removal of the temporary. The read
 * functions share readChecked, and the bool versions turn its result into text for the user.
 */
#include "base/file_bytes.h"

#include "vlplink/portmap/checked_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace cw {

namespace {

// errno, or an input/output error where a failing call left none.
std::error_code lastError()
{
    // Must run straight after the failing call, since another system call could overwrite errno.
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// A new file beside path that no one else has: O_EXCL never opens an existing file or follows a link
// planted at that name, and the mode 0666 goes through the umask like any ordinary new file.
int createTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    // The process id separates processes and the atomic counter separates threads, so two threads
    // replacing one file use different temporaries.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try. Other failures, such as a missing
        // folder, return at once with errno intact for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The writer's process of a temporary name "<target>.tmp<pid>-<n>", or 0 when the name is no such name.
pid_t temporaryOwner(const std::string& name)
{
    // The last ".tmp" counts, as the target's own name may contain one. A name that starts with it
    // has no target in front and is rejected.
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0)
        return 0;
    const std::size_t dash = name.find('-', tmp + 4);
    if (dash == std::string::npos)
        return 0;
    const std::string pid = name.substr(tmp + 4, dash - tmp - 4);
    // Nine digits stay below 2^31, so the conversion cannot overflow. "log.csv.tmp812-3" passes
    // and yields 812.
    if (!allDigits(pid) || pid.size() > 9 || !allDigits(name.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(pid));
}

} // namespace

void removeStaleTemporaries(const std::filesystem::path& folder)
{
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty range and nothing is swept.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const pid_t pid = temporaryOwner(entry.path().filename().string());
        std::error_code typeError;
        // Zero must be filtered out before kill, which would take it as the caller's own process
        // group.
        if (pid <= 0 || pid == ::getpid() || !entry.is_regular_file(typeError))
            continue;
        // Signal 0 sends nothing and only tests whether the process exists. Any error other than
        // ESRCH, such as EPERM for another user's process, means the file is kept.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlink(entry.path().c_str());
    }
}

namespace {

bool writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 counts as failure, because retrying without progress could loop for ever.
        if (n <= 0)
            return false;
        // A write may accept fewer bytes than asked, so the next round continues from here.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

const std::error_category& fileReadCategory()
{
    class Category : public std::error_category {
    public:
        const char* name() const noexcept override { return "file read"; }
        std::string message(int value) const override
        {
            return value == static_cast<int>(FileReadError::notRegular) ? "not a regular file" : "file read error";
        }
    };
    // Error codes compare their categories by address, so there must be a single instance.
    static const Category category;
    return category;
}

namespace {

// A folder keeps the system's own error (EISDIR); a FIFO, device or socket has none, so it gets ours.
std::error_code readChecked(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
                            const FileKind& kind, vlp::files::ReadOutcome& read)
{
    // The outcome goes back to the caller too, as the message for an oversized file needs its
    // size.
    read = vlp::files::ReadRegularFile(path.c_str(), kind.largest, bytes);
    switch (read.status) {
    case vlp::files::ReadStatus::Read:
        return {};
    case vlp::files::ReadStatus::NotRegular: {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            return std::make_error_code(std::errc::is_a_directory);
        return {static_cast<int>(FileReadError::notRegular), fileReadCategory()};
    }
    case vlp::files::ReadStatus::TooLarge:
        return std::make_error_code(std::errc::file_too_large);
    case vlp::files::ReadStatus::OpenFailed:
    case vlp::files::ReadStatus::ReadFailed:
        break;
    }
    return {read.error != 0 ? read.error : EIO, std::generic_category()};
}

} // namespace

std::error_code readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, const FileKind& kind)
{
    vlp::files::ReadOutcome read;
    return readChecked(path, bytes, kind, read);
}

std::error_code replaceFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0)
        return lastError();
    // Cleared so that a write returning 0, which sets no errno, is reported as EIO instead of some
    // older error.
    errno = 0;
    const bool written = writeAll(fd, bytes);
    std::error_code error = written ? std::error_code() : lastError();
    // On the disk before the name moves, so a crash of the machine leaves the old file or the new one.
    if (!error && ::fsync(fd) != 0)
        error = lastError();
    // Close runs even after an error, to release the descriptor, but its own failure counts only
    // if nothing failed earlier.
    if (::close(fd) != 0 && !error)
        error = lastError();
    // The temporary lies in the target's folder, so the rename replaces the target in one step and
    // readers see the old content or the new.
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    // An error here means the rename did not happen, so the temporary still has its own name. On
    // success a bare file name has no parent path, and "." is swept.
    if (error)
        ::unlink(temporary.c_str());
    else
        removeStaleTemporaries(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return error;
}

bool readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   const FileKind& kind)
{
    vlp::files::ReadOutcome read;
    const std::error_code ec = readChecked(path, bytes, kind, read);
    // The status is tested before ec, so a folder too is described as not a regular file here, not
    // by the system's EISDIR text.
    if (read.status == vlp::files::ReadStatus::NotRegular)
        error = path.string() + " is not a regular file";
    else if (read.status == vlp::files::ReadStatus::TooLarge)
        error = path.string() + " is " + std::to_string(read.size) + " bytes, more than the " +
                std::to_string(kind.largest) + " bytes a " + kind.name + " can have";
    else if (ec)
        error = ec.message();
    // On success error keeps whatever the caller had in it.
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
