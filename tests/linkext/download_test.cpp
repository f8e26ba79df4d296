// The download engine end to end over a pty against the simulated programmer's download dialogues.
#include "download_target.h"
#include "link/sim_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace {

using kp7sim::DownloadBehaviour;
using kp7sim::DownloadTarget;
using linktest::SimLink;

constexpr int32_t kDone = 0x100000;
constexpr int32_t kFailed = 0x100010;

void PutBigEndian(std::vector<uint8_t>& image, size_t offset, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        image[offset + i] = static_cast<uint8_t>(value);
}

std::vector<uint8_t> Pattern(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 8));
    return bytes;
}

struct KrvParts {
    std::vector<uint8_t> header;
    std::vector<uint8_t> loader;
    std::vector<uint8_t> firmware;
    std::vector<uint8_t> Image() const
    {
        std::vector<uint8_t> image = header;
        image.insert(image.end(), loader.begin(), loader.end());
        image.insert(image.end(), firmware.begin(), firmware.end());
        return image;
    }
};

constexpr uint8_t kStart = 0xA5;
constexpr uint8_t kAck = 0x5A;

KrvParts Krv(size_t loader, size_t firmware, uint16_t blockSize, uint8_t type = 'a')
{
    KrvParts parts{std::vector<uint8_t>(128, 0x00), Pattern(loader, 1), Pattern(firmware, 2)};
    std::memcpy(parts.header.data(), "KRV", 3);
    parts.header[6] = type == 'b' ? 'b' : kStart;
    PutBigEndian(parts.header, 7, static_cast<uint32_t>(loader), 4);
    parts.header[16] = kAck;
    PutBigEndian(parts.header, 17, static_cast<uint32_t>(firmware), 4);
    PutBigEndian(parts.header, 62, blockSize, 2);
    parts.header[112] = 0xFE;
    return parts;
}

// The older image: blocks of 128 bytes from offset 0, with the count, "KRV", the program parameter,
// type and flash byte in front, and its version at 65303 when the image reaches that far.
std::vector<uint8_t> BlockImage(uint16_t blocks, size_t size, uint8_t flash = 0, const char* version = "109")
{
    std::vector<uint8_t> image = Pattern(std::max<size_t>(size, blocks * 128u), 3);
    image[0] = static_cast<uint8_t>(blocks & 0xFF);
    image[1] = static_cast<uint8_t>(blocks >> 8);
    std::memcpy(image.data() + 2, "KRV", 3);
    image[5] = 0;
    image[6] = 11;
    image[7] = flash;
    if (image.size() >= 65306)
        std::memcpy(image.data() + 65303, version, 3);
    return image;
}

// One run of a table: how the device behaves and the result the download must end with.
struct Case {
    const char* name;
    DownloadBehaviour behaviour;
    int32_t result;
};

template <typename Change>
DownloadBehaviour With(Change change)
{
    DownloadBehaviour b;
    change(b);
    return b;
}

class Download : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        SetDownSpeedFlag(1);
        SetDownloadOptionFlag(0);
    }
    void TearDown() override
    {
        ::unsetenv("VLPLINK_DOWNLOAD_WAIT_CAP_MS");
        SimLink::TearDown();
    }

    std::string Write(const std::vector<uint8_t>& image, const char* name = "image.bin")
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return path;
    }

    static int32_t AwaitEnd(int32_t (*word)() = GetDownloadData)
    {
        for (int i = 0; i < 3000 && word() < kDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return word();
    }

    // Runs the image through the device of the case and checks the result and the clean-up; returns
    // what the device saw.
    kp7sim::DownloadSeen RunCase(const Case& c, const std::string& path, int32_t blocks)
    {
        DownloadTarget device(sim_, c.behaviour);
        EXPECT_EQ(DownloadFile(path.c_str(), kPort), blocks);
        EXPECT_EQ(AwaitEnd(), c.result);
        ExpectCleanedUp();
        return device.Seen();
    }

    // After every end: port closed, baud back to 9600, no address override.
    void ExpectCleanedUp()
    {
        EXPECT_TRUE(PortReleased());
        EXPECT_EQ(GetBaud(), 9600);
        EXPECT_EQ(GetDownloadVLPAddress(), 0);
    }
};

