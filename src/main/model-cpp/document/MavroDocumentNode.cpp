/*
 * Runs a document in the audio engine: builds the nodes of its transport, tracks, metronome,
 * inputs and destinations, and processes them in a fixed order in each chunk. init creates the
 * tree in dependency order; processf derives the document's context from the device's, runs
 * sources, tracks and destinations on it and hands the finished buses to the device. A device
 * channel fed once is pushed directly, while shared ones are summed in mMixBuffers and flushed
 * last. The chunk ends by timing itself, which yields the load figures and the performance record.
 * Launch quantization and a few other values are process-wide atomics, not state of the node.
 */
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/port/PortObserverNodes.h"
#include "src/main/model-cpp/transport/LaunchQuantization.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/CueMixValueAtomBase.h"
#include "model-gen/mavro_core/VolumeValueAtomBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"
#include "src/main/model-cpp/preview/PerUserEngineSettingsNode.h"
#include "src/main/model-cpp/routing/ComputerKeyboardSource.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/routing/MonitoringAudioDestination.h"
#include "src/main/model-cpp/routing/MonitoringRouter.h"
#include "src/main/model-cpp/routing/MonitoringRouterNode.h"
#include "src/main/model-cpp/routing/OmniNoteSource.h"
#include "src/main/model-cpp/routing/OnscreenKeyboardSource.h"
#include "src/main/model-cpp/state/DocumentState.h"
#include "src/main/model-cpp/state/DocumentStateNode.h"
#include "src/main/model-cpp/timeline/ArrangementTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/Metronome.h"
#include "src/main/model-cpp/transport/MetronomeNode.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>

namespace mvr::core {

namespace {

// The port type of bool discrete-parameter events.
constexpr engine::PortType BOOL_PORT_TYPE = 25;

// Process-wide plain words (see the class); relaxed atomics so that readers on other threads are defined.
// "bar" until the document says otherwise.
std::atomic<int32_t> launchQuantization{LAUNCH_QUANTIZATION_BAR};
// The action and its time are separate atomics with no ordering between them, so a reader must not
// assume that the two values it loads were set together.
std::atomic<int32_t> postRecordingAction{0};
std::atomic<double> postRecordingActionTime{0.0};
std::atomic<int32_t> compilingVortaAtoms{0};

// Wall-clock time since the epoch in nanoseconds: 2 s and 5 ns give 2000000005. This clock can be
// set back while a chunk runs, which is why updatePerformanceMonitors clamps its differences at
// zero.
int64_t wallClockNanos() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Copies bytewise, so the offset needs no alignment for T. Callers name T explicitly because it
// fixes how many bytes the field takes, whatever the type of the argument.
template <typename T>
void store(unsigned char* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Room on the stack for a chunk of up to 8 channels.
constexpr uint32_t MAX_STACK_CHANNELS = 8;
// The sample bytes are rounded up to a multiple of 32 and 64 more are added: 100 bytes would
// become 128 + 64 = 192. Eight float channels make 32 bytes a frame, so the rounding only starts
// to matter if MAX_STACK_CHANNELS changes.
constexpr size_t STACK_BUFFER_BYTES =
        ((IoBusNode::MAX_CHUNK_FRAMES * MAX_STACK_CHANNELS * sizeof(float) + 31) / 32) * 32 + 64;

// The wrapper puts the bytes on a 32-byte boundary, which a bare char array on the stack would not
// guarantee. The contents start uninitialized.
struct alignas(32) StackBufferMemory {
    unsigned char bytes[STACK_BUFFER_BYTES];
};

// dst (already sized) takes src's signal with dst's channel count: equal counts copy, stereo to mono folds,
// mono to stereo doubles, other pairs take the channels both have and leave the rest silent.
void convertChannels(engine::AudioBuffer& dst, engine::AudioBuffer const& src, uint32_t frames) {
    uint32_t const to = dst.getChannels();
    uint32_t const from = src.getChannels();
    if (to == from) {
        dst.copyTo(src, frames);
    } else if (to == 1 && from == 2) {
        dst.fromStereoToMono(src, frames);
    } else if (to == 2 && from == 1) {
        dst.fromMonoToStereo(src, frames);
    } else {
        // Samples are interleaved, so channel c of frame f is at f * channels + c. From 2 to 4
        // channels, frame 3 reads s[6] and s[7], writes them to o[12] and o[13], and sets o[14]
        // and o[15] to zero.
        float* o = dst.data();
        float const* s = src.data();
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < to; ++c) {
                float v = 0.0f;
                // A compressed source holds one short pattern instead of all its frames, so the
                // frame number drops out of the index. The modulo matters only above 8 channels,
                // where channel 9 reads slot 1.
                if (c < from)
                    v = src.isCompressed() ? s[c % std::min<uint32_t>(from, 8)] : s[size_t(f) * from + c];
                o[size_t(f) * to + c] = v;
            }
        }
        // The samples went in through the raw pointer, so the buffer has to be told of the write;
        // what it now holds is full frames, not a pattern.
        dst.afterWrite(false);
    }
}

// this += a * gain (gain: one channel per frame).
void multiplyAdd(engine::AudioBuffer& dst, engine::AudioBuffer const& a, engine::AudioBuffer const& gain,
                 uint32_t frames) {
    // The channel count is a template argument of madd, so the run-time count has to select an
    // instantiation. Counts other than 1, 2 and 8 take the plain loop, which gives the same sum
    // sample by sample.
    switch (dst.getChannels()) {
    case 1:
        dst.madd<1, 1>(a, gain, frames);
        break;
    case 2:
        dst.madd<2, 1>(a, gain, frames);
        break;
    case 8:
        dst.madd<8, 1>(a, gain, frames);
        break;
    default: {
        engine::AudioBuffer& d = dst;
        uint32_t const n = d.getChannels();
        float const* av = a.data();
        float const* gv = gain.data();
        float* o = d.data();
        bool const wasCompressed = d.isCompressed();
        // If dst is compressed, its pattern sits where the loop writes its first frames. Without
        // this copy a 4-channel buffer would add frame 1 onto the sums just stored for frame 0,
        // and the gain would pile up from frame to frame.
        float pattern[8];
        std::memcpy(pattern, o, sizeof pattern);
        for (uint32_t f = 0; f < frames; ++f) {
            // A compressed gain is constant over the chunk, so its first value serves all frames.
            float const g = gain.isCompressed() ? gv[0] : gv[f];
            for (uint32_t c = 0; c < n; ++c) {
                float const x = a.isCompressed() ? av[c % 8] : av[size_t(f) * n + c];
                float const t = wasCompressed ? pattern[c % 8] : o[size_t(f) * n + c];
                o[size_t(f) * n + c] = t + x * g;
            }
        }
        // Even a dst that came in compressed has been expanded to full frames by the loop, so it
        // must no longer be read as a pattern.
        d.afterWrite(false);
        break;
    }
    }
}

} // namespace

