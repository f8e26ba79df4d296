#include "reports/log_csv_export.h"

#include "reports/file_bytes.h"
#include "reports/log_csv.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cw {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// O_EXCL: the temporary is always a new file of ours, never an existing file or a link planted at its name.
int createTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".csv" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

std::error_code writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

std::error_code exportLogCsv(const LogRecordSet& set, const std::filesystem::path& path)
{
    std::filesystem::path temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0)
        return lastError();
    std::error_code error = writeAll(fd, logCsvText(set));
    if (::close(fd) != 0 && !error)
        error = lastError();
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

std::string csvExportErrorText(const std::error_code& error)
{
    return fileErrorText("Error creating and saving csv file: ", error);
}

} // namespace cw
