/*
 * Turns a random generator into a sorted plan of faults and plays that plan against the simulator
 * while an action runs. DrawChaos makes the plan; Start switches on what is due at once and hands
 * the rest to a thread that polls the simulator's command count about every millisecond. That
 * thread also ends the lasting faults when their time is up. Release joins the thread before
 * Restore undoes what is still on, so nothing can be switched on afterwards, and Stop then hands
 * back the events that really took effect.
 */
#include "chaos.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends are included: for 1 and 3, random() % 3 gives 0 to 2, so the result is 1 to 3. hi must
// not be below lo; hi = lo - 1 would divide by zero.
int Between(std::mt19937_64& random, int lo, int hi)
{
    return lo + static_cast<int>(random() % static_cast<uint64_t>(hi - lo + 1));
}

const char* KindName(kp7sim::CommandKind kind)
{
    switch (kind) {
    case kp7sim::CommandKind::Any: return "any";
    case kp7sim::CommandKind::Sync: return "sync";
    case kp7sim::CommandKind::Identity: return "identity";
    case kp7sim::CommandKind::MemData: return "memdata";
    case kp7sim::CommandKind::MemoryRead: return "read";
    case kp7sim::CommandKind::Program: return "program";
    case kp7sim::CommandKind::Header: return "header";
    case kp7sim::CommandKind::Block: return "block";
    case kp7sim::CommandKind::Other: return "other";
    }
    return "?";
}

// These kinds end by time, the others after `count` replies. Each kind named here needs its own
// switch-off case in Run().
bool Lasting(ChaosKind kind)
{
    return kind == ChaosKind::Delay || kind == ChaosKind::Stall || kind == ChaosKind::HangUp ||
           kind == ChaosKind::CardOut;
}

} // namespace

const char* ChaosName(ChaosKind kind)
{
    // Indexed by the enum's value, so the order must match ChaosKind.
    static const char* const names[kChaosKinds] = {"silence", "bad-crc",  "wrong-seq", "garbage", "reply-code",
                                                   "delay",   "stall",    "hang-up",   "card-out"};
    return names[static_cast<int>(kind)];
}

std::string Describe(const ChaosEvent& e)
{
    char text[160];
    switch (e.kind) {
    case ChaosKind::ReplyCode:
        // For example "reply-code F1 x2 on read after 14".
        std::snprintf(text, sizeof text, "%s %02X x%d on %s after %d", ChaosName(e.kind), e.code, e.count,
                      KindName(e.only), e.afterCommands);
        break;
    case ChaosKind::Delay:
        std::snprintf(text, sizeof text, "%s %d ms for %d ms after %d", ChaosName(e.kind), e.delayMs, e.lastsMs,
                      e.afterCommands);
        break;
    case ChaosKind::Stall:
    case ChaosKind::HangUp:
    case ChaosKind::CardOut:
        std::snprintf(text, sizeof text, "%s for %d ms after %d", ChaosName(e.kind), e.lastsMs, e.afterCommands);
        break;
    default:
        std::snprintf(text, sizeof text, "%s x%d on %s after %d", ChaosName(e.kind), e.count, KindName(e.only),
                      e.afterCommands);
    }
    return text;
}

std::vector<ChaosEvent> DrawChaos(std::mt19937_64& random, int commands, int most, bool allowCardOut)
{
    static const kp7sim::CommandKind kinds[] = {
        kp7sim::CommandKind::Any,     kp7sim::CommandKind::Any,    kp7sim::CommandKind::Sync,
        kp7sim::CommandKind::MemData, kp7sim::CommandKind::Identity, kp7sim::CommandKind::MemoryRead,
        kp7sim::CommandKind::Program, kp7sim::CommandKind::Header, kp7sim::CommandKind::Block,
        kp7sim::CommandKind::Other};
    // 0xF0 is the programmer's OK: a reply that says OK and carries nothing else.
    static const uint8_t codes[] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6};
    std::vector<ChaosEvent> plan;
    const int n = Between(random, 0, most);
    for (int i = 0; i < n; ++i) {
        ChaosEvent e;
        // Without card-out the upper bound is 7, HangUp. This works only while CardOut is the last
        // enumerator.
        e.kind = static_cast<ChaosKind>(Between(random, 0, allowCardOut ? kChaosKinds - 1 : kChaosKinds - 2));
        // An event placed beyond the commands the action really sends is never switched on.
        e.afterCommands = Between(random, 0, std::max(commands, 1));
        // Every field is drawn whatever the kind, so each event takes the same seven draws from
        // the generator.
        e.count = Between(random, 1, 3);
        e.only = kinds[Between(random, 0, std::size(kinds) - 1)];
        e.code = codes[Between(random, 0, std::size(codes) - 1)];
        // Up to the shortest reply time-out the link uses, one second.
        e.delayMs = Between(random, 50, 1000);
        e.lastsMs = Between(random, 20, 1500);
        plan.push_back(e);
    }
    // Start() and Run() look only at the front of the plan, so an unsorted one would hold back
    // events already due.
    std::sort(plan.begin(), plan.end(),
              [](const ChaosEvent& a, const ChaosEvent& b) { return a.afterCommands < b.afterCommands; });
    return plan;
}

