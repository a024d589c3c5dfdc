// What the root-node tests share: an audio device that keeps what is pushed to each output channel, an
// engine around it (the process's engine instance while it lives), a stereo or mono bus source with
// constant channels, and a document whose root node is built and initialised on the test thread.
#pragma once

#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MonitoringAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MonitoringAudioDestination.h"
#include "src/main/model-cpp/routing/SelectableAudioSource.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"

#include <map>
#include <memory>
#include <vector>

namespace rootnodetest {

// Every pushOutput call, per device channel: how often it was pushed and its frames.
class RecordingDevice : public engine::IoDevice {
public:
    // The channel count is just what the device reports to its callers. Pushes are not checked
    // against it, so one to a channel outside the range is recorded as well and a test can see it.
    explicit RecordingDevice(int outputs) : mOutputs(outputs) {}

    void open() override {}
    void startProcessing() override {}
    void setEngine(engine::Engine*) override {}
    void stopProcessing() override {}
    void close() override {}
    // Open from the start, because open() and close() do nothing and keep no state.
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return false; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("recording"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("recording"); }
    // The same rate that TestEngine puts into its context. The two are set separately and have to
    // be changed together.
    double getUsedSampleRate() const override { return 48000.0; }
    int getUsedBlockSize() const override { return 64; }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    // Leaves the buffer as it is; the device reports no input channels.
    void pullInput(engine::AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    // Source channel k goes to device channel channels[k]. A device channel listed twice in one
    // call would get two entries and count as pushed twice.
    void pushOutput(engine::AudioBuffer const* src, int const* channels, int channelCount, unsigned int frames,
                    unsigned int) override {
        ++calls;
        for (int k = 0; k < channelCount; ++k) {
            // The lookup creates the channel's entry on its first push, and the new vector keeps
            // this push apart from earlier ones. Pushes are never added together, so a channel
            // that should have been summed beforehand shows up with a count of 2.
            std::vector<float>& out = pushed[channels[k]].emplace_back();
            uint32_t const n = src->getChannels();
            // Samples are interleaved: with two channels, frame 3 of channel 1 is at index 3 * 2 +
            // 1 = 7. A compressed buffer is read as one value per channel, repeated here for each
            // frame so that the tests see the same shape either way.
            for (unsigned int f = 0; f < frames; ++f)
                out.push_back(src->isCompressed() ? src->data()[k % 8] : src->data()[size_t(f) * n + k]);
        }
    }
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return mOutputs; }

    // The one push a channel received (fails the test when there were none or more).
    std::vector<float> only(int channel) const {
        auto it = pushed.find(channel);
        // Returns an empty vector when there is not exactly one push. The failure then comes from
        // the caller's check of the frame count, not from here.
        if (it == pushed.end() || it->second.size() != 1)
            return {};
        return it->second.front();
    }
    // Uses find() so that asking about a channel leaves no empty entry behind.
    size_t pushCount(int channel) const {
        auto it = pushed.find(channel);
        return it == pushed.end() ? 0 : it->second.size();
    }
    // Clears both records together; a test that checks a single chunk calls this before it.
    void reset() {
        pushed.clear();
        calls = 0;
    }

    std::map<int, std::vector<std::vector<float>>> pushed;
    int calls = 0;

private:
    int mOutputs;
};

class TestEngine : public engine::Engine {
public:
    // Both block sizes and the context's length get the same value, so one processf call covers
    // one whole block. The context is filled in here because the tests call the root node
    // directly, without the engine's own processing loop.
    explicit TestEngine(engine::IoDevice* device, uint32_t chunk = 64) : Engine(device) {
        mExternalBlockSize = chunk;
        mInternalBlockSize = chunk;
        mContext->setSampleRate(48000.0);
        mContext->setLen(chunk);
    }
    engine::Context* context() { return mContext; }
    // Leaving offline rendering always ends in Stopped, whatever the state was before.
    void renderOffline(bool offline) { setState(offline ? RenderingOffline : Stopped); }

    // There is no render task to offer, so callers get null.
    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>,
                                                         std::vector<engine::AudioOutport const*>, std::vector<int>,
                                                         RenderFinishedCallback*, engine::SampleDescription::AudioBitDepth,
                                                         bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int size) override { return size; }
    engine::BeatTime getBeatTime() override { return 0; }
    // Does nothing: a test that wants a dropout reports it to the root node itself.
    void dropoutOccured() override {}
};

// A bus source whose channel c holds values[c] on every frame, written frame by frame (not compressed).
class ConstantSource : public mvr::core::AudioSourceNode {
public:
    // The port has room for 1024 frames, which is the longest chunk this source can feed. It is
    // filled here once, so its values are ready before the first chunk.
    explicit ConstantSource(std::vector<float> values)
        : AudioSourceNode(nullptr, uint32_t(values.size())), mOutport(1024, uint32_t(values.size())) {
        set(values);
    }
    // Needs at least as many values as the port has channels, since the loop goes by the port's
    // count and does not check the vector. All 1024 frames are written, so the chunk length does
    // not matter.
    void set(std::vector<float> const& values) {
        engine::AudioBuffer* buffer = mOutport.getBuffer();
        uint32_t const n = buffer->getChannels();
        for (uint32_t f = 0; f < 1024; ++f)
            for (uint32_t c = 0; c < n; ++c)
                buffer->data()[size_t(f) * n + c] = values[c];
        // Comes after the samples are in place and marks them as a full, uncompressed buffer.
        buffer->afterWrite(false);
    }
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override { return mOutport.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutport; }

private:
    engine::AudioOutport mOutport;
};

