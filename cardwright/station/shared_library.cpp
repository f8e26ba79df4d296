/*
 * Resolves functions of a library that is opened on demand and never closed here. symbol() is the
 * way in: under the mutex it answers from its table of earlier lookups or has load() open the
 * library, then stores the outcome, a null address included, so later calls repeat neither the
 * search nor the failure. setReporter() has to come before the first lookup that fails, since that
 * failure alone is reported.
 */
#include "station/shared_library.h"

#include "base/program_folder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace cw {

void SharedLibrary::setReporter(LibraryReporter reporter)
{
    std::lock_guard lock(mutex_);
    reporter_ = std::move(reporter);
}

bool SharedLibrary::loaded()
{
    std::lock_guard lock(mutex_);
    return handle_ != nullptr;
}

// Runs with mutex_ already held by symbol(). Only the first call tries to open the library; later
// ones return its result and leave problem empty.
bool SharedLibrary::load(std::string& problem)
{
    if (tried_)
        return handle_ != nullptr;
    tried_ = true;
    const std::string folder = executableFolder();
    if (!folder.empty()) {
        const std::string beside = (std::filesystem::path(folder) / fileName_).string();
        if (std::filesystem::exists(beside))
            handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_)
        handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        problem = "The library " + fileName_ + " could not be loaded: " + (why ? why : "unknown reason") + ". " +
                  consequence_;
    }
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name)
{
    std::string problem;
    LibraryReporter reporter;
    void* address = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (auto it = symbols_.find(name); it != symbols_.end())
            return it->second;
        if (load(problem)) {
            address = dlsym(handle_, name);
            if (!address)
                problem = "The library " + fileName_ + " has no function " + name + ". " + consequence_;
        }
        symbols_[name] = address;
        // One message per library: what the first failure says covers the calls after it.
        if (!problem.empty() && !reported_) {
            reported_ = true;
            // Copied under the lock, so a setReporter() on another thread cannot change it during
            // the call below.
            reporter = reporter_;
        }
    }
    // Outside the lock: a reporter may wait for the user.
    if (!problem.empty() && reporter)
        reporter(problem);
    return address;
}

} // namespace cw
