// Saving the log list as a CSV file from the log results window. The user is told the system's error
// number and description when the file cannot be written, so the writer keeps both.
#pragma once

#include "reports/log_record.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace cw {

// Writes the CSV text beside path and renames it over path: a failure leaves an existing file untouched.
std::error_code exportLogCsv(const LogRecordSet& set, const std::filesystem::path& path);

// "Error creating and saving csv file: ", CR LF, "Number: <n>", CR LF, "Description <text>".
std::string csvExportErrorText(const std::error_code& error);

} // namespace cw
