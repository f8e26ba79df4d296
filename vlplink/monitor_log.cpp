// The packet monitor log: a text trace of every frame sent and received while it is switched on.
// Writes come from the caller's thread (or the download thread) and from the receive thread, so the
// file and its counters sit behind one mutex; the on flag lets the hooks return at once while it is off.
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/monitor_format.h"
#include "vlplink/vlplink.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace vlp {

namespace {

struct MonitorLog {
    std::mutex mutex;
    std::atomic<bool> on{false};
    std::FILE* file = nullptr;
    int64_t startMs = 0;
    int64_t previousElapsedMs = 0;
    uint32_t sequence = 0;
    bool lastWasPoll = false;
};

MonitorLog& Log()
{
    static MonitorLog* log = new MonitorLog;  // the unload hook closes it after static destructors ran
    return *log;
}

// Milliseconds since the previous entry; the caller holds the mutex.
int64_t SincePrevious(MonitorLog& log)
{
    const int64_t elapsed = ClockMs() - log.startMs;
    const int64_t since = elapsed - log.previousElapsedMs;
    log.previousElapsedMs = elapsed;
    return since;
}

// Write errors are not reported: the trace must never disturb the transaction it describes.
void Append(MonitorLog& log, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), log.file);
    std::fflush(log.file);
}

void Close(MonitorLog& log)
{
    log.on.store(false);
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Runs write with the log held, but only while logging is on; the flag spares the lock while it is off.
template <typename Write>
void WhileOn(Write write)
{
    MonitorLog& log = Log();
    if (!log.on.load())
        return;
    std::lock_guard lock(log.mutex);
    if (log.file)
        write(log);
}

} // namespace

void MonitorLogTransmit(const uint8_t* bytes, size_t count)
{
    WhileOn([&](MonitorLog& log) {
        log.lastWasPoll = count > 3 && bytes[3] == 0x07;
        Append(log, TransmitEntry(bytes, count, log.sequence++, LocalNow(), SincePrevious(log)));
    });
}

void MonitorLogReceived(const uint8_t* frame, size_t count)
{
    WhileOn([&](MonitorLog& log) {
        Append(log, ReceivedEntry(frame, count, log.lastWasPoll, SincePrevious(log)));
    });
}

void MonitorLogNoReply()
{
    WhileOn([](MonitorLog& log) { Append(log, kNoReplyEntry); });
}

void MonitorLogOnUnload()
{
    std::lock_guard lock(Log().mutex);
    Close(Log());
}

} // namespace vlp

extern "C" VLP_API int32_t VLPLogFile(const char* path)
{
    using namespace vlp;
    if (!path)
        return 0;
    MonitorLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (path[0] == '0') {
        Close(log);
        return 1;
    }
    // Binary mode so the CR LF line ends reach the file as they are.
    std::FILE* file = std::fopen(path, "ab");
    if (!file)
        return 0;
    Close(log);
    log.file = file;
    log.startMs = ClockMs();
    // A new trace starts its relative times afresh, so its first entry cannot show a negative time.
    log.previousElapsedMs = 0;
    log.sequence = 0;
    log.lastWasPoll = false;
    log.on.store(true);
    return 1;
}
