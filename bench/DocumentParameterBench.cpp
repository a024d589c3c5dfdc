// A parameter change from the application on its way to the audio thread: DecimalValueAtom::doSetValue
// inside a change (the argument block of two slots, value and preset flag, from the pool, the message
// record appended to the open change set), the set committed to the node manager's ring and drained as
// the audio thread does at the start of a chunk (the value reaches the node, the block goes back). The
// baseline moves the same two-slot record through moodycamel::ConcurrentQueue (Debian
// libconcurrentqueue-dev), enqueued and dequeued on one thread, without tokens. Not run by CI.
#include "base/core/TemporaryAllocator.h"
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <memory>

namespace {

void BM_DecimalValueChange_ThroughTheChangeSetRing(benchmark::State& state) {
    documentbench::model();
    if (base::core::getAllocatorForSize(64) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
    auto atom = documentbench::withDefaults(mvr::core::DecimalValueAtomClass::getInstance());
    auto type = documentbench::withDefaults(mvr::core::DecimalValueTypeClass::getInstance());
    mvr::core::DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                     type.get());
    auto* decimal = dynamic_cast<mvr::core::DecimalValueAtom*>(atom.get());
    mvr::core::NodeManager manager(nullptr, nullptr);
    manager.setAudioThreadDrains(true);
    mvr::core::NodeManager::setEnginePresent(true);
    std::unique_ptr<mvr::core::EngineObjectNode> node(decimal->createEngineObjectNodeHierarchy());
    auto const* published = static_cast<mvr::core::DecimalValueAtomNode*>(node.get());
    double value = 0.0;
    for (auto _ : state) {
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        decimal->doSetValue(value);
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        manager.processQueue();
        value += 0.001;
        benchmark::DoNotOptimize(published->getCurrentValue());
    }
    node.reset();
    mvr::core::NodeManager::setEnginePresent(false);
}
BENCHMARK(BM_DecimalValueChange_ThroughTheChangeSetRing);

struct ValueRecord {
    double value;
    bool assigningPreset;
};

void BM_DecimalValueChange_Moodycamel(benchmark::State& state) {
    moodycamel::ConcurrentQueue<ValueRecord> queue(65536);
    double value = 0.0;
    float published = 0.0f;
    for (auto _ : state) {
        queue.enqueue(ValueRecord{value, false});
        ValueRecord record{};
        if (queue.try_dequeue(record))
            published = float(record.value);
        value += 0.001;
        benchmark::DoNotOptimize(published);
    }
}
BENCHMARK(BM_DecimalValueChange_Moodycamel);

} // namespace
