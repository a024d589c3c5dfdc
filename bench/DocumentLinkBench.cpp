// The Link node's work per chunk of 1024 frames at 48 kHz on a session of its own, running locked to it,
// against the library's own calls that the chunk makes (audio session state capture, two beatAtTime
// lookups, commit) alone. A session goes on the network when it is enabled: these run only inside a private
// network namespace (see bench/README.md) and skip elsewhere. Not run by CI.
#include "base/core/TemporaryAllocator.h"
#include "base/core/Time.h"
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/AbletonLinkComponentClass.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/LinkSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr unsigned int FRAMES = 1024;
constexpr double RATE = 48000.0;
constexpr int64_t CHUNK_NS = int64_t(FRAMES) * 1000000000 / 48000;

bool inPrivateNetwork(benchmark::State& state) {
    if (std::getenv("QUENDA_LINK_PRIVATE_NETWORK") != nullptr)
        return true;
    state.SkipWithError("a Link session: run inside a private network namespace (bench/README.md)");
    return false;
}

base::core::SmartPtr<mvr::core::AbletonLinkComponent> activeLink() {
    documentbench::model();
    if (base::core::getAllocatorForSize(64) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
    base::core::SmartPtr<mvr::core::AbletonLinkComponent> link(dynamic_cast<mvr::core::AbletonLinkComponent*>(
        documentbench::withDefaults(mvr::core::AbletonLinkComponentClass::getInstance()).get()));
    // No engine: the message is dropped, the session stays in the holder.
    link->activateLink(120.0);
    return link;
}

void BM_LinkNodeChunk(benchmark::State& state) {
    if (!inPrivateNetwork(state))
        return;
    base::core::SmartPtr<mvr::core::AbletonLinkComponent> link = activeLink();
    auto node = std::make_unique<mvr::core::AbletonLinkComponentNode>(link.get());
    std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithDouble(120.0)->addOwnedPointer(
        new mvr::core::HeldLinkSession(link->getHolder()->instance)));
    node->onMessage(mvr::core::AbletonLinkComponent::ACTIVATE, arguments.get());
    arguments->handOverOwnedPointers();
    node->onMessage(mvr::core::AbletonLinkComponent::RESET_BEAT_TIME, nullptr);
    engine::Context context;
    context.setSampleRate(RATE);
    context.setLen(FRAMES);
    engine::TimeSignature const signature(engine::TimeSignature::getTimeSignatureValue(4, 4, 16));
    int64_t now = base::core::getHighResolutionClockTimeNanos(true);
    for (auto _ : state) {
        context.setBlockTimeNanos(now);
        node->processf(&context, 0, signature);
        benchmark::DoNotOptimize(node->getBeatTimes()[FRAMES]);
        now += CHUNK_NS;
    }
    node->onMessage(mvr::core::AbletonLinkComponent::DEACTIVATE, nullptr);
    link->deactivateLink();
}
BENCHMARK(BM_LinkNodeChunk);

void BM_LinkLibraryCallsAlone(benchmark::State& state) {
    if (!inPrivateNetwork(state))
        return;
    base::core::SmartPtr<mvr::core::AbletonLinkComponent> link = activeLink();
    mvr::core::LinkSession& session = *link->getHolder()->instance;
    std::chrono::microseconds now(base::core::getHighResolutionClockTimeNanos(true) / 1000);
    std::chrono::microseconds const chunk(CHUNK_NS / 1000);
    for (auto _ : state) {
        mvr::core::LinkSession::SessionState captured = session.captureAudioSessionState();
        session.commitAudioSessionState(captured);
        benchmark::DoNotOptimize(captured.beatAtTime(now, 4.0));
        benchmark::DoNotOptimize(captured.beatAtTime(now + chunk, 4.0));
        now += chunk;
    }
    link->deactivateLink();
}
BENCHMARK(BM_LinkLibraryCallsAlone);

} // namespace
