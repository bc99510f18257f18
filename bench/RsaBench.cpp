// RSA-1024 decryption of one reply block: the client's decryption (its key, as built at start-up) against the floor,
// the same OpenSSL decrypting with a key that carries its CRT parameters through a context made once. Batches of
// each in turn.
//   rsa_bench.exe [rounds]
#include "bench/BenchSamples.h"
#include "bench/FloorDecryption.h"
#include "service/AccountCipher.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// The benchmark keeps no log.
void ProgramLog(const wchar_t*, int, const wchar_t*, ...) noexcept {}
void ProgramLogRaw(const wchar_t*, int, const wchar_t*) noexcept {}

namespace {

constexpr int kBatch = 200;

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? (std::max)(1, std::atoi(argv[1])) : 10;
    const std::string block = RsaEncryptHex(R"({"token":"3f6c1e0b9d2a47f8a1c5e7b2d4f60918"})");

    bench::FloorDecryption floorKey;
    if (!floorKey.Ready()) {
        std::printf("the floor key could not be made\n");
        return 1;
    }
    if (RsaDecryptHex(block).empty()) {
        std::printf("the client's key does not decrypt\n");
        return 1;
    }

    volatile size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        bench::Clock::time_point start = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            sink = sink + RsaDecryptHex(block).size();
        }
        bench::PrintSample("rsa_decrypt_block", "subject", bench::MillisecondsSince(start) * 1000.0 / kBatch, "us");

        start = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i)
            sink = sink + floorKey.Block();
        bench::PrintSample("rsa_decrypt_block", "floor", bench::MillisecondsSince(start) * 1000.0 / kBatch, "us");
    }
    return 0;
}
