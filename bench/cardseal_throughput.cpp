// EncryptCardRamData on 1 MiB against OpenSSL's AES-128-ECB on the same buffer; best of several runs.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "cardseal/cardseal.h"

namespace {

// A multiple of the 16-byte AES block, so no partial block is left over in the OpenSSL context
// between runs.
constexpr int kBytes = 1 << 20;
constexpr int kRuns = 7;

// Megabytes (10^6 bytes) per second of the fastest run.
double BestMegabytesPerSecond(const std::function<void()>& encrypt)
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        encrypt();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // For example, 1048576 bytes in 0.01 s give about 104.9 MB/s. The highest rate belongs to
        // the shortest run.
        const double rate = kBytes / took.count() / 1e6;
        best = rate > best ? rate : best;
    }
    return best;
}

}  // namespace

int main()
{
    std::vector<uint8_t> data(kBytes);
    for (int i = 0; i < kBytes; ++i) {
        // The cast keeps the low byte: i = 2 gives 269, stored as 13. As 131 is odd, the pattern
        // takes 256 bytes to repeat.
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                             0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

    const double ours = BestMegabytesPerSecond([&] {
        if (EncryptCardRamData(data.data(), key, kBytes) != 1) {
            std::fputs("EncryptCardRamData refused the buffer\n", stderr);
        }
    });

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // One context serves every run without a new init, because ECB carries no chaining state from
    // call to call. Input and output are the same buffer, so each run encrypts the previous run's
    // output.
    const double reference = BestMegabytesPerSecond([&] {
        int written = 0;
        EVP_EncryptUpdate(ctx, data.data(), &written, data.data(), kBytes);
    });
    EVP_CIPHER_CTX_free(ctx);

    std::printf("EncryptCardRamData, 1 MiB:   %8.1f MB/s\n", ours);
    std::printf("OpenSSL AES-128-ECB, 1 MiB:  %8.1f MB/s\n", reference);
    // Above 1 means EncryptCardRamData was the faster.
    std::printf("ratio cardseal / OpenSSL:    %8.4f\n", ours / reference);
    return 0;
}
