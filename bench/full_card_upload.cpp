// Uploads a full log card (8190 records: a SYNC and eight 128-byte reads each, 73,710 exchanges) from
// the simulated KP7 over a pty through the programmer worker, as the window does, and measures the same
// 73,710 exchanges sent as bare commands in the same run, and the same exchanges' byte counts as a plain
// ping-pong over a pty (the floor of this machine). While the upload runs, a 10 ms timer on the
// user-interface thread records how late it fires: the window's responsiveness. The machine may be
// shared, so the two are measured in alternating rounds and the fastest round of each is compared.
#include "pty_exchanges.h"
#include "support/scripted_prompts.h"
#include "support/kp7_sim.h"
#include "card_maker.h"
#include "station/record_upload.h"
#include "station/views/programmer_worker.h"
#include "vlplink/codec/frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int kPort = cw::test::Kp7Sim::kPort;
constexpr uint32_t kRecords = 8190;
constexpr int kRounds = 3;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The reference: the upload's exchanges as bare commands, without the upload around them.
double RawRoundTrips(cw::Vlp& vlp)
{
    vlp.OpenPort(kPort);
    vlp.SetRetryParameters(1, 0);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t k = 1; k <= kRecords; ++k) {
        vlp.Command(cw::makeCommand({0x11}));
        for (uint32_t part = 0; part < 8; ++part) {
            const uint32_t a = cw::slotABase + k * 1024 + part * 128;
            vlp.Command(cw::makeCommand({0x30, 0x05, 0x15, 0x01, static_cast<uint8_t>(a >> 24),
                                         static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                                         static_cast<uint8_t>(a)}));
        }
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    vlp.CloseComm();
    return seconds;
}

// The floor: each record's nine exchanges (a SYNC and eight reads answered with 128 bytes) as plain
// bytes over a pty, frames of the sizes the link sends and receives.
double PlainPtySeconds()
{
    const uint8_t sync[1] = {0x11};
    const uint8_t read[8] = {0x30, 0x05, 0x15, 0x01, 0x00, 0x10, 0x04, 0x00};
    const uint8_t block[128] = {};
    const size_t oneByte = vlp::BuildFrame(0x80, sync, 1).size();  // the SYNC and its one-byte reply
    const size_t readOut = vlp::BuildFrame(0x80, read, 8).size();
    const size_t replyBlock = vlp::BuildFrame(0x80, block, 128).size();
    std::vector<std::pair<size_t, size_t>> record{{oneByte, oneByte}};
    record.insert(record.end(), 8, {readOut, replyBlock});
    return bench::PlainExchanges(record, static_cast<long>(kRecords) * 9, 1e9).seconds;
}

struct UploadFigures {
    double seconds = 0;
    bool ok = false;
    qint64 worstTimerLateMs = 0;
};

UploadFigures UploadThroughWorker(cw::ProgrammerWorker& worker, const cw::UploadRequest& request)
{
    QProgressBar bar;
    QLabel label;
    UploadFigures figures;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.worstTimerLateMs = std::max(figures.worstTimerLateMs, sinceTick.restart() - 10);
    });
    const auto start = std::chrono::steady_clock::now();
    worker.postAction(
        [&](cw::JobContext& context) -> cw::Finish {
            const bool ok = cw::UploadLogRecords(request, context.vlp, context.prompts, context.progress).ok;
            return [&, ok] {
                figures.seconds = Seconds(std::chrono::steady_clock::now() - start);
                figures.ok = ok;
                loop.quit();
            };
        },
        &bar, &label);
    sinceTick.start();
    ticker.start();
    loop.exec();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const cardmaker::Bytes card = cardmaker::MakeLogCard({static_cast<int>(kRecords)});
    cw::test::Kp7Sim kp7;
    std::string error;
    if (!kp7.Start(&error) || !kp7.Insert(kp7sim::Slot::A, card, "card", &error)) {
        std::fprintf(stderr, "full_card_upload: simulator: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    cw::Vlp vlp((bin / "libvlplink.so").string());
    cw::ScriptedPrompts prompts;

    cw::UploadRequest request;
    request.port = kPort;
    request.cardSlots = {1, 0};
    std::copy_n(card.begin(), 1024, request.cardHeader.begin());
    request.header = cw::parseCardLogHeader(request.cardHeader);
    request.dataFolder = kp7.dir.path();

    cw::ProgrammerWorker worker(vlp, prompts);
    double reference = 1e9;
    double floor = 1e9;
    UploadFigures best{1e9, true, 0};
    qint64 worstLateMs = 0;
    for (int round = 0; round < kRounds && best.ok; ++round) {
        reference = std::min(reference, RawRoundTrips(vlp));
        floor = std::min(floor, PlainPtySeconds());
        const UploadFigures upload = UploadThroughWorker(worker, request);
        best.ok = upload.ok;
        best.seconds = std::min(best.seconds, upload.seconds);
        worstLateMs = std::max(worstLateMs, upload.worstTimerLateMs);
    }
    kp7.Stop();
    if (!best.ok) {
        std::fprintf(stderr, "full_card_upload: the upload failed\n");
        return 1;
    }
    std::printf("full card upload: %u records, %u exchanges, %.2f s (fastest of %d)\n", kRecords, kRecords * 9,
                best.seconds, kRounds);
    std::printf("raw round trips:  %u exchanges, %.2f s (fastest of %d)\n", kRecords * 9, reference, kRounds);
    std::printf("plain pty exchanges: %u exchanges, %.2f s (fastest of %d)\n", kRecords * 9, floor, kRounds);
    std::printf("ratio upload / raw: %.3f (target <= 1.15)\n", best.seconds / reference);
    std::printf("ratio plain pty / upload: %.3f (the upload's speed as a share of the floor)\n",
                floor / best.seconds);
    std::printf("window timer (10 ms) worst lateness during the uploads: %lld ms\n",
                static_cast<long long>(worstLateMs));
    return 0;
}
