// The JSON scanner's tokens per second against RapidJSON's SAX reader on the same document: an array of
// objects shaped like the model texts the application sends (names, numbers, booleans, nested lists).
#include "base/core/InputStream.h"
#include "base/core/JSONScanner.h"
#include "base/core/String.h"

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>

#include <string>

using namespace base::core;
using base::json_scanner::JSONScanner;

namespace {

std::string makeDocument() {
    std::string text = "[";
    for (int i = 0; i < 500; ++i) {
        if (i > 0)
            text += ",";
        text += "{\"class\": \"mavro_core.track\", \"id\": " + std::to_string(1000 + i) +
                ", \"name\": \"Track " + std::to_string(i) + "\", \"volume\": 0." + std::to_string(i % 97) +
                ", \"muted\": " + (i % 2 ? "true" : "false") + ", \"items\": [1, 2, 3, -40000, 2147483648]}";
    }
    return text + "]";
}

std::string const DOCUMENT = makeDocument();

void BM_JsonTokens_JSONScanner(benchmark::State& state) {
    String text(DOCUMENT);
    int64_t tokens = 0;
    for (auto _ : state) {
        SmartPtr<JSONScanner> scanner = JSONScanner::create(text);
        while (true) {
            scanner->readToken();
            SmartPtr<JSONScanner::Token> token(scanner->getToken());
            if (dynamic_cast<JSONScanner::EOSToken*>(token.get()))
                break;
            ++tokens;
        }
    }
    state.SetItemsProcessed(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DOCUMENT.size()));
}
BENCHMARK(BM_JsonTokens_JSONScanner);

// Counts every event; RapidJSON reports keys, values and structure as events, which matches one token
// each except for the separators, which it does not report.
struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
    int64_t events = 0;
    bool Default() {
        ++events;
        return true;
    }
};

void BM_JsonTokens_RapidJSON(benchmark::State& state) {
    int64_t events = 0;
    for (auto _ : state) {
        rapidjson::Reader reader;
        CountingHandler handler;
        rapidjson::StringStream stream(DOCUMENT.c_str());
        reader.Parse(stream, handler);
        events += handler.events;
    }
    state.SetItemsProcessed(events);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DOCUMENT.size()));
}
BENCHMARK(BM_JsonTokens_RapidJSON);

} // namespace
