/*
 * Turns "description|patterns" filter strings into Qt's name filters and works out which extension
 * a chosen filter gives a file name. Both directions split the string at "|" and count on the same
 * layout: descriptions at even positions, their patterns right after.
 */
#include "ui/file_filter.h"

#include <filesystem>
#include <vector>

namespace cw::ui {

namespace {

// Empty parts are kept, so "a||b" gives three parts and positions stay in step; even an empty text
// gives one part, which lets filterExtension call front() unchecked.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "*.a;*.b" -> "*.a *.b"
std::string qtPatterns(const std::string& patterns)
{
    std::string out;
    for (const std::string& pattern : split(patterns, ';')) {
        const std::string p = trimmed(pattern);
        if (p.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += p;
    }
    return out;
}

// "Log CSV *.csv" and "Log CSV (*.csv)" both become "Log CSV"; a description that is nothing but its
// patterns keeps them, so the filter still has a label.
std::string label(const std::string& description, const std::string& patterns)
{
    std::string text = trimmed(description);
    const std::string spaced = qtPatterns(patterns);
    for (const std::string& tail : {patterns, spaced, "(" + patterns + ")", "(" + spaced + ")"}) {
        // The tail must be shorter than the text, or a description of just "*.csv" would be cut to
        // nothing. "Log CSV (*.csv)" matches the third form and loses seven characters, then the
        // space.
        if (!tail.empty() && endsWith(text, tail) && text.size() > tail.size()) {
            text = trimmed(text.substr(0, text.size() - tail.size()));
            break;
        }
    }
    return text;
}

} // namespace

std::string qtNameFilters(const std::string& filter)
{
    const std::vector<std::string> parts = split(filter, '|');
    if (parts.size() < 2)
        return filter;
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string patterns = trimmed(parts[i + 1]);
        if (!out.empty())
            out += ";;";
        out += label(parts[i], patterns) + " (" + qtPatterns(patterns) + ")";
    }
    return out;
}

std::string filterExtension(const std::string& filter, std::size_t index)
{
    const std::vector<std::string> parts = split(filter, '|');
    // Filter 1 has its patterns at position 3, so it needs at least four parts.
    if (2 * index + 1 >= parts.size())
        return {};
    const std::string first = trimmed(split(parts[2 * index + 1], ';').front());
    if (first.rfind("*.", 0) != 0)
        return {};
    const std::string extension = first.substr(2);
    // "*.*" leaves "*" here, which cannot be part of a file name to write, while "*.tar.gz" gives
    // "tar.gz".
    if (extension.empty() || extension.find_first_of("*?[") != std::string::npos)
        return {};
    return extension;
}

std::string withFilterExtension(const std::string& path, const std::string& filter, std::size_t index)
{
    const std::filesystem::path name = std::filesystem::path(path).filename();
    const std::string extension = filterExtension(filter, index);
    // A path ending in "/" has no file name and comes back unchanged. "day.1" counts as having an
    // extension.
    if (name.empty() || name.has_extension() || extension.empty())
        return path;
    return path + "." + extension;
}

} // namespace cw::ui
