/* vlplink — host side of the VLP serial link: port, framed commands, bulk reads, verify mode,
 * bar-code widths, firmware download and the packet monitor log.
 *
 * One port at a time, one process-wide link state; callers hold no handle. Plain C linkage; every
 * argument is a 32-bit integer or a pointer to caller-owned memory that is not kept after the call. */
#ifndef VLPLINK_H
#define VLPLINK_H

#include <stddef.h>
#include <stdint.h>

#if defined(VLPLINK_BUILDING)
#define VLP_API __attribute__((visibility("default")))
#else
#define VLP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Command and reply record: 258 bytes, the same layout for both directions.
 * Command: address[0] = device address, address[1] ignored; length = data length L; data[0] = command code.
 * Reply:   result (little-endian 16-bit, read through address[0..1]); length; data[0] = generic reply code. */
typedef struct VlpRecord {
    uint8_t address[2];
    uint8_t length;
    uint8_t data[255];
} VlpRecord;
typedef VlpRecord CommandRecord;
typedef VlpRecord ReplyRecord;

#ifdef __cplusplus
static_assert(sizeof(VlpRecord) == 258, "records are 258 bytes");
static_assert(offsetof(VlpRecord, address) == 0 && offsetof(VlpRecord, length) == 2 && offsetof(VlpRecord, data) == 3,
              "record layout");
#else
_Static_assert(sizeof(VlpRecord) == 258, "records are 258 bytes");
#endif

/* Result codes of a reply record (Command, VLPCommand). Any other value is the first byte of a reply that
 * was not accepted (not 0xF0 and not 0xF2..0xFB), e.g. 241 for 0xF1; a reply with no data counts as the
 * byte 0. */
enum VlpCommandResult {
    VLP_RESULT_NO_PORT = 0,
    VLP_RESULT_REPLY = 1,
    VLP_RESULT_NO_REPLY = 2,
    /* A refused reply whose first byte is 0, 1 or 2 is reported as 0x100 plus that byte, so that it can
     * never be read as "no port", "reply accepted" or "no reply". */
    VLP_RESULT_REFUSED_BASE = 0x100,
    /* Command or VLPCommand with more than 249 data bytes: nothing is sent (the frame cannot hold them). */
    VLP_RESULT_TOO_LONG = 0x200
};

/* Download results. DownloadFile, DownloadArrayData and DownloadRamFile return the number of blocks to
 * send, or one of the start codes. The progress word (GetDownloadData; GetRamDownloadData for a plain RAM
 * image) ends at one of the end codes. */
enum VlpDownloadResult {
    VLP_DOWNLOAD_DONE = 0x100000,
    /* start codes: nothing was sent */
    VLP_DOWNLOAD_FILE_NOT_OPENED = 0x100001,
    VLP_DOWNLOAD_FILE_NOT_READ = 0x100002,
    VLP_DOWNLOAD_NOT_AN_IMAGE = 0x100003,
    VLP_DOWNLOAD_PORT_NOT_OPENED = 0x100004,
    VLP_DOWNLOAD_NO_SYNC = 0x100005,
    VLP_DOWNLOAD_TYPE_TOO_HIGH = 0x100006,
    /* end codes other than VLP_DOWNLOAD_DONE */
    VLP_DOWNLOAD_FAILED = 0x100010,
    VLP_DOWNLOAD_PROGRAM_REFUSED = 0x100011,
    VLP_DOWNLOAD_BLOCK_REFUSED = 0x100012,
    VLP_DOWNLOAD_CLOSE_REFUSED = 0x100013,
    VLP_DOWNLOAD_RESET_REFUSED = 0x100014,
    VLP_DOWNLOAD_FLASH_TOO_OLD = 0x100015,
    VLP_DOWNLOAD_NO_FAST_POLL = 0x100016
};

/* Results of GetBulkData. */
enum VlpBulkResult {
    VLP_BULK_SHORT = 0, /* not every byte asked for arrived in time (or no buffer was given) */
    VLP_BULK_DONE = 1,
    VLP_BULK_PORT_NOT_OPENED = 0x100004,
    VLP_BULK_NO_SYNC = 0x100005
};

