// The program's folders are floors: a folder may include only from itself and the floors below it, a
// views folder also from the toolkit layer and the views of lower floors. The libraries the build makes
// (one per folder) link the same way; this reads every #include so that a wrong-way include is caught
// even where it would still link.
#include "station/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace cw {
namespace {

namespace fs = std::filesystem;

// Each floor with the floors it stands on, lowest first.
const std::vector<std::pair<std::string, std::vector<std::string>>> kFloors = {
    {"base", {}},
    {"cards", {"base"}},
    {"library", {"cards", "base"}},
    {"reports", {"library", "cards", "base"}},
    {"compose", {"reports", "library", "cards", "base"}},
    {"station", {"compose", "reports", "library", "cards", "base"}},
    {"app", {"station", "compose", "reports", "library", "cards", "base"}},
};

std::set<std::string> allFolders()
{
    std::set<std::string> all{"ui", "cli", "."};
    for (const auto& [floor, below] : kFloors) {
        all.insert(floor);
        all.insert(floor + "/views");
    }
    return all;
}

// The folders (relative to cardwright/) that a file in folder may include from.
std::set<std::string> mayUse(const std::string& folder)
{
    if (folder == ".") // the program's main
        return allFolders();
    if (folder == "ui")
        return {"ui", "base"};
    if (folder == "cli") { // the command-line program: everything but the windows of the roof
        std::set<std::string> all = allFolders();
        all.erase("app/views");
        all.erase(".");
        return all;
    }
    const bool views = folder.size() > 6 && folder.compare(folder.size() - 6, 6, "/views") == 0;
    const std::string floor = views ? folder.substr(0, folder.size() - 6) : folder;
    const auto it = std::find_if(kFloors.begin(), kFloors.end(), [&](const auto& f) { return f.first == floor; });
    if (it == kFloors.end())
        return {};
    std::set<std::string> allowed{floor};
    allowed.insert(it->second.begin(), it->second.end());
    if (views) {
        allowed.insert(folder);
        allowed.insert("ui");
        for (const std::string& below : it->second)
            allowed.insert(below + "/views");
    }
    return allowed;
}

struct Include {
    std::string file;
    int line;
    std::string target;
};

// Every #include "..." under root that names a file under root, with the folder it comes from.
std::vector<Include> includesUnder(const fs::path& root)
{
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<Include> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, include) && fs::exists(root / m[1].str()))
                found.push_back({fs::relative(entry.path(), root).string(), line, m[1].str()});
        }
    }
    return found;
}

std::string folderOf(const std::string& path)
{
    const std::string parent = fs::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// "file:line includes target" for every include that points up a floor or into an unknown folder.
std::vector<std::string> wrongWay(const fs::path& root)
{
    std::vector<std::string> faults;
    for (const Include& inc : includesUnder(root)) {
        const std::string from = folderOf(inc.file);
        const std::string to = folderOf(inc.target);
        if (!mayUse(from).count(to))
            faults.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target);
    }
    return faults;
}

TEST(Floors, WhoMayUseWhom)
{
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"base", "base", true},          {"base", "cards", false},          {"cards", "base", true},
        {"cards", "station", false},     {"reports", "cards", true},        {"reports", "compose", false},
        {"compose", "reports", true},    {"compose", "station", false},     {"compose", "app", false},
        {"station", "compose", true},    {"station", "app", false},         {"app", "station", true},
        {"ui", "base", true},            {"ui", "reports", false},          {"ui", "station", false},
        {"reports/views", "ui", true},   {"reports/views", "station", false},
        {"compose/views", "reports/views", true}, {"compose/views", "app/views", false},
        {"station/views", "station", true},       {"station/views", "app", false},
        {"app/views", "compose/views", true},     {"base", "ui", false},
        {"cli", "app", true},            {"cli", "app/views", false},       {"cli", "reports/views", true},
        {"library", "reports", false},   {"reports", "library", true},      {".", "app/views", true},
        {"nowhere", "base", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayUse(c.from).count(c.to) == 1, c.allowed) << c.from << " -> " << c.to;
}

TEST(Floors, AnIncludeUpAFloorIsFound)
{
    test::TempFolder folder;
    const fs::path root = folder.path();
    fs::create_directories(root / "base");
    fs::create_directories(root / "compose" / "views");
    fs::create_directories(root / "app" / "views");
    std::ofstream(root / "base" / "a.h") << "#pragma once\n";
    std::ofstream(root / "app" / "views" / "window.h") << "#pragma once\n#include \"base/a.h\"\n";
    std::ofstream(root / "compose" / "views" / "page.cpp")
        << "#include \"base/a.h\"\n#include <vector>\n  #  include \"app/views/window.h\"\n#include \"missing/x.h\"\n";
    EXPECT_EQ(wrongWay(root), std::vector<std::string>{"compose/views/page.cpp:3 includes app/views/window.h"});
}

TEST(Floors, NoIncludePointsUpAFloor)
{
    const fs::path root = test::sourceDir() / "cardwright";
    ASSERT_TRUE(fs::is_directory(root / "base")) << root;
    const std::vector<Include> all = includesUnder(root);
    EXPECT_GT(all.size(), 100u) << "the program's own includes are read";
    std::string report;
    for (const std::string& fault : wrongWay(root))
        report += "\n  " + fault;
    EXPECT_TRUE(report.empty()) << "includes that point up a floor:" << report;
}

} // namespace
} // namespace cw
