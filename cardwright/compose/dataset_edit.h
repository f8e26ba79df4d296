// The dataset as the update pages show it (the note tree and the four value lists) and the edits the user
// makes there. Every edit changes the model, redraws it and writes it back into the dataset sections, in
// that order; a refused edit changes nothing and says why.
#pragma once

#include "compose/dataset_model.h"

#include <optional>
#include <string>
#include <vector>

namespace cw {

enum class NodeImage { Validator, Note, Face, FaceInhibited };

struct TreeNode {
    std::string key;  // unique in the tree
    std::string text;
    NodeImage image = NodeImage::Face;
    bool grey = false;   // a channel with an inhibited face
    int channel = 0;     // channel nodes: their channel; face nodes: the channel they pay on
    int face = -1;       // face nodes: index into DatasetModel::faces
    std::vector<TreeNode> children;
};

struct ListRow {
    std::string key;
    std::vector<std::string> cells; // the row's text first, then the other columns
};

struct DatasetView {
    TreeNode root;
    std::vector<ListRow> cctChannels;  // "Ch", "ID", "Real Value"
    std::vector<ListRow> cctCountries; // "Country", "Multiplier", "Dec"
    std::vector<ListRow> mdb;          // "Parameter", "Value"
    std::vector<ListRow> id003;        // "Channel", "ID"
};

// Fills the model's per-channel tables and returns what the tree and the lists show.
DatasetView DrawDataset(DatasetModel& model);

// Writes the editable fields back into the header section and the face table.
void WriteBackModel(DatasetModel& model);

// A refused edit: the message to show (warning icon, product title); nothing when the edit was made.
using EditRefusal = std::optional<std::string>;

// The ccTalk country multiplier list: row 1..cctCountryCount, column 2 the multiplier, 3 the decimals.
EditRefusal CommitCctCountryCell(DatasetModel& model, int row, int column, const std::string& text);
// The MDB list: row 1 the country code (4 hexadecimal digits), 2 the value multiplier, 3 the decimals.
EditRefusal CommitMdbCell(DatasetModel& model, int row, const std::string& text);
// Every face paying on the channel gets the pulse count (1 to 65535).
EditRefusal SetChannelPulses(DatasetModel& model, int channel, const std::string& text);
// Moves the faces, value, attribute, ccTalk bill id and ID003 entry of one channel to another (1..16).
void MoveChannel(DatasetModel& model, int from, int to);
// Moving onto a channel whose faces pay a different value merges the two: the question to ask first
// (No the default answer); nothing when the target has no faces or pays the same.
std::optional<std::string> MoveChannelQuestion(const DatasetModel& model, int from, int to);

// A decimal number (sign and fraction allowed) rounded half to even; nothing for any other text.
std::optional<long long> ParseNumber(const std::string& text);

} // namespace cw
