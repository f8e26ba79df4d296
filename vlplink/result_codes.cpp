// The meanings of the library's result codes, one table for every set of vlplink.h.
#include "vlplink/vlplink.h"

namespace {

// The same number may occur in more than one set, so a row is identified by set and code together.
struct CodeText {
    int32_t set;
    int32_t code;
    const char* text;
};

// The rows are searched from the top, so their order matters only if a set and code were listed
// twice: the first would win. The texts are string literals: the pointers handed out stay valid
// while the library is loaded, and callers must not free them.
constexpr CodeText kTexts[] = {
    {VLP_CODES_COMMAND, VLP_RESULT_NO_PORT, "no port is open"},
    {VLP_CODES_COMMAND, VLP_RESULT_REPLY, "the reply was accepted"},
    {VLP_CODES_COMMAND, VLP_RESULT_NO_REPLY, "no reply came"},
    {VLP_CODES_COMMAND, VLP_RESULT_TOO_LONG, "more than 249 data bytes: nothing was sent"},

    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_DONE, "download finished"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_FILE_NOT_OPENED, "the file failed to open"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_FILE_NOT_READ, "the file failed to read"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_NOT_AN_IMAGE, "not a known image"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_PORT_NOT_OPENED, "the port failed to open"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_NO_SYNC, "the SYNC was not answered with 0xF0"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_TYPE_TOO_HIGH, "the type letter is above \"c\""},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_FAILED,
     "transfer failed (a write failed, an answer did not come in time, the port did not reopen, a block was "
     "refused, or the download was stopped)"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_PROGRAM_REFUSED, "the program command was refused"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_BLOCK_REFUSED, "the header or a block was refused (0xF9)"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_CLOSE_REFUSED, "the closing command 0x16 was refused"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_RESET_REFUSED, "the closing RESET was refused"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_FLASH_TOO_OLD,
     "the device has flash type 2 and the image's version is 108 or lower"},
    {VLP_CODES_DOWNLOAD, VLP_DOWNLOAD_NO_FAST_POLL, "the device did not answer the POLL at the raised speed"},

    {VLP_CODES_BULK, VLP_BULK_SHORT, "not every byte asked for arrived in time"},
    {VLP_CODES_BULK, VLP_BULK_DONE, "every byte asked for arrived"},
    {VLP_CODES_BULK, VLP_BULK_PORT_NOT_OPENED, "the port failed to open"},
    {VLP_CODES_BULK, VLP_BULK_NO_SYNC, "the SYNC was not answered with 0xF0"},

    {VLP_CODES_PHASE, VLP_PHASE_IDLE, "idle"},
    {VLP_CODES_PHASE, VLP_PHASE_FILE_START, "starting"},
    {VLP_CODES_PHASE, VLP_PHASE_STARTED, "started"},
    {VLP_CODES_PHASE, VLP_PHASE_LOADER, "sending the loader"},
    {VLP_CODES_PHASE, VLP_PHASE_REOPEN, "loader acknowledged, reopening the port"},
    {VLP_CODES_PHASE, VLP_PHASE_HEADER, "header sent to the loader"},
    {VLP_CODES_PHASE, VLP_PHASE_BLOCKS, "sending the firmware blocks"},
};

constexpr const char* kRefusedText = "the device refused the command with this reply code";

// The command results that carry a refusing reply code: the code itself, or 0x100 plus codes 0 to 2.
bool IsRefusedResult(int32_t code)
{
    // Mirrors RefusedResult in transaction.cpp, which keeps a code above VLP_RESULT_NO_REPLY as it
    // is and adds the base to lower ones: reply code 1 becomes 0x101 and passes the second test,
    // while 0x103 passes neither. Change both together.
    return (code > VLP_RESULT_NO_REPLY && code <= 0xFF) ||
           (code >= VLP_RESULT_REFUSED_BASE && code <= VLP_RESULT_REFUSED_BASE + VLP_RESULT_NO_REPLY);
}

} // namespace

extern "C" VLP_API const char* VLPCodeText(int32_t set, int32_t code)
{
    for (const CodeText& entry : kTexts)
        if (entry.set == set && entry.code == code)
            return entry.text;
    // Refusing codes have no rows of their own, so one text serves them all. The set is tested
    // too, since the same number in another set is not a reply code.
    if (set == VLP_CODES_COMMAND && IsRefusedResult(code))
        return kRefusedText;
    // An unknown set or code ends here, so a caller must test for null before using the text.
    return nullptr;
}
