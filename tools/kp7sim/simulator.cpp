// The simulator's life: the pty, the serving thread, framing of replies and the faults applied to them.
#include "kp7sim.h"

#include "vlplink/codec/crc16.h"
#include "vlplink/codec/frame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kp7sim {

namespace {

// Stray bytes sent before a reply by the garbage fault; no 0x7F among them, so they cannot be taken
// for a frame start.
constexpr uint8_t kGarbage[] = {0x00, 0x55, 0xAA, 0x13, 0xFF, 0x80};

} // namespace

Simulator::Simulator() = default;

Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string* error)
{
    std::lock_guard lock(mutex_);
    if (running_.load())
        return true;
    if (!pty_.Open(error))
        return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        pty_.Close();
        if (error)
            *error = "eventfd failed";
        return false;
    }
    receiver_ = vlp::FrameReceiver();
    repeat_ = {};
    outgoing_.clear();
    running_.store(true);
    thread_ = std::thread(&Simulator::Serve, this);
    return true;
}

void Simulator::StopThread()
{
    if (!thread_.joinable())
        return;
    running_.store(false);
    Wake();
    thread_.join();
    ::close(wakeFd_);
    wakeFd_ = -1;
}

void Simulator::Stop()
{
    StopThread();
    std::lock_guard lock(mutex_);
    delayed_.clear();  // replies of a programmer that is gone
    outgoing_.clear();
    pty_.Close();
}

void Simulator::HangUp() { Stop(); }

bool Simulator::Replug(std::string* error)
{
    Stop();
    {
        // Powered up again, the programmer starts afresh: it reads frames (a download's raw mode that the
        // host gave up is over), its firmware is not hung and no write dialogue is open.
        std::lock_guard lock(mutex_);
        rawHandler_ = nullptr;
        dialogue_ = {};
        stalled_.store(false);
    }
    if (!Start(error))
        return false;
    std::lock_guard lock(mutex_);
    return portMapFile_.empty() || WritePortMap(portMapFile_, portMapNumber_, portMapDriver_);
}

std::string Simulator::SlavePath() const
{
    std::lock_guard lock(mutex_);
    return pty_.SlavePath();
}

bool Simulator::WritePortMap(const std::string& file, int port, const std::string& driver)
{
    std::lock_guard lock(mutex_);
    portMapFile_ = file;
    portMapNumber_ = port;
    portMapDriver_ = driver;
    // Written beside the target and renamed over it, so a reader never sees half a line.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "COM" << port << ' ' << pty_.SlavePath() << ' ' << driver << '\n';
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    return !ec;
}

bool Simulator::InsertCard(Slot slot, const std::string& path, std::string* error)
{
    std::lock_guard lock(mutex_);
    return SlotOf(slot).Insert(path, error);
}

void Simulator::RemoveCard(Slot slot)
{
    std::lock_guard lock(mutex_);
    SlotOf(slot).Remove();
}

bool Simulator::HasCard(Slot slot) const
{
    std::lock_guard lock(mutex_);
    return SlotOf(slot).HasCard();
}

void Simulator::SetFirmwareVersion(int version)
{
    std::lock_guard lock(mutex_);
    firmwareVersion_ = version < 0 ? 0 : version > 999 ? 999 : version;
}

void Simulator::InjectFault(Fault fault, int count, CommandKind only, uint8_t code)
{
    std::lock_guard lock(mutex_);
    faults_.Arm(fault, count, only, code);
}

void Simulator::SetReplyDelay(int milliseconds) { replyDelayMs_.store(milliseconds < 0 ? 0 : milliseconds); }

void Simulator::ClearFaults()
{
    {
        std::lock_guard lock(mutex_);
        faults_.Clear();
        replyDelayMs_.store(0);
    }
    SetStalled(false);
}

void Simulator::SetStalled(bool stalled)
{
    stalled_.store(stalled);
    // The serving thread looks at the flag again before its next wait on the pty.
    std::lock_guard lock(mutex_);
    Wake();
}

void Simulator::Wake()
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

int Simulator::CommandsReceived(CommandKind kind) const
{
    std::lock_guard lock(mutex_);
    return received_[static_cast<int>(kind)];
}

std::vector<uint8_t> Simulator::LastCommand() const
{
    std::lock_guard lock(mutex_);
    return lastCommand_;
}

void Simulator::SetCommandHandler(CommandHandler handler)
{
    std::lock_guard lock(mutex_);
    commandHandler_ = std::move(handler);
}

void Simulator::SetRawHandler(RawHandler handler)
{
    std::lock_guard lock(mutex_);
    rawHandler_ = std::move(handler);
}

bool Simulator::WriteRaw(const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(mutex_);
    if (!delayed_.empty()) {
        delayed_.push_back({delayed_.back().due, std::vector<uint8_t>(bytes, bytes + count)});
        return pty_.IsOpen();
    }
    return WriteNow(bytes, count);
}

bool Simulator::WriteNow(const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(mutex_);
    if (!pty_.IsOpen())
        return false;
    const bool waiting = !outgoing_.empty();
    outgoing_.insert(outgoing_.end(), bytes, bytes + count);
    FlushOutgoing();
    if (!waiting && !outgoing_.empty())
        Wake();  // Serve waits for room in the pty from now on
    return true;
}