/* Phase of a KRV download, in status[2] of GetRamDownloadStatus. */
enum VlpDownloadPhase {
    VLP_PHASE_IDLE = 0x100000,
    VLP_PHASE_LOADER = 0x100001,
    VLP_PHASE_STARTED = 0x100002,
    VLP_PHASE_REOPEN = 0x100003,
    VLP_PHASE_HEADER = 0x100004,
    VLP_PHASE_BLOCKS = 0x100005,
    VLP_PHASE_FILE_START = 0x100006
};

/* Which of the sets above a code belongs to (their values overlap). */
enum VlpCodeSet { VLP_CODES_COMMAND = 0, VLP_CODES_DOWNLOAD = 1, VLP_CODES_BULK = 2, VLP_CODES_PHASE = 3 };

/* The meaning of a code of the given set in a few words of English (a static string); NULL for a value
 * the set does not name. In the command set every refused reply code has the one meaning "refused". */
VLP_API const char* VLPCodeText(int32_t set, int32_t code);

/* Port and settings */
VLP_API int32_t OpenPort(int32_t port);
VLP_API int32_t CloseComm(void);
VLP_API int32_t SetCloseMode(int32_t mode);
VLP_API int32_t SetBaud(int32_t baud);
VLP_API int32_t SetFastBaud(int32_t baud);
VLP_API int32_t GetBaud(void);
VLP_API int32_t SetDTR(int32_t mode);
VLP_API int32_t SetMessageMode(int32_t mode);
VLP_API int32_t SetRetryParameters(const uint8_t* timeoutAndRetries);
VLP_API int32_t SetDownloadVLPAddress(int32_t address);
VLP_API int32_t GetDownloadVLPAddress(void);
VLP_API int32_t SetDownSpeedFlag(int32_t flag);
VLP_API int32_t SetDownloadOptionFlag(int32_t flag);
VLP_API int32_t GetVLPDLLVersion(uint8_t* version, uint8_t* revision);

/* Message sink: fn(text, caption, icon) replaces the default line on standard error.
 * icon: 0 none, 1 warning, 2 error, 3 information. Pass NULL to restore the default. */
typedef void (*VlpMessageFn)(const char* text, const char* caption, int32_t icon);
VLP_API int32_t SetMessageCallback(VlpMessageFn fn);

/* Commands */
VLP_API VlpRecord* Command(VlpRecord* reply, const VlpRecord* command);
VLP_API VlpRecord* VLPCommand(VlpRecord* reply, const VlpRecord* command);
VLP_API int32_t SendString(const uint8_t* bytes, int32_t count);
VLP_API int32_t FlipSeq(void);
VLP_API int32_t VLPKillWaitTime(void);
VLP_API VlpRecord* GetLastTxPacket(VlpRecord* record);
VLP_API VlpRecord* GetLastRxPacket(VlpRecord* record);

/* Bulk data, verification and bar-code data */
VLP_API int32_t GetBulkData(int32_t port, int32_t address, int32_t length, uint8_t* buffer);
VLP_API int32_t SetVerifyMode(int32_t mode);
VLP_API int32_t CheckVerify(const uint8_t* pattern, int32_t patternLength, uint8_t* buffer, uint8_t* count);
VLP_API int32_t ProcessBarCodeData(const uint8_t* widths, int32_t widthCount, uint8_t* digits, uint8_t* digitCount,
                                   uint8_t* classes);

/* Download engine */
VLP_API int32_t DownloadFile(const char* path, int32_t port);
VLP_API int32_t DownloadArrayData(const uint8_t* image, int32_t port);
VLP_API int32_t DownloadRamFile(const char* path, int32_t port);
VLP_API int32_t GetDownloadData(void);
VLP_API int32_t GetRamDownloadData(void);
VLP_API int32_t GetRamDownloadStatus(int32_t* status);

/* Packet monitor log */
VLP_API int32_t VLPLogFile(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* VLPLINK_H */
