/*
 * Writes the CSV text of a record set to a file through replaceFileBytes and words the error code
 * for the user.
 */
#include "reports/log_csv_export.h"

#include "base/file_bytes.h"
#include "reports/log_csv.h"

namespace cw {

std::error_code exportLogCsv(const LogRecordSet& set, const std::filesystem::path& path)
{
    const std::string text = logCsvText(set);
    return replaceFileBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string csvExportErrorText(const std::error_code& error)
{
    return fileErrorText("Error creating and saving csv file: ", error);
}

} // namespace cw
