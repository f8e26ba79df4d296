/*
 * Works out where user data goes, where delivered files lie and in which order folders are
 * searched for update codes. The functions that take an Environment decide from that snapshot,
 * with programFolder also looking at the disk; the overloads without one take a fresh snapshot on
 * each call and delegate.
 */
#include "app/locations.h"

#include "base/program_folder.h"
#include "cards/update_codes.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace cw {

namespace {

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
// HOME.
bool named(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

} // namespace

Environment Environment::current()
{
    return {variable("XDG_DATA_HOME"), variable("HOME"), variable(kUpdateCodesVariable), cw::executableFolder()};
}

std::filesystem::path dataBaseFolder(const Environment& env)
{
    if (named(env.xdgDataHome))
        return *env.xdgDataHome;
    if (named(env.home))
        return std::filesystem::path(*env.home) / ".local" / "share";
    return {};
}

std::filesystem::path dataFolderPath(const Environment& env)
{
    const std::filesystem::path base = dataBaseFolder(env);
    // An empty base is passed on as it is; appending to it would give a relative path under the
    // working directory.
    return base.empty() ? base : base / "CardwrightData";
}

FolderList deliveredFolders(const Environment& env)
{
    // An executable in /opt/cw/bin gives /opt/cw/bin, then /opt/cw/share/cardwright.
    return {env.executableFolder, env.executableFolder.parent_path() / "share" / "cardwright"};
}

std::filesystem::path programFolder(const Environment& env)
{
    const FolderList delivered = deliveredFolders(env);
    std::error_code ec;
    // The error_code overload makes a failed lookup count as not found instead of throwing.
    if (std::filesystem::exists(delivered[0] / "tables.crc", ec))
        return delivered[0];
    return std::filesystem::is_directory(delivered[1], ec) ? delivered[1] : delivered[0];
}

FolderList updateCodeFolders(const Environment& env, const FolderList& extra, const std::filesystem::path& chosen,
                             const std::filesystem::path& program)
{
    // Order is priority: caller's extras, the environment setting, the chosen folder, the program
    // folder, then the delivered ones.
    FolderList candidates = extra;
    if (named(env.updateCodes))
        candidates.emplace_back(*env.updateCodes);
    candidates.push_back(chosen);
    candidates.push_back(program);
    for (const std::filesystem::path& folder : deliveredFolders(env))
        candidates.push_back(folder);

    FolderList folders;
    for (const std::filesystem::path& folder : candidates) {
        if (folder.empty())
            continue;
        // Normalising is purely textual, so /a/./b and /a/b become one entry, which keeps its
        // earliest position.
        const std::filesystem::path normal = folder.lexically_normal();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end())
            folders.push_back(normal);
    }
    return folders;
}

std::filesystem::path applicationDataFolder()
{
    return dataBaseFolder(Environment::current());
}

std::filesystem::path programFolder()
{
    return programFolder(Environment::current());
}

FolderList UpdateCodeFolders(const FolderList& extra, const std::filesystem::path& chosen,
                             const std::filesystem::path& program)
{
    return updateCodeFolders(Environment::current(), extra, chosen, program);
}

} // namespace cw