ChaosRunner::ChaosRunner(kp7sim::Simulator& sim, std::vector<ChaosEvent> plan, std::string cardFile,
                         kp7sim::Slot slot)
    : sim_(sim), plan_(std::move(plan)), cardFile_(std::move(cardFile)), slot_(slot)
{
}

ChaosRunner::~ChaosRunner()
{
    // Destroying a thread that is still joinable would end the process.
    if (thread_.joinable())
        Stop();
}

void ChaosRunner::Start()
{
    // The plan counts from here: with 500 commands already received, an event after 14 is due at
    // 514.
    base_ = sim_.CommandsReceived();
    // Events due before the first command are on when the action starts.
    size_t i = 0;
    // Stops at the first lasting event, because only Run() keeps the switch-off times.
    for (; i < plan_.size() && plan_[i].afterCommands == 0 && !Lasting(plan_[i].kind); ++i)
        SwitchOn(plan_[i]);
    plan_.erase(plan_.begin(), plan_.begin() + static_cast<std::ptrdiff_t>(i));
    thread_ = std::thread([this] { Run(); });
}

void ChaosRunner::Run()
{
    struct Off {
        Clock::time_point at;
        ChaosKind kind;
    };
    std::vector<Off> offs;
    size_t next = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The simulator is called without the lock, so Release() can set stopping_ meanwhile.
        lock.unlock();
        const Clock::time_point now = Clock::now();
        for (auto it = offs.begin(); it != offs.end();) {
            if (it->at > now) {
                ++it;
                continue;
            }
            switch (it->kind) {
            case ChaosKind::Delay: sim_.SetReplyDelay(0); break;
            case ChaosKind::Stall: sim_.SetStalled(false); break;
            // When this fails the flag stays set and Restore() tries again.
            case ChaosKind::HangUp:
                if (sim_.Replug())
                    hungUp_ = false;
                break;
            case ChaosKind::CardOut:
                if (sim_.InsertCard(slot_, cardFile_))
                    cardOut_ = false;
                break;
            default: break;
            }
            it = offs.erase(it);
        }
        // At most one event per pass, after the switch-offs, so a fault ending now cannot cancel
        // one just starting.
        if (next < plan_.size() && sim_.CommandsReceived() - base_ >= plan_[next].afterCommands) {
            const ChaosEvent& e = plan_[next++];
            SwitchOn(e);
            if (Lasting(e.kind))
                offs.push_back({Clock::now() + std::chrono::milliseconds(e.lastsMs), e.kind});
        }
        lock.lock();
        // A wake-up missed while the lock was free costs at most this wait.
        wake_.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void ChaosRunner::SwitchOn(const ChaosEvent& e)
{
    switch (e.kind) {
    case ChaosKind::Silence: sim_.InjectFault(kp7sim::Fault::NoReply, e.count, e.only); break;
    case ChaosKind::BadCrc: sim_.InjectFault(kp7sim::Fault::BadCrc, e.count, e.only); break;
    case ChaosKind::WrongSequence: sim_.InjectFault(kp7sim::Fault::WrongSequence, e.count, e.only); break;
    case ChaosKind::Garbage: sim_.InjectFault(kp7sim::Fault::Garbage, e.count, e.only); break;
    case ChaosKind::ReplyCode: sim_.InjectFault(kp7sim::Fault::ReplyCode, e.count, e.only, e.code); break;
    case ChaosKind::Delay: sim_.SetReplyDelay(e.delayMs); break;
    case ChaosKind::Stall: sim_.SetStalled(true); break;
    case ChaosKind::HangUp:
        sim_.HangUp();
        hungUp_ = true;
        break;
    case ChaosKind::CardOut:
        sim_.RemoveCard(slot_);
        cardOut_ = true;
        break;
    }
    // Needs no lock: Start() writes before the thread exists, and Stop() reads after the join.
    applied_.push_back(e);
}

void ChaosRunner::Restore()
{
    sim_.ClearFaults();
    sim_.SetStalled(false);
    sim_.SetReplyDelay(0);
    if (hungUp_ && sim_.Replug())
        hungUp_ = false;
    if (cardOut_ && sim_.InsertCard(slot_, cardFile_))
        cardOut_ = false;
}

// May be called again, as when Stop() follows it: the join is skipped and Restore() repeats.
void ChaosRunner::Release()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    Restore();
}

std::vector<ChaosEvent> ChaosRunner::Stop()
{
    Release();
    return applied_;
}

} // namespace soak