// The two cue nodes are members, built without an atom and with start values 0 and 1. init binds
// them to the document's atoms; for an atom the document lacks, the node keeps running unbound.
MavroDocumentNode::MavroDocumentNode(MavroDocument* document)
    : ComponentNodeWithChildren(document), mDocument(document), mCueMix(nullptr, 0.0f), mCueLevel(nullptr, 1.0f) {
    // The processor has no input port and one bool output port. Its value is set by init and by
    // SET_SOLO_AS_CUE, and processf runs it once a chunk.
    mSoloAsCue = engine::createProcessor<engine::BoolAttributeProcessor>(engine::portList(),
                                                                        engine::portList(BOOL_PORT_TYPE));
    mSoloAsCue->configureProcessFunc();
}

MavroDocumentNode::~MavroDocumentNode() {
    // The track group and the cue and preview destinations are nodes of the document's objects, owned here.
    delete mTrackGroup;
    // The loop node is ours while the transport still loops by it; one whose timeline went was detached
    // when its deletion was applied, and its object's retirement freed it.
    CueMarkerTimelineNode* loop = mTransport ? mTransport->getLoopNode() : nullptr;
    // The loop node was fetched above because the transport can't be asked for it after this line.
    // Deleting null does nothing, so nodes that init never made need no test here.
    delete mTransport;
    delete loop;
    delete mCueDestination;
    delete mPreviewDestination;
    delete mMonitoringRouter;
    delete mMetronome;
    delete mTimecode;
    delete mOmniSource;
    delete mComputerKeyboard;
    delete mOnscreenKeyboard;
    delete mPreviewDocumentState;
    delete mDocumentState;
    // The buffers come from AudioBuffer::create and are released with free, not delete. Slots of
    // channels that never got a buffer are null, which free accepts.
    for (engine::AudioBuffer*& buffer : mMixBuffers) {
        std::free(buffer);
        buffer = nullptr;
    }
}

