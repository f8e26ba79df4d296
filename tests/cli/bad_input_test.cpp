// Every command that reads a file, handed every kind of bad file: each run ends (no hang, no crash) and a
// refusal names the file. Files that cannot be data (a folder, a FIFO, a symbolic link loop, an unreadable
// file, a file far larger than its kind) are refused before anything of them is read.
#include "support/cli_run.h"
#include "update_codes.h"
#include "update_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace cw::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A header block of a raw record file: the log magic and class, then the four counters.
Bytes RawHeader(uint32_t capacity, uint32_t wrapped, uint32_t first, uint32_t next, uint8_t cardClass = 0x01)
{
    Bytes header(1024, 0);
    const std::string magic = "99999 KRV CARD";
    std::copy(magic.begin(), magic.end(), header.begin());
    header[15] = cardClass;
    const uint32_t fields[] = {capacity, wrapped, first, next};
    for (int f = 0; f < 4; ++f)
        for (int b = 0; b < 4; ++b)
            header[16 + 4 * f + b] = static_cast<uint8_t>(fields[f] >> (8 * b));
    return header;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Expect {
    Ends,     // any outcome, as long as the run ends by itself and a refusal names the file
    Refused,  // the run fails and names the file
};

struct FileCase {
    const char* name;
    Expect expect;
    const char* reason;  // a text the refusal must hold, or null
};

// The bad files, made once; every reader gets each of them.
const FileCase kFiles[] = {
    {"empty.in", Expect::Refused, nullptr},
    {"onebyte.in", Expect::Refused, nullptr},
    {"truncated.in", Expect::Ends, nullptr},
    {"allff.in", Expect::Ends, nullptr},
    {"random.in", Expect::Ends, nullptr},
    {"hugefields.in", Expect::Ends, nullptr},
    {"folder.in", Expect::Refused, "is not a regular file"},
    {"fifo.in", Expect::Refused, "is not a regular file"},
    {"loop.in", Expect::Refused, "Too many levels of symbolic links"},
    {"unreadable.in", Expect::Refused, nullptr},
    {"oversized.in", Expect::Refused, "3221225472 bytes, more than the"},
};

struct Reader {
    const char* command;  // {in} is the file handed in, {out} a folder for whatever it writes
    bool rawRecords;      // reads raw record files, which share one header check
};

const Reader kReaders[] = {
    {"import {in}", true},
    {"import {in} --json", true},
    {"log-csv {in} {out}/out.csv", true},
    {"transactions {in}", true},
    {"calibration {in}", true},
    {"note-export {in} --record 0 --out {out}/n.nt1", true},
    {"packet-log {in}", true},
    {"stats-json {in} {out}/s.json", true},
    {"stats-show {in} --record 0", true},
    {"dataset show {in}", false},
    {"download {in} --port 1", false},
    {"download {in} --port 1 --ram", false},
    {"update-card {in} --image-out {out}/c.crd", false},
    {"sd-update {in} --out-dir {out}", false},
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    return text;
}

class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempFolder;
        const TempFolder& d = *dir;
        WriteFile(d / "ports", {});
        std::filesystem::create_directories(d / "codes");
        for (const std::string& name : cardmaker::UpdateCodeNames())
            WriteFile(d / "codes" / name, cardmaker::MakeUpdateCode(name));

        WriteFile(d / "empty.in", {});
        WriteFile(d / "onebyte.in", {0x39});
        // A header announcing five records, then two and a half of them.
        WriteFile(d / "truncated.in", Concat(RawHeader(8190, 0, 0, 5), Bytes(2560, 0x5A)));
        WriteFile(d / "allff.in", Bytes(8192, 0xFF));
        std::mt19937 random(28);
        Bytes noise(6000);
        for (uint8_t& b : noise)
            b = static_cast<uint8_t>(random());
        WriteFile(d / "random.in", noise);
        // Every counter and length field at its largest (the record counters and the container's lengths),
        // then a few blocks.
        Bytes huge = RawHeader(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        std::fill(huge.begin() + 5, huge.begin() + 13, 0xFF);
        huge[26] = huge[29] = 1;
        WriteFile(d / "hugefields.in", Concat(huge, Bytes(4096, 0)));
        std::filesystem::create_directory(d / "folder.in");
        ASSERT_EQ(::mkfifo((d / "fifo.in").c_str(), 0600), 0);
        std::filesystem::create_symlink("loop.in", d / "loop.in");
        // root reads any file whatever its mode; /proc/self/mem is a regular file that fails its read.
        if (::geteuid() == 0) {
            std::filesystem::create_symlink("/proc/self/mem", d / "unreadable.in");
        } else {
            WriteFile(d / "unreadable.in", RawHeader(8190, 0, 0, 1));
            ::chmod((d / "unreadable.in").c_str(), 0);
        }
        // Sparse: 3 GiB that take no room on the disk.
        const int fd = ::open((d / "oversized.in").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
        ::close(fd);
    }

    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // The command's run with a bound that only a hang reaches; the exit status of `timeout` after its KILL is
    // 137, that of a crash 128 + the signal.
    static CliRun Run(const std::string& command, const std::filesystem::path& file, const std::filesystem::path& out)
    {
        std::filesystem::create_directories(out);
        const std::string arguments =
            Replace(Replace(command, "{in}", "'" + file.string() + "'"), "{out}", "'" + out.string() + "'");
        return RunCli(*dir, arguments, "",
                      "CARDWRIGHT_UPDATE_CODES='" + (*dir / "codes").string() + "' timeout -s KILL 60 env ");
    }

    static void ExpectAnswer(const CliRun& run, const std::string& what, const std::filesystem::path& file,
                             Expect expect, const char* reason)
    {
        EXPECT_GE(run.status, 0) << what;
        EXPECT_LT(run.status, 64) << what << " did not end by itself\n" << run.err;
        if (expect == Expect::Refused)
            EXPECT_NE(run.status, 0) << what << "\n" << run.out;
        if (run.status != 0)
            EXPECT_NE(run.err.find(file.filename().string()), std::string::npos) << what << "\n" << run.err;
        if (reason)
            EXPECT_NE(run.err.find(reason), std::string::npos) << what << "\n" << run.err;
    }

    static TempFolder* dir;
};

TempFolder* BadInput::dir = nullptr;

TEST_F(BadInput, EveryReaderAnswersEveryFileKind)
{
    int n = 0;
    for (const Reader& reader : kReaders)
        for (const FileCase& file : kFiles) {
            const std::filesystem::path path = *dir / file.name;
            const CliRun run = Run(reader.command, path, *dir / ("out" + std::to_string(n++)));
            ExpectAnswer(run, std::string(reader.command) + " with " + file.name, path, file.expect, file.reason);
        }
}

// A header beyond the card's limits (capacity 8191, or more records than its capacity) is refused by every
// reader of raw record files alike; none of them turns the end block into a record.
TEST_F(BadInput, EveryRawRecordReaderRefusesAHeaderBeyondTheCard)
{
    const Bytes fullCard = Bytes(8190 * 1024, 0x11);
    const struct {
        const char* name;
        Bytes header;
    } headers[] = {
        {"capacity8191.in", RawHeader(8191, 1, 0, 0)},
        {"overcapacity.in", RawHeader(100, 0, 0, 200)},
        {"packet8191.in", RawHeader(8191, 1, 0, 0, 0x81)},
    };
    int n = 0;
    for (const auto& h : headers) {
        const std::filesystem::path path = *dir / h.name;
        WriteFile(path, Concat(Concat(h.header, fullCard), Bytes(1024, 0)));
        for (const Reader& reader : kReaders) {
            if (!reader.rawRecords)
                continue;
            const CliRun run = Run(reader.command, path, *dir / ("header" + std::to_string(n++)));
            ExpectAnswer(run, std::string(reader.command) + " with " + h.name, path, Expect::Refused, "header");
        }
        std::filesystem::remove(path);
    }
}

} // namespace
} // namespace cw::test
