// Replacing a file: a writer killed at any point leaves the old file or the new one, whole, and the
// temporaries it leaves are cleared by the next replace.
#include "base/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace cw::test {
namespace {

int temporariesIn(const TempFolder& dir)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        count += entry.path().filename().string().find(".tmp") != std::string::npos;
    return count;
}

TEST(ReplaceFile, AWriterKilledAtRandomPointsLeavesTheOldOrTheNewFileWhole)
{
    TempFolder dir;
    const std::filesystem::path path = dir / "image.crd";
    const std::vector<uint8_t> longer(3u << 20, 0xA1), shorter((2u << 20) + 77, 0xB2);
    ASSERT_FALSE(replaceFileBytes(path, longer));
    std::mt19937 random(20261216);
    int leftBehind = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i)
                (void)replaceFileBytes(path, i % 2 ? longer : shorter);
        }
        ::usleep(1000 + random() % 20000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::vector<uint8_t> now = ReadFile(path);
        EXPECT_TRUE(now == longer || now == shorter) << "round " << round << ": " << now.size() << " bytes";
        leftBehind += temporariesIn(dir) > 0;
    }
    EXPECT_GT(leftBehind, 0) << "no kill landed while a temporary existed";
    ASSERT_FALSE(replaceFileBytes(path, shorter));
    EXPECT_EQ(temporariesIn(dir), 0);
    EXPECT_EQ(ReadFile(path), shorter);
}

// A process id that no process has any more.
pid_t deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A writer killed before its rename leaves its temporary; the next write of any file in that folder clears
// it, whatever file it was meant to replace.
TEST(ReplaceFile, AWriteSweepsTheFolderOfTemporariesOfDeadWriters)
{
    TempFolder dir;
    const std::string dead = std::to_string(deadProcess());
    WriteFile(dir / ("out.csv.tmp" + dead + "-0"), {1});
    WriteFile(dir / ("tmpRecords.rec.tmp" + dead + "-3"), std::vector<uint8_t>(4096, 2));
    WriteFile(dir / ("notes.tmp" + dead + "-x"), {3}); // not a name this writer makes
    ASSERT_FALSE(replaceFileBytes(dir / "other.txt", std::vector<uint8_t>{7}));
    EXPECT_FALSE(std::filesystem::exists(dir / ("out.csv.tmp" + dead + "-0")));
    EXPECT_FALSE(std::filesystem::exists(dir / ("tmpRecords.rec.tmp" + dead + "-3")));
    EXPECT_TRUE(std::filesystem::exists(dir / ("notes.tmp" + dead + "-x")));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.txt"));
}

TEST(ReplaceFile, TemporariesOfALivingWriterAreLeftAlone)
{
    TempFolder dir;
    const std::filesystem::path path = dir / "log.csv";
    WriteFile(dir / ("log.csv.tmp" + std::to_string(::getpid()) + "-99"), {1});
    WriteFile(dir / "log.csv.tmpabc-1", {2}); // not a name this writer makes
    ASSERT_FALSE(replaceFileBytes(path, std::vector<uint8_t>{7}));
    EXPECT_TRUE(std::filesystem::exists(dir / ("log.csv.tmp" + std::to_string(::getpid()) + "-99")));
    EXPECT_TRUE(std::filesystem::exists(dir / "log.csv.tmpabc-1"));
}

} // namespace
} // namespace cw::test