void Simulator::FlushOutgoing()
{
    size_t done = 0;
    while (done < outgoing_.size() && pty_.IsOpen()) {
        const ssize_t written = ::write(pty_.MasterFd(), outgoing_.data() + done, outgoing_.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN) {
            done = outgoing_.size();  // a broken pty takes nothing more
            break;
        }
        if (written <= 0)
            break;  // full: the host is not reading
        done += static_cast<size_t>(written);
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(done));
}

void Simulator::SendReply(const std::vector<uint8_t>& data)
{
    std::lock_guard lock(mutex_);
    repeat_.reply = data;
    repeat_.answered = true;
    const CommandKind kind = replyKind_;
    if (faults_.Take(Fault::NoReply, kind))
        return;
    const bool garbage = faults_.Take(Fault::Garbage, kind);
    std::vector<uint8_t> wire;
    if (garbage)
        wire.assign(std::begin(kGarbage), std::end(kGarbage));
    const std::vector<uint8_t> frame = ReplyFrame(data, kind);
    wire.insert(wire.end(), frame.begin(), frame.end());
    if (const int delay = replyDelayMs_.load(); delay > 0) {
        // Each reply is late by the delay after the one before it went out, as a programmer that waits
        // before every reply and reads its next command only then.
        const auto now = std::chrono::steady_clock::now();
        const auto from = delayed_.empty() ? now : std::max(now, delayed_.back().due);
        delayed_.push_back({from + std::chrono::milliseconds(delay), std::move(wire)});
        return;
    }
    WriteRaw(wire.data(), wire.size());
}

int Simulator::WriteDueReplies()
{
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    while (!delayed_.empty() && delayed_.front().due <= now) {
        WriteNow(delayed_.front().bytes.data(), delayed_.front().bytes.size());
        delayed_.pop_front();
    }
    if (delayed_.empty())
        return -1;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(delayed_.front().due - now).count();
    return static_cast<int>(wait) + 1;
}

std::vector<uint8_t> Simulator::ReplyFrame(const std::vector<uint8_t>& data, CommandKind kind)
{
    const std::vector<uint8_t> body = faults_.Take(Fault::ReplyCode, kind) ? std::vector<uint8_t>{faults_.Code()} : data;
    uint8_t address = replyAddress_;
    if (faults_.Take(Fault::WrongSequence, kind))
        address ^= vlp::kSequenceBit;
    std::vector<uint8_t> frame{vlp::kFrameStart, address, static_cast<uint8_t>(body.size())};
    frame.insert(frame.end(), body.begin(), body.end());
    const uint16_t crc = vlp::Crc16::Of(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    if (faults_.Take(Fault::BadCrc, kind))
        frame[frame.size() - 2] ^= 0x5A;
    return vlp::StuffFrame(frame.data(), frame.size());
}

void Simulator::Serve()
{
    uint8_t buffer[4096];
    int nextReplyMs = -1;
    while (running_.load()) {
        bool sending = false;
        {
            std::lock_guard lock(mutex_);
            sending = !outgoing_.empty();
        }
        // A negative descriptor is left out of the wait: stalled, the pty is not read at all; with nothing
        // waiting to go out, room in it is not waited for.
        const int master = pty_.MasterFd();
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {stalled_.load() ? -1 : master, POLLIN, 0},
                         {sending ? master : -1, POLLOUT, 0}};
        if (::poll(fds, 3, nextReplyMs) < 0 && errno != EINTR)
            return;
        if (!running_.load())
            return;
        if (fds[2].revents) {
            std::lock_guard lock(mutex_);
            FlushOutgoing();
        }
        nextReplyMs = WriteDueReplies();
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
        }
        if (!(fds[1].revents & POLLIN))
            continue;
        const ssize_t got = ::read(pty_.MasterFd(), buffer, sizeof buffer);
        if (got <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no busy loop on a broken pty
            continue;
        }
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < got && running_.load(); ++i)
            HandleByte(buffer[i]);
        nextReplyMs = WriteDueReplies();
    }
}

void Simulator::HandleByte(uint8_t byte)
{
    if (rawHandler_) {
        const RawHandler handler = rawHandler_;  // the handler may replace itself
        handler(*this, byte);
        return;
    }
    if (receiver_.Feed(byte) == vlp::FrameReceiver::Event::Frame)
        HandleFrame();
}

void Simulator::HandleFrame()
{
    const uint8_t* data = receiver_.Data();
    const size_t length = static_cast<size_t>(receiver_.DataLength());
    replyAddress_ = receiver_.Frame()[1];
    std::vector<uint8_t> frame{replyAddress_};
    frame.insert(frame.end(), data, data + length);
    // A frame with the sequence bit and bytes of the one before is the host sending it again because
    // the reply did not reach it: the programmer answers it again and does not act on it twice.
    const bool repeated = repeat_.answered && frame == repeat_.frame;
    replyKind_ = repeated ? repeat_.kind : Classify(data, length);
    ++received_[static_cast<int>(CommandKind::Any)];
    if (replyKind_ != CommandKind::Any)
        ++received_[static_cast<int>(replyKind_)];
    lastCommand_.assign(data, data + length);
    if (repeated) {
        const std::vector<uint8_t> reply = repeat_.reply;
        SendReply(reply);
        return;
    }
    repeat_ = {std::move(frame), replyKind_, {}, false};
    Answer(replyKind_, data, length);
}

} // namespace kp7sim
