// MD5 and Base64 against OpenSSL.
#include "base/core/Base64.h"
#include "base/core/MD5.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <random>
#include <vector>

using namespace base::core;

namespace {

// The seed is fixed, so every call with the same count gives the same bytes and both sides of a
// comparison work on identical input.
std::vector<unsigned char> randomBytes(size_t count) {
    std::mt19937 generator(1);
    std::vector<unsigned char> bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

void BM_MD5_ours(benchmark::State& state) {
    auto data = randomBytes(static_cast<size_t>(state.range(0)));
    unsigned char digest[MD5::DIGEST_LENGTH];
    for (auto _ : state) {
        // A new object for each digest, so its construction is part of the measured time, as the
        // repeated init is on the OpenSSL side.
        MD5 md5;
        md5.appendData(data.data(), data.size());
        md5.calculate(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5_ours)->Arg(64)->Arg(1024)->Arg(64 * 1024);

void BM_MD5_openssl(benchmark::State& state) {
    auto data = randomBytes(static_cast<size_t>(state.range(0)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // One context serves all iterations: EVP_DigestInit_ex resets it each time, so its allocation
    // stays outside the timing.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
#if OPENSSL_VERSION_MAJOR >= 3
    // Fetched once: EVP_md5() would look the provider's implementation up again on every init.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
#else
    EVP_MD const* md5 = EVP_md5();
#endif
    for (auto _ : state) {
        EVP_DigestInit_ex(context, md5, nullptr);
        EVP_DigestUpdate(context, data.data(), data.size());
        EVP_DigestFinal_ex(context, digest, &digestLength);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
#if OPENSSL_VERSION_MAJOR >= 3
    // A fetched EVP_MD is a reference the caller owns and must release; the object from EVP_md5()
    // is static and must not be freed, hence the condition.
    EVP_MD_free(md5);
#endif
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5_openssl)->Arg(64)->Arg(1024)->Arg(64 * 1024);

// Ours returns a new malloc block each time; OpenSSL writes into the caller's buffer.
void BM_Base64_ours(benchmark::State& state) {
    auto data = randomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int length = 0;
        char* encoded = base64Encode(data.data(), static_cast<int>(data.size()), &length);
        benchmark::DoNotOptimize(encoded);
        // The block belongs to the caller, so it is freed in the loop and the malloc and free are
        // both timed.
        std::free(encoded);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64_ours)->Arg(16)->Arg(1024)->Arg(64 * 1024);

void BM_Base64_openssl(benchmark::State& state) {
    auto data = randomBytes(static_cast<size_t>(state.range(0)));
    // Four characters for each started group of three bytes, plus the terminating zero that
    // EVP_EncodeBlock writes: 16 bytes make 6 groups, so 4 * 6 + 1 = 25.
    std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
    for (auto _ : state) {
        int length = EVP_EncodeBlock(out.data(), data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64_openssl)->Arg(16)->Arg(1024)->Arg(64 * 1024);

} // namespace
