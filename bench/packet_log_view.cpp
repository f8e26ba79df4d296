// Time from opening the packet log window on a full 8 MiB packet-log card until all of its text is in
// the view, and how late a 10 ms timer on the window thread fires meanwhile (the window must stay
// live). The reference, in the same run, is a plain pass over the same bytes that finds every 0x7F
// with memchr and writes every byte's hex form. Runs offscreen unless a display is set.
#include "card_maker.h"
#include "support/scripted_prompts.h"
#include "reports/packet_log_decode.h"
#include "reports/views/frm_packet_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "best_time.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 8192; // 8 MiB of recorded traffic
constexpr int kWindowRounds = 2;
constexpr int kRounds = 5;

using Bytes = std::vector<std::uint8_t>;

Bytes recorded(cardmaker::Protocol protocol)
{
    const Bytes card = cardmaker::MakePacketLogCard({protocol, kRecords});
    return Bytes(card.begin() + 1024, card.begin() + 1024 + std::size_t{kRecords} * 1024);
}

// Frame starts found and the hex text of every byte: the least a decoder has to do.
std::size_t referencePass(const Bytes& data, std::string& out)
{
    static const char digits[] = "0123456789ABCDEF";
    std::size_t starts = 0;
    const std::uint8_t* p = data.data();
    const std::uint8_t* end = p + data.size();
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, 0x7F, static_cast<std::size_t>(end - p))))) {
        ++starts;
        ++p;
    }
    out.resize(data.size() * 3);
    char* o = out.data();
    for (std::uint8_t b : data) {
        *o++ = digits[b >> 4];
        *o++ = digits[b & 15];
        *o++ = ' ';
    }
    return starts;
}

struct WindowRun {
    double milliseconds = 0;
    double worstLateness = 0;
};

// The worst lateness of the same timer over as long a time with nothing else to do: what the machine's
// load alone costs.
double idleLateness(int milliseconds)
{
    double worst = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worst = std::max(worst, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10.0);
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    sinceTick.start();
    ticker.start();
    loop.exec();
    return worst;
}

// Opens the window and runs the event loop until the window has shown the whole text, with a 10 ms
// timer on the same thread noting how late each of its ticks came.
WindowRun openWindow(const Bytes& data, int displayType, cw::Prompts& prompts)
{
    WindowRun run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.worstLateness = std::max(run.worstLateness, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10.0);
        sinceTick.restart();
    });
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    cw::frmPacketLog window(data, displayType, prompts);
    QObject::connect(&window, &cw::frmPacketLog::loaded, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    QApplication::processEvents();
    run.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    ticker.stop();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cw::ScriptedPrompts prompts;
    // Fonts, style and the first window of the run are set up once, as the main window does in the program.
    openWindow(Bytes(1024, 0x7F), 1, prompts);

    const struct {
        const char* name;
        cardmaker::Protocol protocol;
        int displayType;
        cw::PacketLogMode mode;
    } kinds[] = {{"VLP", cardmaker::Protocol::Vlp, 1, cw::PacketLogMode::Vlp},
                 {"ccTalk", cardmaker::Protocol::CcTalk, 2, cw::PacketLogMode::CcTalk},
                 {"MDB", cardmaker::Protocol::Mdb, 3, cw::PacketLogMode::Mdb},
                 {"raw", cardmaker::Protocol::Vlp, 4, cw::PacketLogMode::Raw}};
    for (const auto& kind : kinds) {
        const Bytes data = recorded(kind.protocol);
        std::string text;
        std::size_t starts = 0;
        const double reference = bestMilliseconds(kRounds, [&] { starts = referencePass(data, text); });
        const double decoder = bestMilliseconds(kRounds, [&] { text = cw::decodePacketLog(data, kind.mode); });
        WindowRun best{1e300, 0};
        double worstLateness = 0;
        for (int r = 0; r < kWindowRounds; ++r) {
            const WindowRun run = openWindow(data, kind.displayType, prompts);
            best.milliseconds = std::min(best.milliseconds, run.milliseconds);
            worstLateness = std::max(worstLateness, run.worstLateness);
        }
        std::printf("%s, %zu bytes (%zu 0x7F), %zu characters of text\n", kind.name, data.size(), starts, text.size());
        std::printf("  window, decoded and shown: %.1f ms (goal < 2000 ms)\n", best.milliseconds);
        std::printf("  decoder alone: %.1f ms\n", decoder);
        std::printf("  reference, memchr + hex pass over the same bytes: %.1f ms\n", reference);
        std::printf("  ratio decoder / reference: %.2f, window / reference: %.2f\n", decoder / reference,
                    best.milliseconds / reference);
        std::printf("  worst lateness of a 10 ms timer on the window thread: %.1f ms (goal < 50 ms); the same timer\n"
                    "  with the thread idle for as long: %.1f ms\n",
                    worstLateness, idleLateness(static_cast<int>(best.milliseconds)));
    }
    return 0;
}
