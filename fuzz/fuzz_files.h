// What the fuzz targets of file readers share: the input written to a file of their own (the readers
// take paths), and prompts that answer every message and refuse every dialog while counting the messages.
#pragma once

#include "base/prompts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzfiles {

// A folder of this process under the temporary folder, removed at exit.
class Scratch {
public:
    Scratch()
        : folder_(std::filesystem::temp_directory_path() / ("cw-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& folder() const { return folder_; }

    // Writes the bytes to name in the folder, replacing what was there.
    std::filesystem::path write(const std::string& name, const std::uint8_t* data, std::size_t size) const
    {
        const std::filesystem::path file = folder_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush())
            std::abort();  // a full temporary folder, not a finding
        return file;
    }

private:
    std::filesystem::path folder_;
};

inline const Scratch& scratch()
{
    static const Scratch folder;
    return folder;
}

class CountingPrompts : public cw::MessageOnlyPrompts {
public:
    cw::Answer message(const std::string&, const std::string&, cw::Icon, cw::Buttons) override
    {
        ++messages;
        return cw::Answer::Ok;
    }

    int messages = 0;
};

} // namespace fuzzfiles