// Each cast below leaves null when the model has no such object or makes another type of node, and
// the chunk tests for that before use. Without a document the tree is skipped, but the cue nodes
// are still configured and the mix buffers still made.
void MavroDocumentNode::init() {
    if (mDocument != nullptr) {
        // They keep the nodes of the shared onset timelines alive, which the clips' playback finds by id.
        auto stateNodeOf = [](DocumentState* state) {
            return state ? dynamic_cast<DocumentStateNode*>(state->createEngineObjectNode()) : nullptr;
        };
        mDocumentState = stateNodeOf(mDocument->getDocumentState());
        mPreviewDocumentState = stateNodeOf(mDocument->getPreviewDocumentState());
        // A document without a launch quantization falls back to "bar". The setter writes the
        // process-wide value, so the document initialized last decides it for the whole process.
        setLaunchQuantization(mDocument->getLaunchQuantization() ? mDocument->getLaunchQuantization()->getId()
                                                                 : int32_t(LAUNCH_QUANTIZATION_BAR));
        mSoloAsCue->setValue(mDocument->getSoloAsCue());
        mTotalProcessingDelay = mDocument->getTotalProcessingDelay();
        // The atom is given the member as its node instead of creating one on the heap. That is
        // why the destructor has no delete for mCueMix or mCueLevel.
        if (auto* cueMix = mDocument->getCueMix())
            EngineObject::assignNodeCreatedInPlace(cueMix, &mCueMix);
        if (auto* cueLevel = mDocument->getCueLevel())
            EngineObject::assignNodeCreatedInPlace(cueLevel, &mCueLevel);
        // The metronome comes before the hardware sources and the tracks: it makes the node of its "output"
        // source in place, which a track's source selector or a bus that routes the click would otherwise
        // build first as a node of the output's own class, without the click.
        if (Metronome* metronome = mDocument->getMetronome())
            mMetronome = dynamic_cast<MetronomeNode*>(metronome->createEngineObjectNode());
        if (mMetronome != nullptr) {
            mMetronome->setParentProcessable(this);
            mMetronome->configureProcessFunc();
        }
        if (MidiTimecodeComponent* timecode = mDocument->getMidiTimecodeComponent())
            mTimecode = dynamic_cast<MidiTimecodeComponentNode*>(timecode->createEngineObjectNode());
        if (mTimecode != nullptr) {
            mTimecode->setParentProcessable(this);
            mTimecode->configureProcessFunc();
        }
        initChildType(HARDWARE_AUDIO_SOURCES, mDocument->getEngineHardwareAudioSourcesRelationship());
        initChildType(CONTROL_SCRIPT_NOTE_SOURCES, mDocument->getControlScriptNoteSourcesRelationship());
        initChildType(RECORDED_FILE_NAME_PROVIDERS, mDocument->getRecordedFileNameProvidersRelationship());
        if (TrackGroup* group = mDocument->getTrackGroup())
            mTrackGroup = dynamic_cast<TrackGroupNode*>(group->createEngineObjectNode());
        // Only the group's own node exists at this point. Its tracks are built by
        // initializeChildTracks further down, once the loop node and the transport are in place,
        // and by then the group knows its document node and parent.
        if (mTrackGroup != nullptr) {
            mTrackGroup->setDocumentNode(this);
            mTrackGroup->setParentProcessable(this);
        }
        // The loop node and the transport are built before the tracks, which read the transport's node.
        // Without a transport nothing would own the loop node, so none is built.
        CueMarkerTimelineNode* loop = nullptr;
        TrackGroup* group = mDocument->getTransport() ? mDocument->getTrackGroup() : nullptr;
        if (group != nullptr) {
            ArrangementTimeline* arrangement = group->getMasterArrangement();
            if (CueMarkerTimeline* cues = arrangement ? arrangement->getCueMarkerTimeline() : nullptr)
                loop = dynamic_cast<CueMarkerTimelineNode*>(cues->createEngineObjectNodeHierarchy());
        }
        if (Transport* transport = mDocument->getTransport())
            mTransport = dynamic_cast<TransportNode*>(transport->createEngineObjectNode());
        // The loop may be null here: a document without a track group, a master arrangement or a
        // cue marker timeline has nothing to loop by, and the transport is told so explicitly.
        if (mTransport != nullptr)
            mTransport->setLoopNode(loop);
        if (mTrackGroup != nullptr)
            mTrackGroup->initializeChildTracks(false);
        if (MonitoringRouter* router = mDocument->getMonitoringRouter())
            mMonitoringRouter = dynamic_cast<MonitoringRouterNode*>(router->createEngineObjectNode());
        if (mMonitoringRouter != nullptr)
            mMonitoringRouter->setParentProcessable(this);
        if (OmniNoteSource* omni = mDocument->getMIDIOMNISource())
            mOmniSource = dynamic_cast<OmniNoteSourceNode*>(omni->createEngineObjectNode());
        if (ComputerKeyboardSource* keyboard = mDocument->getComputerKeyboardSource())
            mComputerKeyboard = dynamic_cast<ComputerKeyboardSourceNode*>(keyboard->createEngineObjectNode());
        if (OnscreenKeyboardSource* keyboard = mDocument->getOnscreenKeyboardSource())
            mOnscreenKeyboard = dynamic_cast<OnscreenKeyboardSourceNode*>(keyboard->createEngineObjectNode());
        // The list type is spelled out because the three pointers have different types, and a bare
        // braced list could not deduce a common one.
        for (EngineObjectNode* input : std::initializer_list<EngineObjectNode*>{mOmniSource, mComputerKeyboard,
                                                                                 mOnscreenKeyboard}) {
            if (input != nullptr)
                input->setParentProcessable(this);
        }
        // The 2 stands for the computer and on-screen keyboards, which join the OMNI input beside
        // the script sources. Anything else added to the list in processNoteInputBusses must be
        // counted here too, or the audio thread may allocate.
        mOmniBuffers.reserve(2 + MAX_OMNI_SCRIPT_SOURCES);
        initChildType(PER_USER_ENGINE_SETTINGS, mDocument->getPerUserEngineSettingsRelationship());
        initChildType(HARDWARE_AUDIO_DESTINATIONS, mDocument->getEngineHardwareAudioDestinationsRelationship());
        initChildType(DIRECT_MIDI_NOTE_DESTINATIONS, mDocument->getDirectMidiNoteDestinationsRelationship());
        // The group's second step waits until the per-user settings and the hardware destinations
        // have their nodes; the settings get theirs straight after it.
        if (mTrackGroup != nullptr)
            mTrackGroup->afterInit();
        for (EngineObjectNode* settings : mChildren[PER_USER_ENGINE_SETTINGS].getChildren())
            settings->afterInit();
        auto nodeOf = [](EngineObject* object) {
            return object ? dynamic_cast<AudioDestinationNode*>(object->createEngineObjectNode()) : nullptr;
        };
        mPreviewDestination = nodeOf(mDocument->getPreviewAudioDestination());
        mCueDestination = nodeOf(mDocument->getCueAudioDestination());
        // Both destinations are built and finished outside the mChildren lists, so they need their
        // parent set and afterInit called by hand, and processOutputStage runs them by name.
        for (AudioDestinationNode* destination : {mPreviewDestination, mCueDestination}) {
            if (destination) {
                destination->setParentProcessable(this);
                destination->afterInit();
            }
        }
        initChildType(PORT_OBSERVERS, mDocument->getPortObserversRelationship());
        mCueMix.afterInit();
        mCueLevel.afterInit();
    }
    ComponentNodeWithChildren::init();
    if (mDocument != nullptr) {
        initChildType(HARDWARE_CONTROLLERS, mDocument->getHardwareControllersRelationship());
        initChildType(DIRECT_MIDI_INPUT_MAPPINGS, mDocument->getDirectMidiInputMappingsRelationship());
    }
    mCueMix.configureProcessFunc();
    mCueLevel.configureProcessFunc();
    // The mix buffers of shared device channels, made here so that the chunk never allocates them.
    engine::Engine* engine = engine::Engine::getInstance();
    engine::IoDevice* device = engine ? engine->getDevice() : nullptr;
    // Without an engine or a device the count is 0 and no buffer is made. The slots then stay null
    // until pushMonoOutput fills one on first need.
    int const channels = servedOutputChannels(device);
    for (int c = 0; c < channels; ++c)
        mMixBuffers[c] = engine::AudioBuffer::create(IoBusNode::MAX_CHUNK_FRAMES, 1);
}

engine::ProcessableAndProcessFunc MavroDocumentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MavroDocumentNode::processf);
}

// Drains the node manager's queue; a node without a manager has nothing to drain.
void MavroDocumentNode::processQueue() {
    if (NodeManager* manager = nodeManager())
        manager->processQueue();
}

// The arguments are read by position and type, so a sender must put the matching type at index 0.
// CRASH_AUDIO_THREAD and CLEAR_ALL_BUFFERS read none, and unknown messages are ignored.
void MavroDocumentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case SET_LAUNCH_QUANTIZATION:
        setLaunchQuantization(arguments->getInt(0));
        break;
    // Only the member changes here. processf passes it to the transport, to the document context
    // and to the script note sources, so the new delay takes effect from there.
    case SET_TOTAL_PROCESSING_DELAY:
        mTotalProcessingDelay = arguments->getInt(0);
        break;
    case CRASH_AUDIO_THREAD:
        // On purpose: the crash handler writes its report and ends the process.
        std::raise(SIGSEGV);
        break;
    case CLEAR_ALL_BUFFERS:
        clearBuffers();
        break;
    case SET_SOLO_AS_CUE:
        mSoloAsCue->setValue(arguments->getBool(0));
        break;
    default:
        break;
    }
}

void MavroDocumentNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType >= CHILD_TYPE_COUNT)
        QUENDA_ILLEGAL_STATE("Unknown track type");
    mChildren[childType].addChild(child, index);
    // Per-user settings nodes need a link back to the document and a process function as soon as
    // they are added: collectProcessableComponents lists a node without children only if it has a
    // function.
    if (childType == PER_USER_ENGINE_SETTINGS) {
        if (auto* settings = dynamic_cast<PerUserEngineSettingsNode*>(child))
            settings->setDocumentNode(this);
        child->configureProcessFunc();
    }
}

void MavroDocumentNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* /*child*/, size_t index) {
    // Removal goes by index alone and the child pointer is ignored, so the caller's index must
    // match the child's present position in the list of that type.
    if (childType >= CHILD_TYPE_COUNT)
        QUENDA_ILLEGAL_STATE("verboten");
    mChildren[childType].removeChild(index);
}

void MavroDocumentNode::doClearChildNodes(unsigned int /*childType*/) {
    QUENDA_RELEASE_CHECK(false, "Not implemented");
}

void MavroDocumentNode::collectProcessableComponents(engine::Context const* context,
                                                     std::vector<ProcessableComponent>& list) {
    if (mTrackGroup != nullptr)
        mTrackGroup->collectProcessableComponents(context, list);
    // Three cases: a node with children contributes its own list, a component without children is
    // listed itself if it has a process function, and a node that is no component is left out.
    for (EngineObjectNode* node : mChildren[PER_USER_ENGINE_SETTINGS].getChildren()) {
        ComponentNode* component = node->asComponentNode();
        if (ComponentNodeWithChildren* withChildren = component ? component->asNodeWithChildren() : nullptr)
            withChildren->collectProcessableComponents(context, list);
        else if (component && node->getProcessFunc().hasFunction())
            list.push_back(ProcessableComponent{component, context});
    }
}

void MavroDocumentNode::clearBuffers() {
    if (mTrackGroup != nullptr)
        mTrackGroup->clearBuffers();
}

// Capacity counts 16-bit slots, not bytes, and a 32-bit index precedes them: a capacity of 100
// needs 4 + 200 = 204 bytes. The memory stays the caller's, so it must outlive its use here. Null
// turns the recording off, a negative capacity counts as 0, and writing starts again at slot 0.
void MavroDocumentNode::setCpuLoadBuffer(void* buffer, int32_t capacity) {
    mCpuLoadBuffer = static_cast<unsigned char*>(buffer);
    mCpuLoadCapacity = buffer ? std::max(capacity, 0) : 0;
    mCpuLoadIndex = 0;
}

// Stored with full ordering, unlike the relaxed values elsewhere here: a thread that loads this
// number with acquire or stronger also sees what the storing thread wrote before it.
void MavroDocumentNode::onAudioTaskIteration(uint64_t iteration) {
    mLastAudioTaskIteration.store(iteration, std::memory_order_seq_cst);
}

// The receiver reads the arguments by position, so the order task, beats, time is part of the
// message. The arguments are allocated here and handed to sendMessage; nothing here frees them.
void MavroDocumentNode::addRealtimeBounceWarpMarker(void* task, double beatsSinceStart, double timeSinceStart) {
    auto* arguments = new engine::Arguments();
    arguments->addPointer(task)->addDouble(beatsSinceStart)->addDouble(timeSinceStart);
    sendMessage(ADD_REALTIME_BOUNCE_WARP_MARKER, arguments);
}

// The single limit used by init, routing and flushing. They must agree on it, because the counts
// and mix buffers are indexed by device channel. No device gives 0, which turns the loops over
// channels into no-ops.
int MavroDocumentNode::servedOutputChannels(engine::IoDevice const* device) const {
    return device ? std::clamp(device->getOutputChannelCount(), 0, MAX_OUTPUT_CHANNELS) : 0;
}

void MavroDocumentNode::processChildType(unsigned int childType, engine::Context const* context) {
    for (EngineObjectNode* node : mChildren[childType].getChildren())
        node->process(context);
}

// ---- the chunk (audio thread) ----

void MavroDocumentNode::processf(engine::Context const* deviceContext) {
    // The clock is read before any work, so that the load covers the transport, the tracks and the
    // output stage alike.
    int64_t const startNanos = wallClockNanos();
    engine::Engine* engine = engine::Engine::getInstance();
    engine::IoDevice* device = engine ? engine->getDevice() : nullptr;
    bool const offline = engine != nullptr && engine->isRenderingOffline();

    // The transport advances on the device's context first and then fills mDocumentContext from
    // it. From here on the document's nodes work with that derived context, while the device's is
    // needed again only for the polling test at the end.
    if (mTransport != nullptr) {
        mTransport->processf(deviceContext, mTotalProcessingDelay);
        mTransport->applyContext(deviceContext, &mDocumentContext, mTotalProcessingDelay);
    } else {
        // Without a transport node the document runs on the device's timeline.
        engine::Context::cloneToPreallocated(deviceContext, &mDocumentContext);
        mDocumentContext.setTotalProcessingDelay(mTotalProcessingDelay);
    }
    // Only a track that knows itself as the master skips its sequencers in its own pass; any other would
    // run them twice in the chunk.
    if (mTrackGroup != nullptr && mTrackGroup->hasMasterTrack() && mTrackGroup->getMasterTrack()->isMasterTrack())
        mTrackGroup->getMasterTrack()->processForTransport(&mDocumentContext);
    // The master track's transport automation may have changed the signatures, and with them the ticks.
    if (mTransport != nullptr)
        mTransport->modifyContextFromAutomationPlayback(&mDocumentContext);
    // The copies are made after automation has had its say, so they carry the final signatures.
    // Factor argument k is stored at k - 1, so k = 3 is found in slot 2.
    for (int k = 1; k <= 4; ++k)
        mDocumentContext.createOversampledCopy(&mOversampledContexts[k - 1], k);
    if (device)
        device->updateContext(&mDocumentContext);

    // Clock, timecode and metronome run ahead of the tracks, so the click's output is ready when a
    // track or bus takes it in the same chunk.
    processChildType(MIDI_CLOCK_MASTER_COMPONENTS, &mDocumentContext);
    if (mTimecode != nullptr)
        mTimecode->process(&mDocumentContext);
    if (mMetronome != nullptr)
        mMetronome->process(&mDocumentContext);
    // An offline rendering takes no live input: hardware sources, keyboards and script note
    // sources are left out, and the OMNI input is not fed.
    if (!offline) {
        processChildType(HARDWARE_AUDIO_SOURCES, &mDocumentContext);
        processNoteInputBusses(&mDocumentContext);
    }
    // Mapped MIDI is delivered before the tracks run. The cue nodes follow, since the output stage
    // reads the outputs of mCueMix and mCueLevel later in this same chunk.
    processDirectMidiInputMappings();
    mSoloAsCue->process(&mDocumentContext);
    mCueMix.process(&mDocumentContext);
    mCueLevel.process(&mDocumentContext);
    processChildren(&mDocumentContext);
    processChildType(DIRECT_MIDI_NOTE_DESTINATIONS, &mDocumentContext);

    processOutputStage(&mDocumentContext, device, offline);
    // Recorders run after the output stage, when the buses of this chunk are finished. The inputs'
    // and the transport's afterProcess steps follow, once nothing in the chunk needs their current
    // state any more.
    if (mTrackGroup != nullptr)
        mTrackGroup->processRecorders(&mDocumentContext);
    if (mOmniSource != nullptr)
        mOmniSource->afterProcess(&mDocumentContext);
    if (mComputerKeyboard != nullptr)
        mComputerKeyboard->afterProcess();
    if (mTransport != nullptr)
        mTransport->afterProcess(&mDocumentContext);
    // The port observers condense what their ports carried in this chunk.
    for (EngineObjectNode* node : mChildren[PORT_OBSERVERS].getChildren())
        if (auto* observer = dynamic_cast<PortObserverNode*>(node))
            observer->collectData(&mDocumentContext);

    // The end is taken before the figures are updated, so their own cost is not measured. Both
    // times are cut to whole microseconds before they are subtracted.
    int64_t const endNanos = wallClockNanos();
    updatePerformanceMonitors(deviceContext, startNanos / 1000, endNanos / 1000);
}

