// Driver for fuzz targets in ordinary builds: feeds each file named on the command line, then a fixed
// number of pseudo-random inputs (random bytes, and random bytes spliced into the previous input) to
// LLVMFuzzerTestOneInput. Deterministic seed so a failure reproduces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    long rounds = 10000;
    unsigned long seed = 12345;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::strtoul(argv[++i], nullptr, 10);
        } else {
            std::ifstream in(argv[i], std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
    }
    std::mt19937_64 rng(seed);
    std::vector<uint8_t> buf;
    const size_t sizes[] = {0, 1, 2, 3, 5, 8, 16, 127, 128, 129, 255, 256, 1023, 1024, 1025, 4096, 9000};
    for (long r = 0; r < rounds; ++r) {
        if (r % 4 == 0 || buf.empty()) {
            buf.resize(sizes[rng() % (sizeof sizes / sizeof sizes[0])] + rng() % 3);
            for (auto& b : buf)
                b = static_cast<uint8_t>(rng());
        } else {
            // Mutate: overwrite a few bytes with values that tend to reach edge paths.
            static const uint8_t special[] = {0x00, 0x01, 0x7F, 0x80, 0xF0, 0xFF};
            for (int k = 0; k < 4; ++k) {
                size_t at = rng() % buf.size();
                buf[at] = (rng() & 1) ? special[rng() % sizeof special] : static_cast<uint8_t>(rng());
            }
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs ran without a fault\n", rounds);
    return 0;
}
