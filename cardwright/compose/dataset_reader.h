// Loading a dataset file (.bv1) or a bezel file (.rbz) for an update card. A load is all or nothing: it
// builds a fresh update set and dataset model and hands them back only when every step succeeded, so a
// failed load never leaves two files mixed in the program's sets.
#pragma once

#include "compose/dataset_model.h"
#include "compose/update_set.h"
#include "base/prompts.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace cw {

enum class UpdateFileKind { Dataset, Bezel };

struct LoadedUpdate {
    UpdateSet set;
    DatasetModel model; // empty for a bezel file
};

inline constexpr const char* kIncompatibleFileMessage = "File selected is not compatible with this function";
inline constexpr const char* kInvalidDatasetMessage = "Configuration data not valid";

// Reads and checks the whole file; every refusal is told through prompts before nothing is returned.
std::optional<LoadedUpdate> ReadUpdateFile(const std::filesystem::path& path, UpdateFileKind kind, Prompts& prompts);
// The same checks on the bytes of a file already read; path names the file in the messages.
std::optional<LoadedUpdate> ParseUpdateFile(const std::filesystem::path& path, const Bytes& bytes, UpdateFileKind kind,
                                            Prompts& prompts);

// The steps, for the reader's tests and for other callers that hold the bytes already.
// The header check: stFile, validatorType and the provisional imageName; false for a foreign file.
bool CheckFileType(std::span<const std::uint8_t> file, UpdateFileKind kind, UpdateSet& set);
// The note dataset into a model; false with the reason in `error` (shown by the caller).
bool ParseDataset(std::span<const std::uint8_t> dataset, DatasetModel& model, std::string& error);

// "52 0C 01": the ID003 byte, the channel value reduced below 101 by tens (halves to even) and the
// number of reductions, each as two upper-case hexadecimal digits.
std::string Id003RowText(std::uint8_t id003Byte, std::uint64_t channelValue);

} // namespace cw
