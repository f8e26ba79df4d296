/*
 * Keeps an open file descriptor as the card: Insert replaces it, Remove closes it, and Read and
 * Write pass explicit positions, so they share no file offset.
 */
#include "card_slot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kp7sim {

bool CardSlot::Insert(const std::string& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The old card goes only after the new file has opened, so a failed Insert changes nothing.
    Remove();
    fd_ = fd;
    path_ = path;
    return true;
}

void CardSlot::Remove()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

std::vector<uint8_t> CardSlot::Read(uint32_t offset, size_t count) const
{
    std::vector<uint8_t> bytes(count, 0xFF);
    size_t done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got <= 0)
            break;  // end of file: the rest stays erased
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// Loops because pwrite may take fewer bytes than asked. An empty slot gives false, and a failure
// partway leaves the earlier bytes written.
bool CardSlot::Write(uint32_t offset, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t put = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return fd_ >= 0;
}

} // namespace kp7sim
