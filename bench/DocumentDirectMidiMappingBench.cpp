// A burst of controller MIDI through the direct MIDI input mappings in one block: 1024 control changes of
// one input through a container of 16 mappings (8 absolute 7-bit knobs and 8 two's-complement encoders,
// each on a control of its own, each event accepted by one knob and one encoder), then the end of the
// batch, measured against the 1.33 ms that 64 frames last at 48 kHz. Not run by CI.
#include "base/core/TemporaryAllocator.h"
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiInputMappingsClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/mavro_core/SingleMidiEventValueMatcherClass.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using MidiSystem::MidiEventExpressionRef;
using pindra::core::ModelObject;

// Used both as the container's midi_input_id and as the id under which the matchers are published;
// the two must agree for the mappings to be driven by these matchers.
constexpr int32_t INPUT = 9;
constexpr int KNOBS = 8;
constexpr int EVENTS = 1024;

// Looks a property up by its name at run time. The helpers below cast the result without a check,
// so the name must belong to a property of exactly the kind they cast to.
pindra::core::PropertyDefinition* member(ModelObject* owner, char const* name) {
    return owner->getDefinition()->getPropertyDefinition(String(name));
}
void initInt(ModelObject* owner, char const* name, int32_t value) {
    static_cast<pindra::core::Int32AttributeDefinition*>(member(owner, name))->initValue(owner, value);
}
void setOne(ModelObject* owner, char const* name, ModelObject* target) {
    static_cast<pindra::core::OneToOneRelationshipDefinition*>(member(owner, name))->initValue(owner, target);
}

// Direct matcher k accepts control change k on channel 1 (expression 2k: Eq(Status, B0) and Eq(Data1, k));
// expression 2k + 1 is its value.
SmartPtr<MidiSystem::MidiEventMatchers> matchers() {
    SmartPtr<MidiSystem::MidiEventMatchers> set(new MidiSystem::MidiEventMatchers);
    auto literal = [](int32_t v) { return MidiEventExpressionRef(new MidiSystem::IntLiteralMidiEventExpression(v)); };
    for (int k = 0; k < KNOBS; ++k) {
        MidiEventExpressionRef status(new MidiSystem::EqualsMidiEventExpression(
            MidiEventExpressionRef(new MidiSystem::StatusVariableMidiEventExpression), literal(0xB0)));
        MidiEventExpressionRef data1(new MidiSystem::EqualsMidiEventExpression(
            MidiEventExpressionRef(new MidiSystem::Data1VariableMidiEventExpression), literal(k)));
        // The order of these additions fixes the indexes that the mappings use. For k = 3 the
        // condition becomes expression 6 and the value expression 7, and the third call, with 6,
        // makes it direct matcher 3. Adding another expression in this loop would shift every
        // later index.
        set->addEventExpression(MidiEventExpressionRef(new MidiSystem::AndMidiEventExpression(status, data1)));
        set->addEventExpression(MidiEventExpressionRef(new MidiSystem::Data2VariableMidiEventExpression));
        set->addDirectInput(2 * k);
    }
    return set;
}

