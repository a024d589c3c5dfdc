// The root object of an open document: the storage, hooks and senders are generated (MavroDocumentBase);
// this class builds the document's root node, forwards document settings to it as numbered messages,
// queues the nodes of its engine-backed children into it, runs the test rendering, shows and hides
// plug-in windows, publishes a few settings as process-wide values that audio-thread code reads, and
// decides when the document may really be deleted.
// Object-manager thread only, except the process-wide readers (any thread).
#pragma once

#include "model-gen/mavro_core/MavroDocumentBase.h"
#include "pindra/core/MessageId.h"
#include "pindra/core/Runnable.h"
#include "src/main/model-cpp/document/MavroDocumentRequestBuffer.h"

#include <memory>

namespace engine {
class SampleMediaItem;
} // namespace engine

namespace mvr::core {

class OnsetEventTimelineNode;

class ElastiqueInstanceCache;
class MavroDocumentNode;

class MavroDocument : public MavroDocumentBase {
public:
    // What every descendant hears once the document's engine has stopped.
    static pindra::core::MessageId AFTER_ENGINE_STOPPED_MESSAGE_ID;

    MavroDocument();
    // "Project deleted".
    ~MavroDocument() override;

    // ---- life at run time ----
    // The root node of the document's audio graph.
    EngineObjectNode* doCreateNode() override;
    // Tells the nodes of all descendants that the root node exists.
    void afterCreateNode(EngineObjectNode* node) override;
    // Message 5 from the root node: a warp marker of a real-time bounce.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void afterRead(pindra::core::ReadOptions* options) override;
    // The élastique track counts: stored, and applied to the instance cache's pools once it exists.
    void doSetElastiqueTrackCount(int32_t count) override;
    void doSetElastiqueProTrackCount(int32_t count) override;
    void doSetElastiqueEcoTrackCount(int32_t count) override;
    void doSetElastiqueSoloTrackCount(int32_t count) override;
    ElastiqueInstanceCache* getElastiqueInstanceCache() const { return mElastiqueCache.get(); }
    // Two-phase deletion: "Scheduling project delete"; deferred while the root node is still on the
    // audio thread.
    bool beforeDestruction() override;
    // "Deleting project"; the runnable set below runs once the document is gone.
    void deleteObject() const override;
    // Owned from now on; run (and deleted) right after the document's destruction.
    void setRunnableToRunAfterDocumentIsDeleted(pindra::core::Runnable* runnable);
    // Tells every descendant that the engine stopped, then releases the document's shared memory.
    void afterEngineStopped();
    MavroDocumentNode* getDocumentNode() const;
    // The node of the onset timeline with this engine lookup id, searched in the shared onset timelines
    // of the document state, then of the preview document state; null when none (or it has no node).
    OnsetEventTimelineNode* getOnsetTimelineWithID(int32_t id) const;
    // The engine's media item of the file reference with this engine lookup id, searched in the media
    // manager, then in the preview media manager; null when no reference carries the id.
    engine::SampleMediaItem* getSampleMediaItemWithID(int32_t id) const;
    // Created on first use and registered with the document's client; null when no client holds the
    // document.
    MavroDocumentRequestBuffer* getRequestBuffer();

    // ---- settings ----
    void doSetIsAssigningPreset(bool isAssigningPreset) override;
    void doSetIsAssigningPluginPreset(bool isAssigningPluginPreset) override;
    void doSetCompensateLatencyForAudioRecording(bool compensate) override;
    void doSetClipLauncherPostRecordingAction(ClipLauncherPostRecordingAction* action) override;
    void doSetClipLauncherPostRecordingActionTime(double time) override;
    void doSetProjectDirPath(base::core::String const& projectDirPath) override;
    void doSetLaunchQuantization(LaunchQuantization* launchQuantization) override;
    void doSetTotalProcessingDelay(int32_t totalProcessingDelay) override;
    void doSetSoloAsCue(bool soloAsCue) override;

