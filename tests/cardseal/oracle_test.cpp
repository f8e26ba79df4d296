/*
 * Compares the card cipher with OpenSSL's AES-128-ECB on random keys and buffers. Each trial
 * checks encryption and decryption separately, and the first mismatch ends the test with its trial
 * number.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>
#include <random>
#include <vector>

#include "cardseal/aes128.h"
#include "cardseal/cardseal.h"

namespace {

// AES-128-ECB without padding from libcrypto, in the given direction.
std::vector<uint8_t> OpenSslEcb(bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // EVP_CipherUpdate may write up to one block more than its input, hence the spare 16 bytes;
    // the resize below cuts them off.
    std::vector<uint8_t> out(in.size() + 16);
    int written = 0;
    int tail = 0;
    EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0), 1);
    // With padding on, encryption would append a block and decryption would reject most random
    // input.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail), 1);
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, std::size_t n)
{
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        b = static_cast<uint8_t>(rng());
    }
    return v;
}

// Random keys and buffers of one block to three batches (every fill of a last batch), both ways.
TEST(CardCipherOracle, MatchesOpenSslAes128Ecb)
{
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 rng(20261216);
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<uint8_t> key = RandomBytes(rng, 16);
        // The remainder runs from 0 to 3 * kBatchBlocks - 1, so adding 1 rules out an empty
        // buffer, which the cipher refuses.
        const std::vector<uint8_t> plain = RandomBytes(rng, 16 * (1 + rng() % (3 * cardseal::kBatchBlocks)));
        const int32_t length = static_cast<int32_t>(plain.size());
        SCOPED_TRACE("trial " + std::to_string(trial));

        std::vector<uint8_t> data = plain;
        ASSERT_EQ(EncryptCardRamData(data.data(), key.data(), length), 1);
        ASSERT_EQ(data, OpenSslEcb(true, key, plain));

        // Fresh random bytes test decryption independently of the encryption above.
        const std::vector<uint8_t> cipher = RandomBytes(rng, plain.size());
        data = cipher;
        ASSERT_EQ(DecryptCardRamData(data.data(), key.data(), length), 1);
        ASSERT_EQ(data, OpenSslEcb(false, key, cipher));
    }
}

}  // namespace
