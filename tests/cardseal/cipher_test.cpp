/*
 * Exercises the card cipher through the two exported calls, which return 1 or 0, and through
 * RunCardCipher, which returns a code that tells refusals apart. Data is transformed in place, so
 * the comparisons need a separate copy of the plaintext or the expected ciphertext. The tests go
 * from published single blocks to a buffer spanning several batches, then to refused arguments and
 * parallel calls. They share only constant tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "cardseal/cardseal.h"
#include "cardseal/card_cipher.h"
#include "cardseal/card_key.h"
#include "hex.h"

using cardseal::Direction;

namespace {

// Key, plaintext and ciphertext are hex text of 32 digits, that is 16 bytes or one block each.
struct Vector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix C.1 and the worked example of appendix B.
const Vector kVectors[] = {
    {"C1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
};

TEST(CardCipher, KnownVectorsBothWays)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        const std::vector<uint8_t> key = FromHex(v.key);
        std::vector<uint8_t> data = FromHex(v.plain);
        ASSERT_EQ(EncryptCardRamData(data.data(), key.data(), 16), 1);
        EXPECT_EQ(data, FromHex(v.cipher));
        // Decryption starts from the ciphertext the line above left in the buffer, so a failed
        // encryption must end the test first; hence ASSERT.
        ASSERT_EQ(DecryptCardRamData(data.data(), key.data(), 16), 1);
        EXPECT_EQ(data, FromHex(v.plain));
    }
}

// Blocks are independent (ECB) and the blocks processed together must not mix: every block of a
// buffer of two full batches and a partial one equals its single-block encryption.
TEST(CardCipher, MultiBlockEqualsBlockByBlock)
{
    const std::vector<uint8_t> key = FromHex(kVectors[1].key);
    std::vector<uint8_t> data((2 * cardseal::kBatchBlocks + 3) * 16);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The pattern repeats only after 256 bytes, so blocks less than 16 apart differ, except
        // for the pair made equal below. A swap of neighbouring blocks would therefore show.
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::memcpy(&data[16], &data[0], 16);  // blocks 0 and 1 equal
    std::vector<uint8_t> expected = data;
    // One block per call means no other block can influence the result, which makes this the
    // reference for the single large call.
    for (std::size_t off = 0; off < expected.size(); off += 16) {
        ASSERT_EQ(EncryptCardRamData(&expected[off], key.data(), 16), 1);
    }
    const std::vector<uint8_t> plain = data;
    ASSERT_EQ(EncryptCardRamData(data.data(), key.data(), static_cast<int32_t>(data.size())), 1);
    EXPECT_EQ(data, expected);
    // Equal plaintext blocks must give equal ciphertext blocks; any chaining or position-dependent
    // step would break this.
    EXPECT_EQ(0, std::memcmp(&data[0], &data[16], 16));
    ASSERT_EQ(DecryptCardRamData(data.data(), key.data(), static_cast<int32_t>(data.size())), 1);
    EXPECT_EQ(data, plain);
}

// The code is what RunCardCipher returns; the exports report the same refusal as a plain 0.
struct Refusal {
    const char* name;
    bool withData;
    bool withKey;
    int32_t keyLength;
    int32_t length;
    int32_t code;
};

// The key is checked before the data, so a case with both wrong reports the key.
const Refusal kRefusals[] = {
    {"no data", false, true, 16, 16, cardseal::kCipherBadData},
    {"no key", true, false, 16, 16, cardseal::kCipherBadKey},
    {"neither", false, false, 16, 16, cardseal::kCipherBadKey},
    {"key length 15", true, true, 15, 16, cardseal::kCipherBadKey},
    {"key length 32", true, true, 32, 16, cardseal::kCipherBadKey},
    {"key length 15, length 15", true, true, 15, 15, cardseal::kCipherBadKey},
    {"length 0", true, true, 16, 0, cardseal::kCipherBadData},
    {"length 15", true, true, 16, 15, cardseal::kCipherBadData},
    {"length 17", true, true, 16, 17, cardseal::kCipherBadData},
    {"length 31", true, true, 16, 31, cardseal::kCipherBadData},
    {"length -16", true, true, 16, -16, cardseal::kCipherBadData},
};

TEST(CardCipher, RefusedCallsReturnTheirCodeAndLeaveDataAlone)
{
    const std::vector<uint8_t> key = FromHex(kVectors[0].key);
    // Two whole blocks, so lengths 17 and 31 stay inside the buffer. A cipher that processed the
    // first whole block before noticing the odd remainder would change the data and fail the
    // comparison.
    const std::vector<uint8_t> original = FromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        for (Direction d : {Direction::Encrypt, Direction::Decrypt}) {
            std::vector<uint8_t> data = original;
            uint8_t* dataPtr = r.withData ? data.data() : nullptr;
            const uint8_t* keyPtr = r.withKey ? key.data() : nullptr;
            EXPECT_EQ(cardseal::RunCardCipher(d, keyPtr, r.keyLength, dataPtr, r.length), r.code);
            EXPECT_EQ(data, original);
        }
        if (r.keyLength != 16) {
            continue;  // the exports always pass key length 16
        }
        std::vector<uint8_t> data = original;
        uint8_t* dataPtr = r.withData ? data.data() : nullptr;
        const uint8_t* keyPtr = r.withKey ? key.data() : nullptr;
        EXPECT_EQ(EncryptCardRamData(dataPtr, keyPtr, r.length), 0);
        EXPECT_EQ(DecryptCardRamData(dataPtr, keyPtr, r.length), 0);
        EXPECT_EQ(data, original);
    }
}

TEST(CardCipher, SucceedsWithCodeZero)
{
    std::vector<uint8_t> key = FromHex(kVectors[0].key);
    std::vector<uint8_t> data(32);
    // Success is kCipherDone here, whereas the exports return 1 for it.
    EXPECT_EQ(cardseal::RunCardCipher(Direction::Encrypt, key.data(), 16, data.data(), 32), cardseal::kCipherDone);
}

// Stateless: threads with their own keys and buffers get the same results as one thread alone.
TEST(CardCipher, ConcurrentCallsDoNotDisturbEachOther)
{
    constexpr int kThreads = 4;
    constexpr int kBytes = 64 * 16;
    std::vector<std::vector<uint8_t>> keys(kThreads, std::vector<uint8_t>(16));
    std::vector<std::vector<uint8_t>> expected(kThreads, std::vector<uint8_t>(kBytes));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < 16; ++i) {
            // Keys start 31 apart: thread 0 has bytes 0 to 15, thread 1 has 31 to 46. State
            // leaking between calls would thus change a result.
            keys[t][i] = static_cast<uint8_t>(t * 31 + i);
        }
        for (int i = 0; i < kBytes; ++i) {
            expected[t][i] = static_cast<uint8_t>(i ^ t);
        }
        // The expected ciphertexts are finished on this one thread before any worker starts, and
        // the workers only read them.
        ASSERT_EQ(EncryptCardRamData(expected[t].data(), keys[t].data(), kBytes), 1);
    }
    // One int per thread lets each worker write its own element without a lock. A vector<bool>
    // would pack the flags into shared words and create a data race.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the vectors are captured by
        // reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<uint8_t> data(kBytes);
                for (int i = 0; i < kBytes; ++i) {
                    data[i] = static_cast<uint8_t>(i ^ t);
                }
                EncryptCardRamData(data.data(), keys[t].data(), kBytes);
                // Adds 1 for each differing round. The call's return value needs no check of its
                // own: data left unencrypted differs from the expected ciphertext and is counted.
                mismatches[t] += data != expected[t];
            }
        });
    }
    // The counts may be read only after every worker has been joined.
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