    // ---- children with nodes: stored, then mirrored into the root node ----
    void doAddEngineHardwareAudioSource(EngineHardwareAudioSource* source, uint64_t index) override;
    void doRemoveEngineHardwareAudioSource(EngineHardwareAudioSource* source, uint64_t index, bool deleted) override;
    void doAddEngineHardwareAudioDestination(EngineHardwareAudioDestination* destination, uint64_t index) override;
    void doRemoveEngineHardwareAudioDestination(EngineHardwareAudioDestination* destination, uint64_t index,
                                                bool deleted) override;
    void doAddControlScriptNoteSource(ControlScriptNoteSource* source, uint64_t index) override;
    void doRemoveControlScriptNoteSource(ControlScriptNoteSource* source, uint64_t index, bool deleted) override;
    void doAddDirectMidiNoteDestination(DirectMidiNoteDestination* destination, uint64_t index) override;
    void doRemoveDirectMidiNoteDestination(DirectMidiNoteDestination* destination, uint64_t index,
                                           bool deleted) override;
    void doAddPerUserEngineSettings(PerUserEngineSettings* settings, uint64_t index) override;
    void doRemovePerUserEngineSettings(PerUserEngineSettings* settings, uint64_t index, bool deleted) override;
    void doAddRecordedFileNameProvider(EngineRecordedFileNameProvider* provider, uint64_t index) override;
    void doRemoveRecordedFileNameProvider(EngineRecordedFileNameProvider* provider, uint64_t index,
                                          bool deleted) override;
    void doAddPortObserver(PortObserver* observer, uint64_t index) override;
    void doRemovePortObserver(PortObserver* observer, uint64_t index, bool deleted) override;
    // One queued removal per observer, last first, so that no cleared observer stays in the root node.
    void doClearPortObservers() override;
    void doAddMidiClockMasterComponent(MidiClockMasterComponent* component, uint64_t index) override;
    void doRemoveMidiClockMasterComponent(MidiClockMasterComponent* component, uint64_t index, bool deleted) override;
    void doAddDirectMidiInputMappings(DirectMidiInputMappings* mappings, uint64_t index) override;
    void doRemoveDirectMidiInputMappings(DirectMidiInputMappings* mappings, uint64_t index, bool deleted) override;
    // The direct MIDI input mappings' nodes then keep the nodes of the controller's controls.
    void doAddHardwareController(HardwareController* controller, uint64_t index) override;
    // The controller's pending adjustments are dropped first, and the direct MIDI input mappings' nodes
    // let go of its controls' nodes in the same change, before the controller's node can be deleted.
    void doRemoveHardwareController(HardwareController* controller, uint64_t index, bool deleted) override;
    void doClearHardwareControllers() override;

    // ---- operations from the application ----
    // Renders every pending task of "queued_rendering_tasks", all in the mode (real time or offline) of
    // the first pending one. Blocks the object-manager thread for the whole queue.
    void askEngineToProcessRenderQueue() override;
    // One task: reported started, rendered unless already cancelled, then reported finished with the
    // failed outputs' messages. Real-time bouncing is not available in this engine: such a task renders
    // nothing and finishes unsuccessfully with a message per output.
    void renderTask(RenderingTask* task, bool realTime);
    // Renders only through a rendering device: with another device nothing is rendered, the refusal is
    // written to standard error and the application is still told that the rendering ended.
    void askEngineToRenderForTest(base::core::String const& outputFile, double startBeatTime,
                                  double endBeatTime) override;
    void askEngineToHidePluginWindows() override;
    void askEngineToShowPluginWindows() override;
    void applicationHasBecomeActive() override;
    void applicationWillBecomeInactive() override;
    void crashEngineAudioThread() override;
    void askEngineToClearAllBuffers() override;

    // Writes the count into the performance record (when there is one) and keeps it for the root node.
    void updateCompilingVortaAtomsCount(int32_t count);
    // The root node's performance record in the application's shared memory, located through the
    // document's engine shared-memory helper (which caches it), or null: no helper, no shared-memory
    // client, an id that does not resolve, or fewer than its 52 bytes behind the address.
    void* locatePerformanceRecord();

    // The data of a block of the document's shared memory (engineSharedMemoryClient), or null when there
    // is none, the id is -1 or does not resolve, or `bytes` from the block's data do not fit inside both
    // its chunk and the block as its header gives its size (the id and the header come from the other
    // process). `available`, when given, receives the bytes that may be written from the data: to the
    // chunk's end or the block's, whichever comes first (0 with a null answer). With `markedAtomically`
    // (the caller clears the header's in-use marks with an atomic AND) a header that is not on an 8-byte
    // boundary of its chunk is refused as well.
    static void* resolveSharedMemory(int32_t sharedMemoryId, uint64_t bytes, uint64_t* available = nullptr,
                                     bool markedAtomically = false);

    // ---- process-wide values (any thread) ----
    static bool isAssigningPresetToADevice();
    static bool isAssigningPresetToAPluginDevice();
    static bool shouldCompensateLatencyForAudioRecording();
    static base::core::String getCurrentDocumentProjectDir();

private:
    void queueAddChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index,
                           bool buildHierarchy = false);
    void queueRemoveChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index);
    // Every direct MIDI input mappings container updates the control nodes its node keeps.
    void updateMappedHardwareControlNodes(HardwareController const* leaving);

    mutable std::unique_ptr<pindra::core::Runnable> mRunnableAfterDeletion;
    base::core::SmartPtr<MavroDocumentRequestBuffer> mRequestBuffer;
    // Made with the root node, from the track counts; destroyed with the document.
    std::unique_ptr<ElastiqueInstanceCache> mElastiqueCache;
};

} // namespace mvr::core