// Searches in list order, so the first node with the id wins; an input without mappings gives
// null.
DirectMidiInputMappingsNode* MavroDocumentNode::getDirectMidiInputMappings(int32_t midiInputId) const {
    for (EngineObjectNode* child : mChildren[DIRECT_MIDI_INPUT_MAPPINGS].getChildren()) {
        auto* mappings = dynamic_cast<DirectMidiInputMappingsNode*>(child);
        if (mappings != nullptr && mappings->getMidiInputId() == midiInputId)
            return mappings;
    }
    return nullptr;
}

// Takes a bounded number of events per chunk, so a flood of MIDI can't hold up the audio thread
// without limit. Events above the limit are not taken from the ring in this pass.
void MavroDocumentNode::processDirectMidiInputMappings() {
    // Taken in slices from the ring (which holds 1024), so that the stack holds no more than one slice.
    constexpr int32_t SLICE = 256;
    MidiSystem::DirectMidiInputMappingEvent events[SLICE];
    // The last lookup is kept, so a run of events from one port searches the list once. The looked
    // flag is needed because nodeInput starts at 0: a first event from port 0 would otherwise seem
    // already looked up and be lost on the null node.
    DirectMidiInputMappingsNode* node = nullptr;
    int32_t nodeInput = 0;
    bool looked = false;
    bool delivered = false;
    for (int32_t taken = 0; taken < MAX_DIRECT_MIDI_EVENTS_PER_BLOCK;) {
        // The request shrinks as the limit comes near: with 100 events left it asks for 100, not
        // 256. A count of 0 means that nothing is waiting and ends the loop early.
        int32_t const count = MidiSystem::getDirectMidiInputMappingEvents(
            events, std::min(SLICE, MAX_DIRECT_MIDI_EVENTS_PER_BLOCK - taken));
        if (count == 0)
            break;
        taken += count;
        for (int32_t i = 0; i < count; ++i) {
            if (!looked || events[i].port != nodeInput) {
                node = getDirectMidiInputMappings(events[i].port);
                nodeInput = events[i].port;
                looked = true;
            }
            // Events of a port without mappings have already left the ring and are dropped here.
            // Only an event that a node accepts counts as delivered.
            if (node != nullptr && node->processMidiEvent(engine::MidiEvent{0, events[i].message}))
                delivered = true;
        }
    }
    // The closing call comes once per chunk, after the last slice, and only if some event was
    // accepted. It then goes to all mappings nodes, including those that got nothing.
    if (!delivered)
        return;
    for (EngineObjectNode* child : mChildren[DIRECT_MIDI_INPUT_MAPPINGS].getChildren())
        if (auto* mappings = dynamic_cast<DirectMidiInputMappingsNode*>(child))
            mappings->finishedProcessingMidiEvents();
}

void MavroDocumentNode::processNoteInputBusses(engine::Context const* context) {
    // Clearing keeps the reserved capacity, so the pushes below don't allocate. The ports are
    // collected afresh in each pass because a script may join or leave the OMNI input between
    // chunks.
    mOmniBuffers.clear();
    if (mOnscreenKeyboard != nullptr)
        mOnscreenKeyboard->processf(context);
    if (mComputerKeyboard != nullptr)
        mComputerKeyboard->processf(context);
    // The casts give both pointers one type for the braced list. Both keyboards have been
    // processed above, so their ports already hold this chunk's notes.
    for (NoteSourceNode* keyboard : {static_cast<NoteSourceNode*>(mComputerKeyboard),
                                     static_cast<NoteSourceNode*>(mOnscreenKeyboard)}) {
        if (keyboard != nullptr && keyboard->getNoteOutport() != nullptr)
            mOmniBuffers.push_back(keyboard->getNoteOutport());
    }
    // At most the first MAX_OMNI_SCRIPT_SOURCES script sources can join the OMNI input; the list was
    // reserved for them, so it never grows here.
    auto const& scripts = mChildren[CONTROL_SCRIPT_NOTE_SOURCES].getChildren();
    size_t const count = std::min<size_t>(scripts.size(), MAX_OMNI_SCRIPT_SOURCES);
    for (size_t i = 0; i < count; ++i) {
        auto* script = dynamic_cast<ControlScriptNoteSourceNode*>(scripts[i]);
        // A node of another kind in this list is processed like any other child, but it never
        // joins the OMNI input.
        if (script == nullptr) {
            scripts[i]->process(context);
            continue;
        }
        // The delay is handed over in each chunk, ahead of processing, so a change by message
        // reaches the scripts without a call of its own.
        script->setTotalProcessingDelay(mTotalProcessingDelay);
        script->processf(context);
        if (script->shouldBePartOfOMNI() && script->getNoteOutport() != nullptr)
            mOmniBuffers.push_back(script->getNoteOutport());
    }
    // Called even when no port was collected, so the OMNI source still gets its chunk, with a
    // count of 0.
    if (mOmniSource != nullptr)
        mOmniSource->processInports(context, mOmniBuffers.data(), mOmniBuffers.size());
}

