// A shared library loaded by file name on the first call of one of its functions and kept loaded for the
// rest of the run. The folder of the executable is searched first, then the system's search path, which
// includes the program's RUNPATH: $ORIGIN/../lib (or the multiarch lib folder) finds an installed copy.
// The first problem with a library (it cannot be loaded, or it lacks a function) is reported once through
// the reporter; callers then get no function and fail the call as if no port were open.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace cw {

using LibraryReporter = std::function<void(const std::string& message)>;

class SharedLibrary {
public:
    // consequence: the sentence that tells the user what no longer works without the library.
    SharedLibrary(std::string fileName, std::string consequence)
        : fileName_(std::move(fileName)), consequence_(std::move(consequence))
    {
    }

    void setReporter(LibraryReporter reporter);
    const std::string& fileName() const { return fileName_; }
    // True once a call has loaded the library.
    bool loaded();

    // The address of an exported function, or nullptr (reported once).
    void* symbol(const char* name);

    template <class Fn>
    Fn* function(const char* name)
    {
        return reinterpret_cast<Fn*>(symbol(name));
    }

private:
    bool load(std::string& problem);

    std::string fileName_;
    std::string consequence_;
    LibraryReporter reporter_;
    std::mutex mutex_;
    void* handle_ = nullptr;
    bool tried_ = false;
    bool reported_ = false;
    std::map<std::string, void*> symbols_;
};

} // namespace cw
