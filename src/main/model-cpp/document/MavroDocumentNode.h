// The root of an open document's audio graph and the engine's root processable. Once per internal chunk,
// on the audio device thread, processf does the document's whole chunk in a fixed order: the document
// context from the device context, clock-sync components, hardware and note inputs, the children (tracks
// and per-user chains), the output buses with cue and preview mixed in, their routing to the device
// channels (summing channels that several buses share), and last the load figures published through the
// document's shared memory. The engine drains the node manager through processQueue before each chunk.
//
// Threads: constructed, initialised and destroyed on the "Object Manager" thread; processQueue, processf,
// messages, child changes and clearBuffers on the audio thread; dropoutOccured from any thread. Children
// of the ten child types are owned by the node's containers; the hardware destinations' mix buffers are
// made in init, so that the chunk path allocates nothing.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/processor/BoolAttributeProcessor.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

namespace engine {
class AudioBuffer;
class Engine;
class EventOutport;
class IoDevice;
} // namespace engine

namespace mvr::core {

class AudioDestinationNode;
class EngineHardwareAudioDestinationNode;
class MavroDocument;
class MetronomeNode;
class MidiTimecodeComponentNode;
class ComputerKeyboardSourceNode;
class DirectMidiInputMappingsNode;
class DocumentStateNode;
class MonitoringRouterNode;
class OmniNoteSourceNode;
class OnscreenKeyboardSourceNode;
class TrackGroupNode;
class TransportNode;

class alignas(64) MavroDocumentNode : public ComponentNodeWithChildren {
public:
    // The document's child relationships, numbered as the document queues them.
    enum ChildType : unsigned int {
        HARDWARE_AUDIO_SOURCES = 0,
        HARDWARE_AUDIO_DESTINATIONS = 1,
        CONTROL_SCRIPT_NOTE_SOURCES = 2,
        DIRECT_MIDI_NOTE_DESTINATIONS = 3,
        PER_USER_ENGINE_SETTINGS = 4,
        RECORDED_FILE_NAME_PROVIDERS = 5,
        PORT_OBSERVERS = 6,
        MIDI_CLOCK_MASTER_COMPONENTS = 7,
        DIRECT_MIDI_INPUT_MAPPINGS = 8,
        HARDWARE_CONTROLLERS = 9,
        CHILD_TYPE_COUNT = 10,
    };
    // Document to node.
    enum Message : unsigned int {
        SET_LAUNCH_QUANTIZATION = 0,
        SET_TOTAL_PROCESSING_DELAY = 1,
        CRASH_AUDIO_THREAD = 2,
        CLEAR_ALL_BUFFERS = 3,
        SET_SOLO_AS_CUE = 4,
    };
    // Node to document: (rendering task, beats since start, time since start).
    static constexpr unsigned int ADD_REALTIME_BOUNCE_WARP_MARKER = 5;

    // How many periodic updates a reported dropout stays visible.
    static constexpr int32_t DROPOUT_DISPLAY_UPDATES = 50;
    // The per-channel tables end here; device channels and routing entries above are not served.
    static constexpr int MAX_OUTPUT_CHANNELS = 512;
    // Two keyboards and at most this many control-script sources join the OMNI input.
    static constexpr int MAX_OMNI_SCRIPT_SOURCES = 1023;
    static constexpr int LOAD_RING_SIZE = 16;
    // Chunk times in the CPU load buffer are int16 microseconds.
    static constexpr int64_t MAX_RECORDED_CHUNK_MICROS = 32767;

    // Byte offsets of the performance record in the document's shared memory (little-endian).
    struct PerformanceRecord {
        static constexpr size_t CPU_LOAD = 0;             // float32
        static constexpr size_t DROPOUT = 4;              // int32, 0 or 1
        static constexpr size_t IRREGULARITY = 8;         // float32, 0 to 1
        static constexpr size_t READ_IO_RATE = 12;        // uint64
        static constexpr size_t CACHE_SIZE = 20;          // uint64
        static constexpr size_t READ_UNDERRUN = 28;       // int32
        static constexpr size_t WRITE_BUFFER_USAGE = 32;  // float32
        static constexpr size_t WRITE_BUFFER_OVERRUN = 36;// int32
        static constexpr size_t MIDI_CLOCK_TEMPO = 40;    // float32
        static constexpr size_t LINK_TEMPO = 44;          // float32
        static constexpr size_t COMPILING_VORTA_ATOMS = 48; // int32
        static constexpr size_t SIZE = 52;
    };