TEST_F(Download, KrvImageEndToEndThroughEveryPhase)
{
    DownloadBehaviour behaviour;
    behaviour.blockSize = 256;
    behaviour.rawAnswerDelayMs = 60;  // long enough for every phase to be seen, even on a busy machine
    DownloadTarget device(sim_, behaviour);
    const KrvParts parts = Krv(2 * 4096 + 100, 3 * 256 - 10, 256);
    SetDownloadOptionFlag(1);
    SetDownloadVLPAddress(0);

    std::atomic<bool> watching{true};
    std::vector<int32_t> phases;
    const auto sample = [&] {
        int32_t status[3];
        GetRamDownloadStatus(status);
        if (phases.empty() || phases.back() != status[2])
            phases.push_back(status[2]);
    };
    std::thread watcher([&] {
        while (watching) {
            sample();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    sim_.SetReplyDelay(60);
    EXPECT_EQ(DownloadFile(Write(parts.Image()).c_str(), kPort), 3);
    EXPECT_EQ(AwaitEnd(), kDone);
    watching = false;
    watcher.join();
    sample();  // the watcher may have slept through the last change before it was stopped

    const std::vector<int32_t> expected{0x100006, 0x100002, 0x100001, 0x100003, 0x100004, 0x100005, 0x100000};
    EXPECT_EQ(std::vector<int32_t>(phases.end() - std::min(phases.size(), expected.size()), phases.end()), expected);

    const kp7sim::DownloadSeen seen = device.Seen();
    std::vector<uint8_t> header = parts.header;
    header[112] = 0xFF;  // bit 0 from the download option flag
    EXPECT_EQ(seen.headerCommand, header);
    EXPECT_EQ(seen.rawHeader, header);
    EXPECT_EQ(seen.loader, parts.loader);
    std::vector<uint8_t> firmware = parts.firmware;
    firmware.resize(3 * 256, 0xFF);  // the short last block is filled up as erased flash
    EXPECT_EQ(seen.firmware, firmware);
    EXPECT_EQ(seen.blocksEchoed, 3);
    EXPECT_EQ(seen.startBytes, 1);
    ExpectCleanedUp();
}

TEST_F(Download, MissingLoaderAcknowledgement)
{
    ::setenv("VLPLINK_DOWNLOAD_WAIT_CAP_MS", "300", 1);
    // A driver other than the USB serial class driver: the loader baud is applied and must be undone.
    ASSERT_TRUE(sim_.WritePortMap((dir_ / "ports").string(), kPort, "ftdi_sio"));
    DownloadBehaviour behaviour;
    behaviour.ackLoader = false;
    DownloadTarget device(sim_, behaviour);
    ASSERT_EQ(DownloadFile(Write(Krv(300, 4096, 0).Image()).c_str(), kPort), 1);
    EXPECT_EQ(AwaitEnd(), kFailed);
    // The start byte goes out once after the miss, as the download ends; give the device time to read it.
    for (int i = 0; i < 100 && device.Seen().startBytes == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.Seen().startBytes, 1);
    int32_t status[3];
    GetRamDownloadStatus(status);
    EXPECT_EQ(status[2], 0x100000);
    ExpectCleanedUp();
}

TEST_F(Download, ByteWiseFailures)
{
    const Case cases[] = {
        {"wrong echo", With([](DownloadBehaviour& b) { b.wrongEchoAtBlock = 2; }), kFailed},
        {"header refused 0xF9", With([](DownloadBehaviour& b) { b.headerReply = 0xF9; }), 0x100012},
        {"header refused otherwise", With([](DownloadBehaviour& b) { b.headerReply = 0xF4; }), kFailed},
        {"program command refused", With([](DownloadBehaviour& b) { b.programReply = 0xF4; }), 0x100011},
    };
    const std::string path = Write(Krv(100, 3 * 4096, 0).Image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kp7sim::DownloadSeen seen = RunCase(c, path, 3);
        if (c.behaviour.wrongEchoAtBlock) {
            EXPECT_EQ(seen.blocksEchoed, 1);
        }
    }
}

TEST_F(Download, KillStopsTheWaitForTheLoader)
{
    DownloadBehaviour behaviour;
    behaviour.ackLoader = false;
    DownloadTarget device(sim_, behaviour);
    ASSERT_EQ(DownloadFile(Write(Krv(100, 10, 0).Image()).c_str(), kPort), 1);
    EXPECT_EQ(DownloadFile(Write(Krv(100, 10, 0).Image(), "second.bin").c_str(), kPort), 0x100004)
        << "one download at a time";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long long ms = linktest::ElapsedMs([] {
        VLPKillWaitTime();
        EXPECT_EQ(AwaitEnd(), kFailed);
    });
    EXPECT_LT(ms, 5000) << "not the 18 s of the acknowledgement wait";
    ExpectCleanedUp();
}

TEST_F(Download, BlockImageOutcomes)
{
    const Case cases[] = {
        {"finished", {}, kDone},
        {"0x16 refused", With([](DownloadBehaviour& b) { b.closeReply = 0xF4; }), 0x100013},
        {"closing RESET refused", With([](DownloadBehaviour& b) { b.resetReply = 0xF4; }), 0x100014},
        {"block refused 0xF9", With([](DownloadBehaviour& b) { b.refuseBlock = 2; }), 0x100012},
        {"block refused otherwise", With([](DownloadBehaviour& b) { b.refuseBlock = 2, b.blockRefusal = 0xF4; }),
         kFailed},
        {"flash type 2, image 108", With([](DownloadBehaviour& b) { b.flashType = 2; }), 0x100015},
        {"program command refused", With([](DownloadBehaviour& b) { b.programReply = 0xF4; }), 0x100011},
        {"version read refused", With([](DownloadBehaviour& b) { b.memReadReply = 0xF4; }), 0x100011},
    };
    const std::vector<uint8_t> image = BlockImage(3, 65306 + 2, 0, "108");
    const std::string path = Write(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kp7sim::DownloadSeen seen = RunCase(c, path, 3);
        if (c.result == kDone) {
            std::vector<uint8_t> sent(image.begin(), image.begin() + 3 * 128);
            sent[6] = 1;  // type 11 goes out as 1
            sent[7] = 5;  // device version 110 is above 108
            EXPECT_EQ(seen.blockImage, sent);
        }
    }
    EXPECT_EQ(linktest::Messages().size(), 2u);
    EXPECT_EQ(linktest::Messages()[0].text, "Failed on prog firm cmd");
    EXPECT_EQ(linktest::Messages()[1].text, "Failed on get mem");
    EXPECT_EQ(linktest::Messages()[1].caption, "Set Comms");
}

TEST_F(Download, BlockImageWithoutPollAtSpeed)
{
    DownloadBehaviour behaviour;
    behaviour.answerPoll = false;
    DownloadTarget device(sim_, behaviour);
    ASSERT_EQ(DownloadFile(Write(BlockImage(2, 0, 1)).c_str(), kPort), 2);
    EXPECT_EQ(AwaitEnd(), 0x100016);
    ExpectCleanedUp();
}

TEST_F(Download, RefusedBeforeThePortOpens)
{
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        int32_t result;
    } cases[] = {
        {"not an image", {'h', 'e', 'l', 'l', 'o', '\n'}, 0x100003},
        {"type above c", [] { auto i = BlockImage(1, 0, 1); i[6] = 'd'; return i; }(), 0x100006},
        {"truncated KRV", [] { auto i = Krv(100, 200, 0).Image(); i.pop_back(); return i; }(), 0x100003},
        {"truncated blocks", [] { auto i = BlockImage(2, 0, 1); i.resize(200); return i; }(), 0x100003},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFile(Write(c.image).c_str(), kPort), c.result) << c.name;
    EXPECT_EQ(DownloadFile((dir_ / "missing.bin").c_str(), kPort), 0x100001);
    EXPECT_EQ(DownloadRamFile(Write(BlockImage(1, 0, 1)).c_str(), kPort), 0x100003) << "RAM images are KRV";
    EXPECT_EQ(sim_.CommandsReceived(), 0) << "the port was never opened";
    EXPECT_EQ(DownloadFile(Write(Krv(10, 10, 0).Image()).c_str(), 99), 0x100004);
    sim_.InjectFault(kp7sim::Fault::ReplyCode, 3, kp7sim::CommandKind::Sync, 0xF3);
    EXPECT_EQ(DownloadFile(Write(Krv(10, 10, 0).Image()).c_str(), kPort), 0x100005);
    EXPECT_TRUE(PortReleased());
}

// What is no image file is refused with the documented codes and never read: the exports neither throw
// (a folder once aborted the caller) nor block (a FIFO once stalled them).
TEST_F(Download, FilesThatAreNoImageFileAreRefusedWithTheirCode)
{
    std::filesystem::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop", dir_ / "loop");
    {
        std::ofstream sparse(dir_ / "huge.bin");
    }
    std::filesystem::resize_file(dir_ / "huge.bin", 3ull << 30);
    const struct {
        const char* name;
        int32_t result;
    } cases[] = {
        {"folder", 0x100001},
        {"fifo", 0x100001},
        {"loop", 0x100001},
        {"huge.bin", 0x100002},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / c.name).string();
        EXPECT_EQ(DownloadFile(path.c_str(), kPort), c.result) << c.name;
        EXPECT_EQ(DownloadRamFile(path.c_str(), kPort), c.result) << c.name;
    }
    EXPECT_EQ(DownloadFile(nullptr, kPort), 0x100001);
    EXPECT_EQ(sim_.CommandsReceived(), 0) << "the port was never opened";
}

TEST_F(Download, CallersArrayStaysTheCallers)
{
    DownloadTarget device(sim_);
    SetDownSpeedFlag(0);
    std::vector<uint8_t> array = BlockImage(2, 0, 1);
    array[6] = 12;
    const std::vector<uint8_t> before = array;
    ASSERT_EQ(DownloadArrayData(array.data(), kPort), 2);
    EXPECT_EQ(AwaitEnd(), kDone);
    ASSERT_EQ(DownloadFile(Write(BlockImage(3, 0, 1)).c_str(), kPort), 3);
    EXPECT_EQ(AwaitEnd(), kDone);
    EXPECT_EQ(array, before) << "neither changed nor freed";
    std::vector<uint8_t> sent = before;
    sent[6] = 2;
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), device.Seen().blockImage.begin()));
}