// Runs the output stage on its own, as not offline, so the buses go to the device if there is one.
void MavroDocumentNode::processAudioOutputBusses(engine::Context const* context) {
    engine::Engine* engine = engine::Engine::getInstance();
    processOutputStage(context, engine ? engine->getDevice() : nullptr, false);
}

// First all buses are computed, then they are handed out. The order matters because
// routeAudioOutputBusToBuffer reads the cue and preview outputs while it routes a hardware bus, so
// those must be finished by then.
void MavroDocumentNode::processOutputStage(engine::Context const* context, engine::IoDevice* device, bool offline) {
    if (mMonitoringRouter != nullptr)
        mMonitoringRouter->processf(context);
    // The unchecked cast relies on this child type holding nothing but hardware destination nodes.
    // A destination with an invalid mapping is neither processed here nor routed later.
    for (EngineObjectNode* node : mChildren[HARDWARE_AUDIO_DESTINATIONS].getChildren()) {
        auto* destination = static_cast<EngineHardwareAudioDestinationNode*>(node);
        if (destination->isValidChannelMapping())
            destination->process(context);
    }
    for (AudioDestinationNode* destination : {mPreviewDestination, mCueDestination}) {
        if (destination)
            destination->process(context);
    }
    // Without a device the buses have still been computed, so whatever reads them afterwards finds
    // this chunk's signal; only the hand-over is left out.
    if (device == nullptr)
        return;
    if (mIsTestRendering) {
        // Whether offline or not, a test rendering hears the monitoring router on the first two outputs.
        if (mMonitoringRouter != nullptr && device->getOutputChannelCount() >= 2) {
            static constexpr int FIRST_PAIR[2] = {0, 1};
            uint32_t const frames = std::min(context->getLen(), IoBusNode::MAX_CHUNK_FRAMES);
            device->pushOutput(mMonitoringRouter->getOutputBuffer(), FIRST_PAIR, 2, frames,
                               context->getIoDeviceOffset());
        }
        return;
    }
    // Offline, nothing is pushed to the device: the buses just keep their signal in their own
    // buffers.
    if (!offline)
        routeBussesToDevice(context, device);
}

// Works in three passes, because a bus can only be pushed directly if it is known that no other
// bus wants its channels. With buses on {0, 1} and {1, 2} the counts are 1, 2, 1: channels 0 and 2
// go straight out, and channel 1 is summed and flushed last.
void MavroDocumentNode::routeBussesToDevice(engine::Context const* context, engine::IoDevice* device) {
    int const channels = servedOutputChannels(device);
    for (int c = 0; c < channels; ++c) {
        mDestinationCount[c] = 0;
        if (mMixBuffers[c])
            mMixBuffers[c]->clear();
    }
    for (EngineObjectNode* node : mChildren[HARDWARE_AUDIO_DESTINATIONS].getChildren()) {
        auto* destination = static_cast<EngineHardwareAudioDestinationNode*>(node);
        if (!destination->isValidChannelMapping())
            continue;
        // This counts listings, not buses: a bus routed twice to channel 3 brings its count to 2
        // and so is summed too. The count stops at 255 instead of wrapping to 0; later code asks
        // only whether it is 1 or more than 1.
        for (int k = 0; k < destination->channelCount(); ++k) {
            int const channel = destination->getChannelRouting()[k];
            // A channel the device (or the tables) does not have is not counted and gets nothing.
            if (channel >= 0 && channel < channels && mDestinationCount[channel] < UINT8_MAX)
                ++mDestinationCount[channel];
        }
    }
    for (EngineObjectNode* node : mChildren[HARDWARE_AUDIO_DESTINATIONS].getChildren()) {
        auto* destination = static_cast<EngineHardwareAudioDestinationNode*>(node);
        if (destination->isValidChannelMapping())
            routeAudioOutputBusToBuffer(context, destination, device);
    }
    // Must come after the last bus, since a shared channel is complete only when all its
    // contributors have been added.
    flushMixedMonoOutputs(context, device);
}

void MavroDocumentNode::routeAudioOutputBusToBuffer(engine::Context const* context,
                                                    EngineHardwareAudioDestinationNode* destination,
                                                    engine::IoDevice* device) {
    engine::AudioBuffer const* bus = destination->getOutputBuffer();
    bool const cueHasSources = mCueDestination != nullptr && mCueDestination->hasSources();
    bool const previewHasSources = mPreviewDestination != nullptr && mPreviewDestination->hasSources();
    // Without a cue or preview signal to blend in, the bus goes out as it is and the stack buffers
    // and the copy are saved.
    if (!destination->isUsedForCueAndPreview() || (!cueHasSources && !previewHasSources)) {
        pushOutputAndMixIfNeeded(context, bus, destination->getChannelRouting(), destination->channelCount(),
                                 device);
        return;
    }
    uint32_t const frames = std::min(context->getLen(), IoBusNode::MAX_CHUNK_FRAMES);
    // The temporary has the bus's channel count, so that the cue signal and the bus mix channel by channel.
    uint32_t const channels = std::min(bus->getChannels(), MAX_STACK_CHANNELS);
    StackBufferMemory mixMemory;
    engine::AudioBuffer* mix = engine::AudioBuffer::createOnStack(frames, channels, mixMemory.bytes);
    engine::AudioBuffer const* level = mCueLevel.getOutput();
    if (cueHasSources) {
        convertChannels(*mix, *mCueDestination->getOutputBuffer(), frames);
        // The level is applied before the blend, so it scales the cue signal alone and leaves the
        // bus untouched. The product is written in place, and the next line blends it with the bus
        // by the cue mix.
        mix->mulTo(*mix, *level, frames);
        mix->mixEqualPowerReverse(*bus, *mCueMix.getOutput(), frames);
    } else {
        mix->copyTo(*bus, frames);
    }
    // The preview is added on top of the blend, so the cue mix doesn't affect it but the cue level
    // does: a preview sample of 0.5 at level 0.8 adds 0.4. Its memory is separate because mix
    // already holds the blend.
    if (previewHasSources) {
        StackBufferMemory previewMemory;
        engine::AudioBuffer* preview = engine::AudioBuffer::createOnStack(frames, channels, previewMemory.bytes);
        convertChannels(*preview, *mPreviewDestination->getOutputBuffer(), frames);
        multiplyAdd(*mix, *preview, *level, frames);
    }
    pushOutputAndMixIfNeeded(context, mix, destination->getChannelRouting(), destination->channelCount(), device);
}