// Holds everything that one run needs. Construction builds the objects, their nodes, the matchers
// and the messages, so the timed loop does nothing but play events.
struct Burst {
    Burst() {
        documentbench::model();
        // The library may call the benchmark function several times while it looks for an
        // iteration count, and each call builds a Burst, so the allocator is set up only if it is
        // not there yet.
        if (base::core::getAllocatorForSize(64) == nullptr)
            base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
        container = documentbench::withDefaults(mvr::core::DirectMidiInputMappingsClass::getInstance());
        initInt(container.get(), "midi_input_id", INPUT);
        auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(member(container.get(), "mappings"));
        // Kind 0 makes the knobs, kind 1 the encoders. Both kinds use the same k as matcher index,
        // which is why a control change k reaches two mappings out of the 16.
        for (int kind = 0; kind < 2; ++kind) {
            for (int k = 0; k < KNOBS; ++k) {
                // The two branches yield pointers to different classes; casting one to the common
                // base gives the conditional expression a single type.
                SmartPtr<ModelObject> control =
                    documentbench::withDefaults(kind == 0 ? static_cast<pindra::core::ClassDefinition*>(
                                                                mvr::core::AbsoluteHardwareControlClass::getInstance())
                                                          : mvr::core::RelativeHardwareControlClass::getInstance());
                if (kind == 1)
                    static_cast<pindra::core::DoubleAttributeDefinition*>(member(control.get(), "sensitivity"))
                        ->initValue(control.get(), 1.0);
                nodes.emplace_back(static_cast<mvr::core::EngineObject*>(control.get())->createEngineObjectNode());
                SmartPtr<ModelObject> matcher =
                    documentbench::withDefaults(mvr::core::SingleMidiEventValueMatcherClass::getInstance());
                initInt(matcher.get(), "event_matcher_index", k);
                // Follows the layout built in matchers(): for k = 3 the value is expression 7.
                initInt(matcher.get(), "value_expression_index", 2 * k + 1);
                initInt(matcher.get(), "value_bit_count", 7);
                SmartPtr<ModelObject> mapping = documentbench::withDefaults(
                    kind == 0 ? static_cast<pindra::core::ClassDefinition*>(
                                    mvr::core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance())
                              : mvr::core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass::
                                    getInstance());
                setOne(mapping.get(), "hardware_control", control.get());
                setOne(mapping.get(), "midi_event_value_matcher", matcher.get());
                if (kind == 1)
                    initInt(mapping.get(), "num_steps_for_one_rotation", 64);
                list->addInitItem(container.get(), list->getFieldPointer(container.get()), mapping.get());
                controls.push_back(control);
            }
        }
        // Created last, when the list already holds all 16 mappings and each control has its node.
        node.reset(static_cast<mvr::core::DirectMidiInputMappingsNode*>(
            static_cast<mvr::core::EngineObject*>(container.get())->createEngineObjectNode()));
        publishDirectMidiInputMatchers(INPUT, matchers());
        // Knobs turned back and forth, encoders one step up or down: every event a new value.
        for (int i = 0; i < EVENTS; ++i) {
            // Each round of eight events touches each knob once, so 1024 events make 128 rounds.
            int const knob = i % KNOBS;
            // With r = i / 8, even rounds give 1 + r % 126 and odd ones 127 - r % 126: 1, 126, 3,
            // 124 and so on, within 1 to 126. Even rounds give odd numbers and odd rounds even
            // ones, so a knob never sees the same value twice running. This also holds when the
            // burst repeats, as the last round ends on 126 and the first starts on 1.
            int const value = (i / KNOBS) % 2 == 0 ? 1 + (i / KNOBS) % 126 : 127 - (i / KNOBS) % 126;
            // Status is in the low byte, then data 1, then data 2. For i = 9, knob 1 and value 126
            // give 0x7E01B0.
            events.push_back(0xB0 | knob << 8 | value << 16);
        }
    }
    // The body runs before the members are destroyed. The published set is first replaced by null,
    // then the retired sets are released, so the next Burst starts with nothing published for this
    // input.
    ~Burst() {
        publishDirectMidiInputMatchers(INPUT, nullptr);
        releaseRetiredDirectMidiInputMatchers();
    }

    // Members are destroyed in reverse order: the container's node, then the control nodes, then
    // the controls, then the container. Nodes thus go before the objects they were created from.
    SmartPtr<ModelObject> container;
    std::vector<SmartPtr<ModelObject>> controls;
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> nodes;
    std::unique_ptr<mvr::core::DirectMidiInputMappingsNode> node;
    std::vector<int32_t> events;
};

void BM_DirectMidiBurstOfOneBlock(benchmark::State& state) {
    Burst burst;
    for (auto _ : state) {
        for (int32_t message : burst.events)
            burst.node->processMidiEvent(engine::MidiEvent{0, message});
        // Called once per burst, after all its events, so a pass stands for one block and includes
        // the work done at the end of a batch.
        burst.node->finishedProcessingMidiEvents();
    }
    state.counters["events"] = EVENTS;
    state.SetItemsProcessed(state.iterations() * EVENTS);
}
BENCHMARK(BM_DirectMidiBurstOfOneBlock)->Unit(benchmark::kMicrosecond);

} // namespace
