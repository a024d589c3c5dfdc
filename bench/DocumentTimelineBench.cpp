// Reading an automation timeline of 10,000 value events from its compact-binary bytes; and building a note
// clip's playback list of 100,000 audio notes against 1000 file references of the main media manager and
// none of the preview one (every note is looked up in both), with the list's id index set against a
// linear search of the references per note. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/EngineAudioFileReferenceClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "model-gen/mavro_core/MediaManagerClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"
#include "src/main/model-cpp/timeline/PlaybackNoteEvent.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;

constexpr int EVENTS = 10000;
constexpr int NOTES = 100000;
constexpr int REFERENCES = 1000;

// One model for the whole program: modules register with the first model only.
pindra::core::Model* model() {
    return documentbench::model();
}

// The model must be registered before the class definition is asked for.
template <typename T>
SmartPtr<T> withDefaults(ClassDefinition* definition, int32_t id) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

void BM_DecodeTimelineOf10kEvents(benchmark::State& state) {
    model();
    auto timeline = withDefaults<mvr::core::FloatAutomationEventTimeline>(
        mvr::core::FloatAutomationEventTimelineClass::getInstance(), 1);
    for (int i = 0; i < EVENTS; ++i) {
        auto event =
            withDefaults<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance(), i + 2);
        event->doSetTime(0.25 * i);
        event->doSetValue(double(i % 128) / 127.0);
        timeline->doAddEvent(event.get(), uint64_t(i));
    }
    std::vector<unsigned char> bytes;
    timeline->asByteArray(bytes);
    for (auto _ : state) {
        SmartPtr<ModelObject> read = model()->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations() * EVENTS);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeTimelineOf10kEvents)->Unit(benchmark::kMillisecond);

// A document whose main media manager holds REFERENCES file references (ids 0 to 999, no file) and whose
// preview media manager holds none, and the bytes of NOTES audio note-ons naming them in turn.
struct Notes {
    Notes() {
        model();
        auto* documentClass = mvr::core::MavroDocumentClass::getInstance();
        document = withDefaults<mvr::core::MavroDocument>(documentClass, 1);
        media = withDefaults<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance(), 2);
        preview = withDefaults<mvr::core::MediaManagerBase>(mvr::core::MediaManagerClass::getInstance(), 3);
        documentClass->getMediaManagerRelationshipDefinition()->initValue(document.get(), media.get());
        documentClass->getPreviewMediaManagerRelationshipDefinition()->initValue(document.get(), preview.get());
        auto* referenceClass = mvr::core::EngineAudioFileReferenceClass::getInstance();
        for (int32_t id = 0; id < REFERENCES; ++id) {
            auto reference = withDefaults<mvr::core::EngineAudioFileReference>(referenceClass, 10 + id);
            referenceClass->getEngineLookupIdAttributeDefinition()->initValue(reference.get(), id);
            media->doAddEngineAudioFileReference(reference.get(), uint64_t(id));
        }
        bytes.resize(size_t(NOTES) * mvr::core::PlaybackNoteEvent::SIZE, 0);
        for (int i = 0; i < NOTES; ++i) {
            unsigned char* record = bytes.data() + size_t(i) * mvr::core::PlaybackNoteEvent::SIZE;
            int64_t const time = int64_t(i) << 30;
            int32_t const file = (i * 7) % REFERENCES;
            int32_t const onsets = -1;
            std::memcpy(record, &time, 8);
            record[8] = 3;
            std::memcpy(record + 22, &file, 4);
            std::memcpy(record + 30, &onsets, 4);
        }
    }

    SmartPtr<mvr::core::MavroDocument> document;
    SmartPtr<mvr::core::MediaManagerBase> media;
    SmartPtr<mvr::core::MediaManagerBase> preview;
    std::vector<unsigned char> bytes;
};

Notes& notes() {
    static Notes made;
    return made;
}

void BM_PlaybackListOf100kNotesByIndex(benchmark::State& state) {
    Notes& n = notes();
    for (auto _ : state) {
        std::unique_ptr<mvr::core::PlaybackEventList> list(
            mvr::core::PlaybackEventList::createFromArray(n.document.get(), n.bytes.data(), n.bytes.size()));
        benchmark::DoNotOptimize(list.get());
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}
BENCHMARK(BM_PlaybackListOf100kNotesByIndex)->Unit(benchmark::kMillisecond);

// Baseline: the references searched in list order for every note, first the main media manager's, then the
// preview one's; nothing else of the list is built.
engine::SampleMediaItem* findLinearly(mvr::core::MediaManagerBase const* manager, int32_t id) {
    for (uint64_t i = 0; i < manager->getEngineAudioFileReferenceCount(); ++i) {
        mvr::core::EngineAudioFileReference const* reference = manager->getEngineAudioFileReferenceAt(i);
        if (reference != nullptr && reference->getEngineLookupId() == id)
            return reference->getSampleMediaItem();
    }
    return nullptr;
}

void BM_LinearLookupOf100kNotes(benchmark::State& state) {
    Notes& n = notes();
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < NOTES; ++i) {
            int32_t id;
            std::memcpy(&id, n.bytes.data() + size_t(i) * mvr::core::PlaybackNoteEvent::SIZE + 22, 4);
            engine::SampleMediaItem* item = findLinearly(n.media.get(), id);
            if (item == nullptr)
                item = findLinearly(n.preview.get(), id);
            found += item != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * NOTES);
}
BENCHMARK(BM_LinearLookupOf100kNotes)->Unit(benchmark::kMillisecond);

} // namespace
