/*
 * Puts one upload, given as raw bytes or as a saved file, into the record library. Both entry
 * points first ask libraryLocation whether the intake is on, then parse the records and hand them
 * to addParsed, which fills in host, user and time and makes a single addUpload call. Nothing is
 * shown to the user from here: the outcome travels back in a LibraryIntake, and intakeWarning
 * words a failed one.
 */
#include "station/library_intake.h"

#include "reports/library_rows.h"
#include "reports/raw_record_file.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>

namespace cw {
namespace {

LibraryIntake failedIntake(const std::string& reason)
{
    LibraryIntake intake;
    intake.outcome = LibraryIntake::Outcome::Failed;
    intake.reason = reason;
    return intake;
}

// The records of file as one upload; every failure of the library comes back as a reason.
LibraryIntake addParsed(const RawRecordFile& file, library::UploadKind kind, const IntakeSource& source)
{
    // A default LibraryIntake has the outcome Off, so returning {} reports an intake that is
    // turned off, not a failure.
    const std::optional<std::string> location = libraryLocation(source.dataFolder);
    if (!location)
        return {};
    try {
        LibraryUpload upload = libraryUpload(file, kind);
        upload.info.time = source.time.empty() ? libraryTime(std::time(nullptr)) : source.time;
        upload.info.host = stationHostName();
        upload.info.user = stationUserName();
        upload.info.sourceFile = source.sourceFile;
        const library::AddResult result = library::openLibrary(*location)->addUpload(upload.info, upload.rows);
        LibraryIntake intake;
        intake.outcome = LibraryIntake::Outcome::Added;
        intake.records = result.records;
        intake.added = result.added;
        return intake;
    } catch (const library::LibraryError& e) {
        return failedIntake(e.what()); // masked by the library
    } catch (const std::exception& e) {
        // Other exceptions may quote the location, and a connection string can hold a password, so
        // the text is masked before it becomes a reason.
        return failedIntake(library::maskPassword(e.what(), *location));
    }
}

} // namespace

std::optional<std::string> libraryLocation(const std::filesystem::path& dataFolder)
{
    const char* named = std::getenv("CARDWRIGHT_LIBRARY");
    if (named && std::string(named) == kLibraryOff)
        return std::nullopt;
    // A variable that is set but empty counts as unset and falls through to the data folder.
    if (named && *named)
        return std::string(named);
    return dataFolder.string();
}

LibraryIntake addUploadToLibrary(std::span<const std::uint8_t> rawFile, library::UploadKind kind,
                                 const IntakeSource& source)
{
    // Asked before parsing, so that a damaged file is no failure while the intake is off.
    if (!libraryLocation(source.dataFolder))
        return {};
    RawRecordFile file;
    std::string error;
    if (!parseRawRecordFile(rawFile, file, error))
        return failedIntake(error);
    return addParsed(file, kind, source);
}

LibraryIntake addFileToLibrary(const std::filesystem::path& path, const std::filesystem::path& dataFolder)
{
    if (!libraryLocation(dataFolder))
        return {};
    RawRecordFile file;
    std::string error;
    if (!loadRawRecordFile(path, file, error))
        return failedIntake(path.string() + ": " + error);
    return addParsed(file, rawFileKind(file), {dataFolder, path.string(), fileLibraryTime(path)});
}

std::string intakeWarning(const LibraryIntake& intake)
{
    return "The record library could not take the upload: " + intake.reason;
}

std::string stationHostName()
{
    // gethostname may leave a truncated name without a terminator; the last byte, kept out of its
    // reach, stays zero.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string stationUserName()
{
    if (const passwd* user = getpwuid(geteuid()))
        return user->pw_name;
    const char* name = std::getenv("USER");
    return name ? name : "";
}

std::string libraryTime(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string fileLibraryTime(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return libraryTime(std::time(nullptr));
    // The file clock may count from another epoch than the system clock, so the file's age is
    // carried over: written 90 seconds before now on one clock becomes now minus 90 seconds on the
    // other.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    return libraryTime(std::chrono::system_clock::to_time_t(system));
}

} // namespace cw
