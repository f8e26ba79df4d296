#include "station/kept_uploads.h"

#include "base/file_bytes.h"

#include <system_error>

namespace cw {
namespace {

constexpr int kMostNamesTried = 1000;

std::filesystem::path candidate(const std::filesystem::path& folder, const std::string& stem, int n)
{
    return folder / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".nrc");
}

// Gives the finished file its name unless that name is taken. A hard link fails on an existing name
// with nothing replaced, even against another writer; a file system without links falls back to a test
// and a rename.
bool claimName(const std::filesystem::path& written, const std::filesystem::path& name, std::error_code& error)
{
    std::filesystem::create_hard_link(written, name, error);
    if (!error)
        return true;
    const bool taken = error == std::errc::file_exists || std::filesystem::exists(name);
    error.clear();
    if (taken)
        return false;
    std::filesystem::rename(written, name, error);
    return !error;
}

} // namespace

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string keptUploadStem(std::optional<std::uint32_t> serial, const std::string& kind, const std::tm& when)
{
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%S", &when) == 0)
        stamp[0] = '\0';
    return (serial ? std::to_string(*serial) : std::string("unknown")) + "-" + kind + "-" + stamp;
}

std::optional<std::filesystem::path> keepUploadFile(const std::filesystem::path& folder, const std::string& stem,
                                                    std::span<const std::uint8_t> bytes, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = code.message();
        return std::nullopt;
    }
    // Written whole under a name of its own first, so no half-written file ever carries a kept name.
    const std::filesystem::path written = folder / ("." + stem + ".writing");
    if (!replaceFileBytes(written, bytes, error))
        return std::nullopt;
    std::optional<std::filesystem::path> kept;
    for (int n = 1; n <= kMostNamesTried && !kept && !code; ++n)
        if (const std::filesystem::path name = candidate(folder, stem, n); claimName(written, name, code))
            kept = name;
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    if (!kept)
        error = code ? code.message() : "every name for " + stem + " is taken";
    return kept;
}

} // namespace cw