TEST_F(Download, NextDownloadStartsTheMomentTheLastShowsItsResult)
{
    // A caller that starts the next download as soon as it reads the final code must never be told
    // that a download is still running.
    DownloadTarget device(sim_);
    SetDownSpeedFlag(0);
    const std::vector<uint8_t> image = BlockImage(1, 0, 1);
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(DownloadArrayData(image.data(), kPort), 1);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int32_t word = 0;
        while ((word = GetDownloadData()) < kDone && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_EQ(word, kDone);
    }
}

TEST_F(Download, LoaderToAProgrammerThatStoppedReadingFails)
{
    DownloadBehaviour behaviour;
    behaviour.stallAtLoader = true;
    DownloadTarget device(sim_, behaviour);
    // The RAM loader goes out in pieces of 128 bytes, each with a bound of about a second at the loader
    // baud; 64 KB are far more than the pty takes while nobody reads it.
    ASSERT_EQ(DownloadRamFile(Write(Krv(64 * 1024, 4096, 0).Image()).c_str(), kPort), 1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetDownloadData() < kDone && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int32_t word = GetDownloadData();
    if (word < kDone) {
        ADD_FAILURE() << "the download thread is blocked in a write";
        sim_.SetStalled(false);  // lets it go on, so the fixture can end
        AwaitEnd();
    }
    EXPECT_EQ(word, kFailed);
    EXPECT_LT(device.Seen().loader.size(), 64u * 1024) << "the programmer read no more once stalled";
    ExpectCleanedUp();
}

// The three loader dialogues share their steps and differ in a few details; each row names what one of
// them must do. The device delays its byte-wise answers, so that the words stay long enough to be seen.
TEST_F(Download, LoaderDialoguesKeepTheirDifferences)
{
    struct Row {
        const char* name;
        KrvParts parts;
        bool ramEntry;              // DownloadRamFile, else DownloadFile
        int32_t (*resultWord)();
        uint8_t headerByte112;      // as the device saw it, with the download option flag set
        int32_t loaderPiecesCounted;  // the last RAM word value before the end
        bool phasesMove;            // status[2] of GetRamDownloadStatus changes while it runs
    };
    KrvParts plain = Krv(3 * 128 + 5, 1000, 0, 'b');
    plain.firmware.clear();  // the loader alone
    const Row rows[] = {
        {"KRV", Krv(300, 4096 + 20, 0), false, GetDownloadData, 0xFF, 0, true},
        {"RAM with loader", Krv(300, 4096 + 20, 0), true, GetDownloadData, 0xFF, 0, false},
        {"plain RAM", plain, true, GetRamDownloadData, 0xFE, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DownloadBehaviour behaviour;
        behaviour.rawAnswerDelayMs = 300;
        DownloadTarget device(sim_, behaviour);
        SetDownloadOptionFlag(1);
        const std::string path = Write(row.parts.Image());
        ASSERT_GT(row.ramEntry ? DownloadRamFile(path.c_str(), kPort) : DownloadFile(path.c_str(), kPort), 0);

        std::set<int32_t> phases;
        int32_t lastRamWord = 0;
        for (int i = 0; i < 3000 && row.resultWord() < kDone; ++i) {
            int32_t status[3];
            GetRamDownloadStatus(status);
            phases.insert(status[2]);
            if (const int32_t word = GetRamDownloadData(); word < kDone)
                lastRamWord = word;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(row.resultWord(), kDone);
        ASSERT_EQ(device.Seen().headerCommand.size(), 128u);
        EXPECT_EQ(device.Seen().headerCommand[112], row.headerByte112);
        EXPECT_EQ(device.Seen().loader, row.parts.loader);
        EXPECT_EQ(lastRamWord, row.loaderPiecesCounted);
        EXPECT_EQ(phases.size() > 1, row.phasesMove);
        ExpectCleanedUp();
    }
}

// A RAM image with a loader that is not acknowledged: as with a KRV image, the start byte tells a loader
// that did arrive to start over.
TEST_F(Download, RamLoaderWithoutAcknowledgementIsToldToStartOver)
{
    ::setenv("VLPLINK_DOWNLOAD_WAIT_CAP_MS", "300", 1);
    DownloadBehaviour behaviour;
    behaviour.ackLoader = false;
    DownloadTarget device(sim_, behaviour);
    ASSERT_EQ(DownloadRamFile(Write(Krv(300, 4096, 0).Image()).c_str(), kPort), 1);
    EXPECT_EQ(AwaitEnd(), kFailed);
    for (int i = 0; i < 100 && device.Seen().startBytes == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.Seen().startBytes, 1);
    ExpectCleanedUp();
}

TEST_F(Download, RamImages)
{
    DownloadTarget device(sim_);
    KrvParts plain = Krv(3 * 128 + 5, 1000, 0, 'b');
    plain.firmware.clear();  // the plain RAM image is its loader alone; the length field is only counted
    ASSERT_EQ(DownloadRamFile(Write(plain.Image()).c_str(), kPort), 1000 / 128);
    EXPECT_EQ(AwaitEnd(GetRamDownloadData), kDone);
    EXPECT_EQ(device.Seen().loader, plain.loader);
    ExpectCleanedUp();

    DownloadTarget loaderDevice(sim_);
    const KrvParts withLoader = Krv(300, 4096 + 20, 0);
    ASSERT_EQ(DownloadRamFile(Write(withLoader.Image()).c_str(), kPort), 2);
    EXPECT_EQ(AwaitEnd(), kDone);
    const kp7sim::DownloadSeen seen = loaderDevice.Seen();
    EXPECT_EQ(seen.loader, withLoader.loader);
    EXPECT_EQ(seen.blocksEchoed, 2);
    EXPECT_TRUE(std::equal(withLoader.firmware.begin(), withLoader.firmware.end(), seen.firmware.begin()));
    ExpectCleanedUp();
}

} // namespace
