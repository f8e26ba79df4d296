// How cardwright-cli tells what the record library made of an upload or import: a library that could not
// take it is a warning on standard error that leaves the exit status alone; records taken are one line,
// "library: N new records", also on standard error (standard output keeps the command's own result), and
// only when not quiet. A library turned off (CARDWRIGHT_LIBRARY=off) says nothing.
#pragma once

#include "app/locations.h"
#include "app/startup.h"
#include "cli/terminal_progress.h"
#include "station/library_intake.h"

#include <cstdio>
#include <string>

namespace cw::cli {

// The data folder that holds the library when CARDWRIGHT_LIBRARY names none, made when missing; error
// says why it cannot be used.
inline std::filesystem::path libraryDataFolder(std::string* error = nullptr)
{
    const DataFolder folder = prepareDataFolder(applicationDataFolder());
    if (error && !folder.error.empty())
        *error = "the data folder " + folder.path.string() + " cannot be used: " + folder.error;
    return folder.path;
}

inline void reportIntake(const LibraryIntake& intake)
{
    if (intake.failed())
        std::fprintf(stderr, "warning: the record library could not take the upload: %s\n", intake.reason.c_str());
    else if (intake.outcome == LibraryIntake::Outcome::Added && !quiet())
        std::fprintf(stderr, "library: %zu new records\n", intake.added);
}

} // namespace cw::cli
