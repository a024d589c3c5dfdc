// The model protocol's hot paths: decoding a stream of value-change messages as the client's response
// thread does (one compact-binary object input over the connection's stream, bound to the protocol
// model, non-transient properties only), and the reduction buffer coalescing the replica's own changes
// over many distinct (object, member) keys before it is emptied into one composite request.
#include "base/core/InputStream.h"
#include "base/core/TemporaryAllocator.h"
#include "model-gen/pindra_protocol/DoubleValueChangeRequestClass.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "pindra/test/TestModule.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"

#include <benchmark/benchmark.h>

#include <vector>

using base::core::SmartPtr;
using pindra::core::ModelObject;
using pindra::protocol::ProtocolModel;

namespace {

constexpr int MESSAGES = 1000000;

void setUpPools() {
    static bool const done = [] {
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
        return true;
    }();
    (void)done;
}

std::vector<unsigned char> const& messageStream() {
    static std::vector<unsigned char> const bytes = [] {
        setUpPools();
        ProtocolModel::getInstance();
        std::vector<unsigned char> all;
        std::vector<unsigned char> one;
        for (int i = 0; i < MESSAGES; ++i) {
            one.clear();
            pindra::protocol::DoubleValueChangeRequest::create(i % 5000, 12, i * 0.5)->asByteArray(one);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }();
    return bytes;
}

// One million DoubleValueChangeRequest messages (20 bytes each) read back to back from one stream.
void BM_DecodeValueChanges(benchmark::State& state) {
    std::vector<unsigned char> const& bytes = messageStream();
    pindra::core::Model* model = ProtocolModel::getInstance();
    for (auto _ : state) {
        SmartPtr<base::core::MemoryInputStream> stream(new base::core::MemoryInputStream(bytes.data(), bytes.size()));
        SmartPtr<pindra::core::CompactBinaryObjectInput> input(new pindra::core::CompactBinaryObjectInput(
            stream.get(), model, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
        for (int i = 0; i < MESSAGES; ++i) {
            SmartPtr<ModelObject> message = model->readObject(input.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            benchmark::DoNotOptimize(message.get());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * MESSAGES);
}
BENCHMARK(BM_DecodeValueChanges)->Unit(benchmark::kMillisecond);

pindra::core::Model* replicaModel() {
    static pindra::core::Model* const made = [] {
        setUpPools();
        ProtocolModel::getInstance();
        auto* m = new pindra::core::Model;
        m->incrementRefCount();
        testmodel::TestModelModule::registerModule(m);
        return m;
    }();
    return made;
}

// Tracks with object ids 1..count, their attributes at the defaults.
std::vector<SmartPtr<ModelObject>> makeTracks(int count) {
    replicaModel();
    testmodel::TrackClass* c = testmodel::TrackClass::getInstance();
    std::vector<SmartPtr<ModelObject>> tracks;
    for (int i = 0; i < count; ++i) {
        SmartPtr<ModelObject> track(c->allocate());
        track->afterAllocation();
        for (pindra::core::PropertyDefinition* property : c->getPropertyDefinitions())
            property->initWithDefaultInitialValue(track.get());
        track->initId(i + 1);
        tracks.push_back(track);
    }
    return tracks;
}

// Three changes of one reducible double attribute on each of range(0) objects, then the buffer is
// emptied into one composite request of range(0) value changes, as a flush after a busy send does.
void BM_ReductionBufferDistinctKeys(benchmark::State& state) {
    int const keys = static_cast<int>(state.range(0));
    std::vector<SmartPtr<ModelObject>> tracks = makeTracks(keys);
    auto const* volume = testmodel::TrackClass::getInstance()->getVolumeAttributeDefinition();
    SmartPtr<pindra::protocol::ProtocolReductionBuffer> buffer(new pindra::protocol::ProtocolReductionBuffer);
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < keys; ++i)
                buffer->updateAttributeValue(tracks[static_cast<size_t>(i)].get(), volume, 0.25 * (round + 1));
        SmartPtr<ModelObject> request = buffer->empty(nullptr);
        benchmark::DoNotOptimize(request.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * keys * 3);
}
BENCHMARK(BM_ReductionBufferDistinctKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