void MavroDocumentNode::pushOutputAndMixIfNeeded(engine::Context const* context, engine::AudioBuffer const* buffer,
                                                 int const* channels, int count, engine::IoDevice* device) {
    int const served = servedOutputChannels(device);
    // Only the listed channels that the buffer has go out.
    int const pushed = std::min(count, static_cast<int>(buffer->getChannels()));
    // The whole buffer goes out in one push only if each of its channels exists and is fed once.
    // One shared channel is enough to split it: on {0, 1} with channel 1 shared, both go through
    // pushMonoOutput, where 0 is still pushed at once and 1 is summed.
    bool direct = true;
    for (int k = 0; k < pushed; ++k) {
        if (channels[k] < 0 || channels[k] >= served || mDestinationCount[channels[k]] > 1)
            direct = false;
    }
    if (direct) {
        device->pushOutput(buffer, channels, pushed, context->getLen(), context->getIoDeviceOffset());
        return;
    }
    // Channels are judged one by one, so a bad entry costs only itself: with 2 served channels and
    // the routing {1, 5}, the first buffer channel goes to output 1 and the second is dropped.
    for (int k = 0; k < pushed; ++k) {
        if (channels[k] >= 0 && channels[k] < served)
            pushMonoOutput(context, buffer, k, channels[k], device);
    }
}

// Extracts one channel into a mono stack buffer, then either pushes it or adds it to the channel's
// mix, depending on the count made by routeBussesToDevice. That count must therefore be current
// when this runs.
void MavroDocumentNode::pushMonoOutput(engine::Context const* context, engine::AudioBuffer const* buffer,
                                       int bufferChannel, int deviceChannel, engine::IoDevice* device) {
    uint32_t const frames = std::min(context->getLen(), IoBusNode::MAX_CHUNK_FRAMES);
    StackBufferMemory memory;
    engine::AudioBuffer* mono = engine::AudioBuffer::createOnStack(frames, 1, memory.bytes);
    // A compressed buffer has no frames to pick from, so the channel's single pattern value is
    // written as a compressed mono signal. Otherwise the map selects one channel out of the
    // interleaved samples.
    if (buffer->isCompressed()) {
        float const value = buffer->data()[bufferChannel % engine::AudioBuffer::PATTERN_SLOTS];
        mono->afterCompressedWrite<1>(&value);
    } else {
        int const map[1] = {bufferChannel};
        mono->fromInterleavedFloat32Data(buffer->data(), frames, buffer->getChannels(), map);
    }
    if (mDestinationCount[deviceChannel] == 1) {
        int const channel[1] = {deviceChannel};
        device->pushOutput(mono, channel, 1, context->getLen(), context->getIoDeviceOffset());
        return;
    }
    // Taken by reference, so that a buffer made here lands in the table, is reused by later chunks
    // and is freed by the destructor.
    engine::AudioBuffer*& mix = mMixBuffers[deviceChannel];
    if (mix == nullptr) {
        // Only for a channel init did not know of (init makes one for every device channel).
        mix = engine::AudioBuffer::create(IoBusNode::MAX_CHUNK_FRAMES, 1);
    }
    mix->add(*mono, frames);
}

// The test for more than one listing mirrors pushMonoOutput: channels with a count of 1 were
// pushed there already and would be sent twice if they were flushed here.
void MavroDocumentNode::flushMixedMonoOutputs(engine::Context const* context, engine::IoDevice* device) {
    int const channels = servedOutputChannels(device);
    for (int c = 0; c < channels; ++c) {
        if (mDestinationCount[c] > 1 && mMixBuffers[c] != nullptr) {
            int const channel[1] = {c};
            device->pushOutput(mMixBuffers[c], channel, 1, context->getLen(), context->getIoDeviceOffset());
        }
    }
}

// ---- performance figures ----

