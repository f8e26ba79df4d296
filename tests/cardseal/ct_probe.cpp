// Runs the cipher under valgrind memcheck with its secrets marked undefined: memcheck then reports
// every branch and every memory address that depends on them. The control modes leak on purpose so
// the suite can show that such a leak is caught.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cardseal/aes128.h"
#include "cardseal/cardseal.h"
#include "cardseal/card_key.h"

namespace {

constexpr int kBlocks = cardseal::kBatchBlocks + 1;  // a full batch and a partial one

void MarkSecret(void* p, std::size_t n)
{
    VALGRIND_MAKE_MEM_UNDEFINED(p, n);
}

void RunCipher()
{
    uint8_t key[16];
    uint8_t data[16 * kBlocks];
    std::memset(key, 0x5A, sizeof key);
    std::memset(data, 0xC3, sizeof data);
    MarkSecret(key, sizeof key);
    MarkSecret(data, sizeof data);
    EncryptCardRamData(data, key, sizeof data);
    DecryptCardRamData(data, key, sizeof data);
}

void RunCardNumber()
{
    uint8_t block[16];
    std::memset(block, '7', sizeof block);
    MarkSecret(block, sizeof block);
    unsetenv(cardseal::kCardKeyVariable);
    CreateCardNumber(block);
    setenv(cardseal::kCardKeyVariable, "000102030405060708090a0b0c0d0e0f", 1);
    CreateCardNumber(block);
}

// The digits of the key setting are secret too; only whether they were valid is let out.
void RunKeyDecoding()
{
    char text[33] = "00112233445566778899aAbBcCdDeEfF";
    uint8_t key[16];
    MarkSecret(text, 32);
    bool valid = cardseal::DecodeHexKey(text, 32, key);
    VALGRIND_MAKE_MEM_DEFINED(&valid, sizeof valid);
    if (!valid) {
        std::fputs("key text not accepted\n", stderr);
        std::exit(2);
    }
}

// Deliberate leaks for the control runs.
volatile uint8_t sink;

void LeakByBranch()
{
    uint8_t secret[1] = {1};
    MarkSecret(secret, 1);
    if (secret[0] & 1) {
        sink = 1;
    }
}

void LeakByIndex()
{
    static const uint8_t table[256] = {1};
    uint8_t secret[1] = {1};
    MarkSecret(secret, 1);
    sink = table[secret[0]];
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "cipher";
    if (std::strcmp(mode, "control-branch") == 0) {
        LeakByBranch();
    } else if (std::strcmp(mode, "control-index") == 0) {
        LeakByIndex();
    } else {
        RunCipher();
        RunCardNumber();
        RunKeyDecoding();
    }
    return 0;
}