    explicit MavroDocumentNode(MavroDocument* document);
    ~MavroDocumentNode() override;

    void init() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Applies the committed change sets of the engine's node manager.
    void processQueue() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    // Not supported: a failed check "Not implemented" (nothing happens without assertions).
    void doClearChildNodes(unsigned int childType) override;
    // The components that processChildren runs: those of every per-user engine settings node.
    void collectProcessableComponents(engine::Context const* context, std::vector<ProcessableComponent>& list) override;
    bool shouldProcessChildrenInParallel() override { return true; }

    // One chunk of the document. Audio thread.
    void processf(engine::Context const* deviceContext);
    void clearBuffers() override;

    void dropoutOccured() noexcept { mDropoutCountdown.store(DROPOUT_DISPLAY_UPDATES, std::memory_order_relaxed); }
    int32_t getDropoutCountdown() const noexcept { return mDropoutCountdown.load(std::memory_order_relaxed); }
    engine::BeatTime getBeatTime() const noexcept { return mDocumentContext.getBeatTime(); }
    bool isPlaying() const noexcept { return mDocumentContext.isPlaying(); }
    engine::Context const& getDocumentContext() const { return mDocumentContext; }
    float getIrregularity() const { return mIrregularity; }
    int32_t getTotalProcessingDelay() const { return mTotalProcessingDelay; }
    bool getSoloAsCue() const { return mSoloAsCue->getValue(); }
    // The "solo_as_cue" flag as a bool event stream, for the mixer modules' mute expressions.
    engine::BoolAttributeProcessor* getSoloAsCueProcessor() const { return mSoloAsCue.get(); }

    // The record's address in shared memory, or null (no shared memory): object-manager thread, before
    // the node runs.
    void setPerformanceRecord(void* record) { mPerformanceRecord = static_cast<unsigned char*>(record); }
    void* getPerformanceRecord() const { return mPerformanceRecord; }
    // The cyclic buffer of chunk times (int32 write index, then `capacity` int16 values), or null.
    void setCpuLoadBuffer(void* buffer, int32_t capacity);

    DecimalValueAtomNode& getCueMixNode() { return mCueMix; }
    DecimalValueAtomNode& getCueLevelNode() { return mCueLevel; }
    TrackGroupNode* getTrackGroupNode() const { return mTrackGroup; }
    // The node of the document's transport, owned here; null when the document has none.
    TransportNode* getTransport() const { return mTransport; }
    MidiTimecodeComponentNode* getTimecodeNode() const { return mTimecode; }
    AudioDestinationNode* getCueAudioDestination() const { return mCueDestination; }
    AudioDestinationNode* getPreviewAudioDestination() const { return mPreviewDestination; }
    // The node of the document's monitoring router, owned here; null when the document has none.
    MonitoringRouterNode* getMonitoringRouter() const { return mMonitoringRouter; }
    OmniNoteSourceNode* getOmniSource() const { return mOmniSource; }
    ComputerKeyboardSourceNode* getComputerKeyboardSource() const { return mComputerKeyboard; }
    OnscreenKeyboardSourceNode* getOnscreenKeyboardSource() const { return mOnscreenKeyboard; }
    DocumentStateNode* getDocumentStateNode() const { return mDocumentState; }
    DocumentStateNode* getPreviewDocumentStateNode() const { return mPreviewDocumentState; }
    // The queued events of the direct MIDI input mappings, at most MAX_DIRECT_MIDI_EVENTS_PER_BLOCK, each
    // to the first container node of its input (events of an input without one are dropped); when any
    // was delivered, every container node ends the batch. Audio thread.
    void processDirectMidiInputMappings();
    // The first container node serving the MIDI input, or null. Audio thread.
    DirectMidiInputMappingsNode* getDirectMidiInputMappings(int32_t midiInputId) const;
    static constexpr int32_t MAX_DIRECT_MIDI_EVENTS_PER_BLOCK = 4096;

    // The keyboards and the script sources run, and the omni input merges them and the scripts that
    // join it. Audio thread.
    void processNoteInputBusses(engine::Context const* context);
    size_t getChildCount(unsigned int childType) const { return mChildren[childType].getChildCount(); }
    EngineObjectNode* getChildAt(unsigned int childType, size_t index) const {
        return mChildren[childType].getChildAt(index);
    }

    void setIsTestRendering() { mIsTestRendering = true; }
    void onAudioTaskIteration(uint64_t iteration);
    // Sends the marker to the document, which adds it to the task.
    void addRealtimeBounceWarpMarker(void* task, double beatsSinceStart, double timeSinceStart);

