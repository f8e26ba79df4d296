// Exports that only store or read a library-wide setting.
#include "vlplink/link_internal.h"
#include "vlplink/vlplink.h"

using vlp::Settings;

extern "C" VLP_API int32_t SetCloseMode(int32_t mode)
{
    // Only the low 16 bits count: 0x10000 stores false, 0x10001 stores true.
    Settings().closeMode.store(static_cast<int16_t>(mode & 0xFFFF) != 0);
    return 1;
}

extern "C" VLP_API int32_t SetMessageMode(int32_t mode)
{
    Settings().messageMode.store(mode > 0);
    return 1;
}

extern "C" VLP_API int32_t SetRetryParameters(const uint8_t* timeoutAndRetries)
{
    // Null leaves both settings as they are. Otherwise two bytes are read: seconds, then re-sends;
    // SyncAnswered later overwrites both.
    if (timeoutAndRetries) {
        Settings().replyTimeoutSeconds.store(timeoutAndRetries[0]);
        Settings().retryCount.store(timeoutAndRetries[1]);
    }
    return 0;
}

extern "C" VLP_API int32_t SetDownloadVLPAddress(int32_t address)
{
    // A negative value ends the override, and commands use their own address again.
    Settings().addressOverride.store(address);
    return 1;
}

extern "C" VLP_API int32_t GetDownloadVLPAddress(void)
{
    const int32_t address = Settings().addressOverride.load();
    // 0 is returned both for no override and for an override of 0.
    return address >= 0 ? address : 0;
}

extern "C" VLP_API int32_t SetDownSpeedFlag(int32_t flag)
{
    Settings().downSpeedFlag.store(flag);
    return 1;
}

extern "C" VLP_API int32_t SetDownloadOptionFlag(int32_t flag)
{
    // Higher bits are dropped: 0x101 is stored as 1.
    Settings().downloadOptionFlag.store(static_cast<uint8_t>(flag & 0xFF));
    return 1;
}
