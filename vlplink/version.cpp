/*
 * Reports version 3, revision 27 through whichever pointers are not null.
 */
#include "vlplink/vlplink.h"

extern "C" VLP_API int32_t GetVLPDLLVersion(uint8_t* version, uint8_t* revision)
{
    if (version)
        *version = 3;
    if (revision)
        *revision = 27;
    return 1;
}