// Connects the source through the node's message handler. The handler's arguments are positional:
// the index first, then the node. They are freed on return, while the source is not owned here and
// has to outlive its use by the destination.
inline void addSource(mvr::core::DestinationIoBusNode& destination, mvr::core::EngineObjectNode* source, int index) {
    std::unique_ptr<engine::Arguments> arguments(new engine::Arguments());
    arguments->addInt(index)->addNodePointer(source);
    destination.onMessage(mvr::core::DestinationIoBusNode::ADD_SOURCE, arguments.get());
}

inline base::core::SmartPtr<mvr::core::MavroDocument> newDocument(bool withCueAndPreview) {
    // The model has to be registered before a class definition is asked for or a document is made.
    modeltest::registeredModel();
    base::core::SmartPtr<mvr::core::MavroDocument> document(new mvr::core::MavroDocument);
    document->afterAllocation();
    auto* definition = mvr::core::MavroDocumentClass::getInstance();
    // A document made with `new` has no property values yet. This gives each property its default,
    // and it comes before the cue and preview destinations are set so that it cannot replace them.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(document.get());
    document->initId(7);
    if (withCueAndPreview) {
        // The two destinations get the ids 100 and 101, clear of the document's own 7.
        int32_t id = 100;
        for (char const* name : {"cue_audio_destination", "preview_audio_destination"}) {
            base::core::SmartPtr<pindra::core::ModelObject> destination(
                    mvr::core::MonitoringAudioDestinationClass::getInstance()->allocate());
            destination->afterAllocation();
            destination->initId(id++);
            // The bus type is set before the destination enters the document, so a root node built
            // later finds it stereo.
            static_cast<mvr::core::MonitoringAudioDestination*>(destination.get())
                    ->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
            // The lookup by name returns the general property type and the cast is unchecked, so
            // both names must belong to one-to-one relationships.
            static_cast<pindra::core::OneToOneRelationshipDefinition*>(
                    definition->getPropertyDefinition(base::core::String(name)))
                    ->initValue(document.get(), destination.get());
        }
    }
    return document;
}

// One atom's processors, one per voice, each linked to the same voice of the atom before it in a chain
// (none for the first), and the message that installs them in the atom's node.
template <typename P>
struct VoiceProcessors {
    // Both pointers are null until makeVoiceProcessors() fills them. This struct has no
    // destructor, so dropping it frees neither.
    engine::ProcessorSpecification* specification = nullptr;
    mvr::core::AtomProcessorArray* array = nullptr;
    // The same processors as in the array, in voice order and with their concrete type, so that a
    // test can reach them and pass them on as the next atom's upstream.
    std::vector<P*> processors;

    // The order is fixed: specification first, then the array. The message carries the pointers
    // themselves, and the caller has to free the message object.
    engine::Arguments* installMessage() const {
        return engine::Arguments::createWithPointer(specification)->addPointer(array);
    }
};

// `upstream` is either empty or holds at least `voices` entries. With two voices, a first atom
// made with an empty list gets null links; passing its processors to the second atom links voice 0
// to voice 0 and voice 1 to voice 1.
template <typename P, typename A>
VoiceProcessors<P> makeVoiceProcessors(A& atom, int voices, std::vector<P*> const& upstream) {
    VoiceProcessors<P> made;
    made.array = new mvr::core::AtomProcessorArray;
    made.specification = atom.createProcessorSpecification(nullptr);
    for (int v = 0; v < voices; ++v) {
        // The cast is unchecked: P has to be the type that this atom's createProcessor() really
        // makes.
        auto* processor = static_cast<P*>(atom.createProcessor(*made.specification, unsigned(v), unsigned(voices)));
        processor->upstream = upstream.empty() ? nullptr : upstream[size_t(v)];
        made.array->processors.push_back(processor);
        made.processors.push_back(processor);
    }
    return made;
}

// A new audio bus object of the class with its defaults, made stereo.
template <typename T>
base::core::SmartPtr<T> stereo(pindra::core::ClassDefinition* definition) {
    // The defaults come first, since applying them afterwards would put the bus type back.
    auto object = modeltest::withDefaults<T>(definition);
    object->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
    return object;
}

// A track with what a signal needs to pass it: a mixer strip, a stereo input summation point and a
// stereo post-fader source.
inline base::core::SmartPtr<mvr::core::Track> stripTrack() {
    auto track = modeltest::withDefaults<mvr::core::Track>(mvr::core::TrackClass::getInstance());
    // Each part is held by a temporary smart pointer that lasts to the end of its statement, so it
    // stays alive throughout the setOne call.
    modeltest::setOne(track.get(), "mixer",
                      modeltest::withDefaults<mvr::core::TrackMixerModule>(mvr::core::TrackMixerModuleClass::getInstance())
                              .get());
    modeltest::setOne(track.get(), "input_summation_point",
                      stereo<mvr::core::TrackAudioDestination>(mvr::core::TrackAudioDestinationClass::getInstance()).get());
    // The class definition is the post-fader one, while the object is handled through the type
    // SelectableAudioSource.
    modeltest::setOne(track.get(), "post_fader_source",
                      stereo<mvr::core::SelectableAudioSource>(mvr::core::TrackPostFaderAudioSourceClass::getInstance())
                              .get());
    return track;
}

} // namespace rootnodetest
