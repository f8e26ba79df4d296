// Every finished upload and every imported raw record file goes into the record library as well: the
// station's host name and user, the time and the card kind with the file's records. The library is the
// one CARDWRIGHT_LIBRARY names (a folder or a postgresql:// connection string), else library.sqlite3 in
// the data folder; CARDWRIGHT_LIBRARY=off turns the intake off. The intake never fails the upload it
// follows: whatever goes wrong with the library comes back as a warning text, and the upload's own files
// stay as they were written. It may take as long as the database does, so callers run it where the
// upload runs (the worker thread in the window), never on the user-interface thread.
#pragma once

#include "library/library.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace cw {

// The value of CARDWRIGHT_LIBRARY that turns the intake off.
inline constexpr const char* kLibraryOff = "off";

// The library's location: CARDWRIGHT_LIBRARY when set, else dataFolder. Nothing when it is "off".
std::optional<std::string> libraryLocation(const std::filesystem::path& dataFolder);

struct LibraryIntake {
    enum class Outcome { Added, Off, Failed } outcome = Outcome::Off;
    std::size_t records = 0; // log and statistics records of the upload
    std::size_t added = 0;   // of them, the ones the library did not hold yet
    std::string reason;      // Failed: why, a password masked

    bool failed() const { return outcome == Outcome::Failed; }
};

// Where an upload came from: the file that holds it (shown in the library's history), its time, and the
// data folder that holds the library when CARDWRIGHT_LIBRARY names none.
struct IntakeSource {
    std::filesystem::path dataFolder;
    std::string sourceFile;
    std::string time; // as libraryTime gives it; empty for now
};

// Adds a finished upload's raw record file (header block, records, zero block) of the given kind.
LibraryIntake addUploadToLibrary(std::span<const std::uint8_t> rawFile, library::UploadKind kind,
                                 const IntakeSource& source);

// Adds a saved raw record file, its kind read from its header block, at the time it was last written.
LibraryIntake addFileToLibrary(const std::filesystem::path& file, const std::filesystem::path& dataFolder);

// The text a user is shown when the library could not take an upload: "The record library could not take
// the upload: <reason>".
std::string intakeWarning(const LibraryIntake& intake);

// Who and where: the station's host name and the user this program runs as.
std::string stationHostName();
std::string stationUserName();

// A time as the library stores it: UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string libraryTime(std::time_t time);
// The time a file was last written, as libraryTime gives it; now when it cannot be told.
std::string fileLibraryTime(const std::filesystem::path& file);

} // namespace cw