void MavroDocumentNode::updatePerformanceMonitors(engine::Context const* deviceContext, int64_t startMicros,
                                                  int64_t endMicros) {
    int64_t const elapsed = std::max<int64_t>(endMicros - startMicros, 0);
    if (mCpuLoadBuffer != nullptr && mCpuLoadCapacity > 0) {
        // The header names the index being written; the index wraps at the capacity.
        int32_t const index = mCpuLoadIndex;
        std::memcpy(mCpuLoadBuffer, &index, sizeof index);
        // The cap comes before the cast because the slot has only 16 bits; an uncapped long chunk
        // could turn into a negative number.
        int16_t const value = static_cast<int16_t>(std::min(elapsed, MAX_RECORDED_CHUNK_MICROS));
        // Slots start behind the 4-byte index, so slot 3 is at byte 4 + 3 * 2 = 10. Copying bytes
        // spares the caller's buffer any alignment rule.
        std::memcpy(mCpuLoadBuffer + sizeof(int32_t) + size_t(index) * sizeof(int16_t), &value, sizeof value);
        mCpuLoadIndex = index + 1 >= mCpuLoadCapacity ? 0 : index + 1;
    }
    // The load is the time spent divided by the time the chunk lasts: 480 frames at 48000 Hz last
    // 0.01 s, so 2500 microseconds of work give 0.25. A chunk without length counts as 0, which
    // avoids a division by zero.
    double const chunkSeconds = double(mDocumentContext.getLen()) * mDocumentContext.getInvSampleRate();
    mLoads[mRingPosition] = chunkSeconds > 0 ? float(double(elapsed) * 1e-6 / chunkSeconds) : 0.0f;
    // The first chunk has no predecessor and stores 0, which the search for the smallest interval
    // below skips. A clock that was set back also ends up as 0.
    mIntervals[mRingPosition] = mPreviousStartMicros == 0 ? 0 : uint64_t(std::max<int64_t>(startMicros - mPreviousStartMicros, 0));
    mPreviousStartMicros = startMicros;
    mRingPosition = (mRingPosition + 1) % LOAD_RING_SIZE;

    // The factor 0.0625 below is 1/16, so the result is the mean load only while LOAD_RING_SIZE is
    // 16; the two must change together.
    float sum = 0.0f;
    for (float load : mLoads)
        sum += load;
    engine::Engine* engine = engine::Engine::getInstance();
    if (engine)
        engine->setCpuLoad(double(sum) * 0.0625);

    // The smallest interval starts at 100 seconds in microseconds. If the ring holds only zeros,
    // it stays above the largest, and the irregularity comes out as 0 without a division.
    uint64_t largest = 0;
    uint64_t smallest = 100000000;
    for (uint64_t interval : mIntervals) {
        largest = std::max(largest, interval);
        if (interval != 0)
            smallest = std::min(smallest, interval);
    }
    // The spread of the chunk starts is mapped to 0 to 1: intervals between 10000 and 12000
    // microseconds give a ratio of 1.2 and so 0.2, and a ratio of 2 or more gives 1. Equal
    // intervals take the other branch.
    if (smallest < largest) {
        double const ratio = double(largest) / double(smallest);
        mIrregularity = ratio < 2.0 ? float(ratio - 1.0) : 1.0f;
    } else {
        mIrregularity = 0.0f;
    }

    // The record is written before the countdown drops, so a countdown of 1 is still reported as a
    // dropout once. It falls by one per polled chunk, not per chunk, and stands still during an
    // offline rendering.
    if (deviceContext->shouldPoll() && !(engine && engine->isRenderingOffline())) {
        if (mPerformanceRecord != nullptr)
            writePerformanceRecord();
        int32_t const countdown = mDropoutCountdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            mDropoutCountdown.store(countdown - 1, std::memory_order_relaxed);
    }
}

// The caller has checked that the record is not null, and locatePerformanceRecord that SIZE bytes
// fit. The fields are written one after the other without a lock, so a reader may find new values
// beside old ones. Flags are stored as a 32-bit 0 or 1.
void MavroDocumentNode::writePerformanceRecord() {
    engine::Engine* engine = engine::Engine::getInstance();
    unsigned char* record = mPerformanceRecord;
    store<float>(record, PerformanceRecord::CPU_LOAD, engine ? float(engine->getCpuLoad()) : 0.0f);
    store<int32_t>(record, PerformanceRecord::DROPOUT, mDropoutCountdown.load(std::memory_order_relaxed) > 0 ? 1 : 0);
    store<float>(record, PerformanceRecord::IRREGULARITY, mIrregularity);
    // The media layer's disk statistics.
    store<uint64_t>(record, PerformanceRecord::READ_IO_RATE, engine::MediaManager::statisticsGetReadIoRate());
    // The statistic is signed but the field is not: a negative size is stored as 0, as the bare
    // cast would turn it into a huge number.
    int64_t const cache = engine::MediaManager::statisticsGetCacheSize();
    store<uint64_t>(record, PerformanceRecord::CACHE_SIZE, cache > 0 ? uint64_t(cache) : 0);
    store<int32_t>(record, PerformanceRecord::READ_UNDERRUN, engine::MediaManager::statisticsIsReadUnderrun() ? 1 : 0);
    store<float>(record, PerformanceRecord::WRITE_BUFFER_USAGE, engine::MediaManager::statisticsGetWriteBufferUsage());
    store<int32_t>(record, PerformanceRecord::WRITE_BUFFER_OVERRUN,
                   engine::MediaManager::statisticsIsWriteBufferOverrun() ? 1 : 0);
    // The clock followers' tempos have no source in this engine yet.
    store<float>(record, PerformanceRecord::MIDI_CLOCK_TEMPO, 0.0f);
    store<float>(record, PerformanceRecord::LINK_TEMPO, 0.0f);
    store<int32_t>(record, PerformanceRecord::COMPILING_VORTA_ATOMS, getCompilingVortaAtomsCount());
}

// ---- process-wide values ----

int32_t MavroDocumentNode::getLaunchQuantization() {
    return launchQuantization.load(std::memory_order_relaxed);
}
// Called by init and by SET_LAUNCH_QUANTIZATION. The ordinal is stored as given, and since the
// value is shared by the process, the last call wins.
void MavroDocumentNode::setLaunchQuantization(int32_t ordinal) {
    launchQuantization.store(ordinal, std::memory_order_relaxed);
}
int32_t MavroDocumentNode::getClipLauncherPostRecordingAction() {
    return postRecordingAction.load(std::memory_order_relaxed);
}
void MavroDocumentNode::setClipLauncherPostRecordingAction(int32_t ordinal) {
    postRecordingAction.store(ordinal, std::memory_order_relaxed);
}
double MavroDocumentNode::getClipLauncherPostRecordingActionTime() {
    return postRecordingActionTime.load(std::memory_order_relaxed);
}
void MavroDocumentNode::setClipLauncherPostRecordingActionTime(double time) {
    postRecordingActionTime.store(time, std::memory_order_relaxed);
}
// Replaces the count instead of adding to it, so the caller has to keep the total. It reaches the
// application with the next performance record.
void MavroDocumentNode::setCompilingVortaAtomsCount(int32_t count) {
    compilingVortaAtoms.store(count, std::memory_order_relaxed);
}
int32_t MavroDocumentNode::getCompilingVortaAtomsCount() {
    return compilingVortaAtoms.load(std::memory_order_relaxed);
}

} // namespace mvr::core
