/*
 * Looks a file name up in an ordered list of folders, reads the file whole and pads it with zeros.
 * ReadUpdateCode runs the sequence: FindUpdateCode picks the path, readFileBytes fills the buffer,
 * and PadUpdateCode rounds its length up. A failure in either of the first two steps puts a
 * message in error and returns nothing, so a caller gets padded bytes or a reason.
 */
#include "cards/update_codes.h"

#include "base/file_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace cw {

std::optional<std::filesystem::path> FindUpdateCode(const std::string& name, const FolderList& folders)
{
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        const std::filesystem::path file = folder / name;
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return std::nullopt;
}

std::filesystem::path UpdateCodePath(const std::string& name, const FolderList& folders)
{
    if (std::optional<std::filesystem::path> found = FindUpdateCode(name, folders))
        return *found;
    // With no folders the bare name is returned, because front() must not be called on an empty
    // list.
    return folders.empty() ? std::filesystem::path(name) : folders.front() / name;
}

std::string MissingUpdateCodeText(const std::string& name, const FolderList& folders)
{
    std::string text = name + " was not found in: ";
    for (std::size_t i = 0; i < folders.size(); ++i)
        text += (i ? ", " : "") + folders[i].string();
    if (folders.empty())
        text += "(no folder)";
    return text + ".";
}

void PadUpdateCode(Bytes& bytes)
{
    // For example, 5000 bytes leave a rest of 904, so the size becomes 5000 + 4096 - 904 = 8192.
    // An empty buffer has rest 0 and stays empty.
    const std::size_t rest = bytes.size() % kUpdateCodeRounding;
    if (rest != 0)
        bytes.resize(bytes.size() + kUpdateCodeRounding - rest, 0);
}

std::optional<Bytes> ReadUpdateCode(const std::string& name, const FolderList& folders, std::string& error)
{
    const std::optional<std::filesystem::path> file = FindUpdateCode(name, folders);
    if (!file) {
        error = MissingUpdateCodeText(name, folders);
        return std::nullopt;
    }
    Bytes bytes;
    std::string why;
    if (!readFileBytes(*file, bytes, why, kCardFileKind)) {
        error = file->string() + " cannot be read: " + why;
        return std::nullopt;
    }
    PadUpdateCode(bytes);
    return bytes;
}

} // namespace cw
