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

/* Result codes of a reply record. Any other value is the first byte of a reply that was not accepted
 * (not 0xF0 and not 0xF2..0xFB), e.g. 241 for 0xF1; a reply with no data counts as the byte 0. */
enum {
    VLP_RESULT_NO_PORT = 0,
    VLP_RESULT_REPLY = 1,
    VLP_RESULT_NO_REPLY = 2,
    /* A refused reply whose first byte is 0, 1 or 2 is reported as 0x100 plus that byte, so that it can
     * never be read as "no port", "reply accepted" or "no reply". */
    VLP_RESULT_REFUSED_BASE = 0x100,
    /* Command or VLPCommand with more than 249 data bytes: nothing is sent (the frame cannot hold them). */
    VLP_RESULT_TOO_LONG = 0x200
};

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
