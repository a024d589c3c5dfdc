// Text costs against the C library and the standard library: UTF-8 into and out of String, and
// the number text forms of StringBuilder.
#include "base/core/String.h"
#include "base/core/StringBuilder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

using namespace base::core;

namespace {

// Mostly ASCII with two- and three-byte sequences and an occasional four-byte one, like typical names.
std::string sampleText(size_t byteCount) {
    // The six pieces are 6, 7, 7, 11, 5 and 6 bytes long, 42 together, and each holds only
    // complete UTF-8 sequences.
    static char const* const pieces[] = {"Track ",      "Spur \xC3\xBC",     "\xE9\x9F\xB3\xE6\xA5\xBD ",
                                         "mix-bus 12 ", "\xF0\x9F\x8E\xB9 ", "caf\xC3\xA9 "};
    std::string text;
    // Whole pieces are appended until the length is reached, so no sequence is cut and the text
    // may overshoot: for 4096 bytes, 97 rounds give 4074 and four more pieces end at 4105.
    for (size_t i = 0; text.size() < byteCount; ++i)
        text += pieces[i % 6];
    return text;
}

// A lower bound for the sample; the rates are computed from text.size(), the real length.
constexpr int64_t TEXT_BYTES = 4096;

void BM_Utf8Decode_String(benchmark::State& state) {
    std::string text = sampleText(TEXT_BYTES);
    for (auto _ : state) {
        // Built anew in each iteration, so the cost of creating and destroying the String is part
        // of the time.
        String s(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(s.getChars());
    }
    // All four UTF-8 benchmarks count the UTF-8 side, so decoding and encoding rates compare
    // directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8Decode_String);

void BM_Utf8Decode_iconv(benchmark::State& state) {
    std::string text = sampleText(TEXT_BYTES);
    // Naming the byte order keeps iconv from putting a byte order mark before the output.
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    // iconv_open signals failure with -1 cast to iconv_t, not with null.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // One UTF-8 byte gives at most one character of four bytes, so four times the input is enough
    // even for pure ASCII.
    std::vector<char> out(4 * text.size() + 4);
    for (auto _ : state) {
        // iconv advances both pointers and lowers both counts, so they are set afresh here;
        // otherwise the second iteration would find no input left.
        char* in = text.data();
        size_t inLeft = text.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8Decode_iconv);

void BM_Utf8Encode_getStdString(benchmark::State& state) {
    std::string text = sampleText(TEXT_BYTES);
    String s(text.data(), static_cast<int>(text.size()));
    for (auto _ : state) {
        // Each iteration fills a new std::string, while the iconv counterpart reuses one output
        // buffer.
        std::string bytes = s.getStdString();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8Encode_getStdString);

void BM_Utf8Encode_iconv(benchmark::State& state) {
    std::string text = sampleText(TEXT_BYTES);
    String s(text.data(), static_cast<int>(text.size()));
    iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // Encoding gives back the bytes the String was made from, so their count is enough room.
    std::vector<char> out(text.size() + 4);
    for (auto _ : state) {
        // iconv wants a non-const char pointer but only reads the input.
        char* in = reinterpret_cast<char*>(const_cast<uint32_t*>(s.getChars()));
        // The length counts 32-bit characters and iconv counts bytes, hence the factor of four.
        size_t inLeft = 4 * s.getLength();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8Encode_iconv);

// Eight values, as in INTS; the item counts below use a literal 8 and must follow if either list
// changes.
constexpr double DOUBLES[] = {0.1, 2.0, -1234.5678, 1e20, 3.141592653589793, 6.02214076e23, -0.0001, 440.0};
constexpr int INTS[] = {0, 7, -42, 1000, 48000, -2147483647, 65535, 123456789};

void BM_FormatDouble_StringBuilder(benchmark::State& state) {
    StringBuilder text;
    for (auto _ : state) {
        for (double value : DOUBLES) {
            // Without this the numbers would pile up in the builder and the text would grow with
            // every iteration.
            text.clear();
            text.append(value);
            benchmark::DoNotOptimize(text.getConstBuffer());
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FormatDouble_StringBuilder);

// The same form as "%g": general notation, 6 significant digits.
void BM_FormatDouble_toChars(benchmark::State& state) {
    char text[64];
    for (auto _ : state) {
        for (double value : DOUBLES) {
            // to_chars writes no terminating zero; result.ptr marks the end of the text.
            auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
            benchmark::DoNotOptimize(result.ptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FormatDouble_toChars);

void BM_FormatInt_StringBuilder(benchmark::State& state) {
    StringBuilder text;
    for (auto _ : state) {
        for (int value : INTS) {
            text.clear();
            text.append(value);
            benchmark::DoNotOptimize(text.getConstBuffer());
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FormatInt_StringBuilder);

void BM_FormatInt_toChars(benchmark::State& state) {
    // The longest value, -2147483647, takes 11 characters.
    char text[16];
    for (auto _ : state) {
        for (int value : INTS) {
            auto result = std::to_chars(text, text + sizeof text, value);
            benchmark::DoNotOptimize(result.ptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FormatInt_toChars);

} // namespace