    // Process-wide; plain words written on the object-manager and audio threads, read by any thread.
    static int32_t getLaunchQuantization();
    static int32_t getClipLauncherPostRecordingAction();
    static double getClipLauncherPostRecordingActionTime();
    static void setLaunchQuantization(int32_t ordinal);
    static void setClipLauncherPostRecordingAction(int32_t ordinal);
    static void setClipLauncherPostRecordingActionTime(double time);

    // The count of DSP-language atoms being compiled, for the record.
    static void setCompilingVortaAtomsCount(int32_t count);
    static int32_t getCompilingVortaAtomsCount();

    // Audio thread, for the benchmark and the tests: the chunk's output stage alone (the monitoring
    // router, the hardware destinations, cue and preview processed, then routed to the device).
    void processAudioOutputBusses(engine::Context const* context);

private:
    // The output stage: the buses processed, then, while rendering a test, the monitoring router's output
    // on device channels 0 and 1; else, unless rendering offline, the buses routed to the device.
    void processOutputStage(engine::Context const* context, engine::IoDevice* device, bool offline);
    void routeBussesToDevice(engine::Context const* context, engine::IoDevice* device);
    void routeAudioOutputBusToBuffer(engine::Context const* context, EngineHardwareAudioDestinationNode* destination,
                                     engine::IoDevice* device);
    void pushOutputAndMixIfNeeded(engine::Context const* context, engine::AudioBuffer const* buffer,
                                  int const* channels, int count, engine::IoDevice* device);
    void pushMonoOutput(engine::Context const* context, engine::AudioBuffer const* buffer, int bufferChannel,
                        int deviceChannel, engine::IoDevice* device);
    void flushMixedMonoOutputs(engine::Context const* context, engine::IoDevice* device);
    void updatePerformanceMonitors(engine::Context const* deviceContext, int64_t startMicros, int64_t endMicros);
    void writePerformanceRecord();
    void processChildType(unsigned int childType, engine::Context const* context);
    // Device channels the tables serve this chunk.
    int servedOutputChannels(engine::IoDevice const* device) const;

    MavroDocument* const mDocument;
    engine::Context mDocumentContext;
    engine::Context mOversampledContexts[4];
    NodeChildContainer<EngineObjectNode> mChildren[CHILD_TYPE_COUNT];

    DecimalValueAtomNode mCueMix;
    DecimalValueAtomNode mCueLevel;
    TrackGroupNode* mTrackGroup = nullptr;
    TransportNode* mTransport = nullptr;
    AudioDestinationNode* mCueDestination = nullptr;
    AudioDestinationNode* mPreviewDestination = nullptr;
    MonitoringRouterNode* mMonitoringRouter = nullptr;
    // The click, run before the inputs so that whatever routes its output source hears this chunk's click.
    MetronomeNode* mMetronome = nullptr;
    MidiTimecodeComponentNode* mTimecode = nullptr;
    // The document's live note inputs, owned here; the list of buffers the omni input merges.
    OmniNoteSourceNode* mOmniSource = nullptr;
    ComputerKeyboardSourceNode* mComputerKeyboard = nullptr;
    OnscreenKeyboardSourceNode* mOnscreenKeyboard = nullptr;
    DocumentStateNode* mDocumentState = nullptr;
    DocumentStateNode* mPreviewDocumentState = nullptr;
    std::vector<engine::EventOutport const*> mOmniBuffers;
    std::unique_ptr<engine::BoolAttributeProcessor> mSoloAsCue;

    uint8_t mDestinationCount[MAX_OUTPUT_CHANNELS] = {};
    engine::AudioBuffer* mMixBuffers[MAX_OUTPUT_CHANNELS] = {};

    float mLoads[LOAD_RING_SIZE] = {};
    uint64_t mIntervals[LOAD_RING_SIZE] = {};
    int64_t mPreviousStartMicros = 0;
    int mRingPosition = 0;
    float mIrregularity = 0.0f;
    std::atomic<int32_t> mDropoutCountdown{0};
    int32_t mTotalProcessingDelay = 0;
    bool mIsTestRendering = false;
    std::atomic<uint64_t> mLastAudioTaskIteration{0};

    unsigned char* mPerformanceRecord = nullptr;
    unsigned char* mCpuLoadBuffer = nullptr;
    int32_t mCpuLoadCapacity = 0;
    int32_t mCpuLoadIndex = 0;
};

} // namespace mvr::core
