/*
 * Carries changes of the document model over to the audio side and runs the application's render
 * requests. A setter lets the generated base store the value first, then hands it on as a
 * process-wide value, as a static of the root node's class or as a message to the root node. Child
 * hooks queue the matching node change, after the base has stored an added child but before it
 * drops a removed one. Rendering blocks the calling thread and closes and reopens the node
 * manager's change around the engine's work. The rest checks shared-memory ids and looks up
 * objects by their engine ids.
 */
#include "src/main/model-cpp/document/MavroDocument.h"

#include "src/main/model-cpp/state/DocumentState.h"
#include "model-gen/mavro_core/MediaManagerBase.h"
#include "src/main/model-cpp/media/EngineAudioFileReference.h"
#include "src/main/model-cpp/timeline/OnsetEventTimeline.h"
#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/SharedMemory.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "model-gen/mavro_core/ClipLauncherPostRecordingAction.h"
#include "src/main/model-cpp/routing/ControlScriptNoteSource.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"
#include "src/main/model-cpp/routing/DirectMidiNoteDestination.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioSource.h"
#include "src/main/cpp/io/SampleBackgroundWriter.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponent.h"
#include "src/main/model-cpp/preview/PerUserEngineSettings.h"
#include "src/main/model-cpp/port/PortObserver.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "pindra/client/Client.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/io/RenderingAudioIoDevice.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "stretch/AudioRenderingSubTask.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RenderingTask.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mvr::core {

namespace {

// Each flag stands alone and announces no other data, so relaxed loads and stores are enough: a
// reader may see a change a little late, but never a torn value.
std::atomic<bool> assigningPreset{false};
std::atomic<bool> assigningPluginPreset{false};
std::atomic<bool> compensateLatencyForAudioRecording{false};
// Read by the sample writer's thread, never by the audio thread: a lock keeps the text whole.
std::mutex projectDirMutex;
base::core::String projectDir QUENDA_AT_PROCESS_START(24);

void publishProjectDir(base::core::String const& dir) {
    std::lock_guard<std::mutex> lock(projectDirMutex);
    projectDir = dir;
}

} // namespace

// ---- settings ----

void MavroDocument::doSetIsAssigningPreset(bool isAssigningPreset) {
    MavroDocumentBase::doSetIsAssigningPreset(isAssigningPreset);
    assigningPreset.store(isAssigningPreset, std::memory_order_relaxed);
}

void MavroDocument::doSetIsAssigningPluginPreset(bool isAssigningPluginPreset) {
    MavroDocumentBase::doSetIsAssigningPluginPreset(isAssigningPluginPreset);
    assigningPluginPreset.store(isAssigningPluginPreset, std::memory_order_relaxed);
}

void MavroDocument::doSetCompensateLatencyForAudioRecording(bool compensate) {
    MavroDocumentBase::doSetCompensateLatencyForAudioRecording(compensate);
    compensateLatencyForAudioRecording.store(compensate, std::memory_order_relaxed);
}

void MavroDocument::doSetClipLauncherPostRecordingAction(ClipLauncherPostRecordingAction* action) {
    MavroDocumentBase::doSetClipLauncherPostRecordingAction(action);
    // The node class receives the action's id and no pointer into the model; a null action becomes
    // id 0, here and in afterRead.
    MavroDocumentNode::setClipLauncherPostRecordingAction(action ? action->getId() : 0);
}

void MavroDocument::doSetClipLauncherPostRecordingActionTime(double time) {
    MavroDocumentBase::doSetClipLauncherPostRecordingActionTime(time);
    MavroDocumentNode::setClipLauncherPostRecordingActionTime(time);
}

void MavroDocument::doSetProjectDirPath(base::core::String const& projectDirPath) {
    MavroDocumentBase::doSetProjectDirPath(projectDirPath);
    // Publishes what the base has stored, read back through the getter, so the process-wide path
    // and the document's own path agree.
    publishProjectDir(getProjectDirPath());
}

void MavroDocument::doSetLaunchQuantization(LaunchQuantization* launchQuantization) {
    MavroDocumentBase::doSetLaunchQuantization(launchQuantization);
    sendMessage(MavroDocumentNode::SET_LAUNCH_QUANTIZATION,
                engine::Arguments::createWithInt(launchQuantization ? launchQuantization->getId() : 0));
}

void MavroDocument::doSetTotalProcessingDelay(int32_t totalProcessingDelay) {
    MavroDocumentBase::doSetTotalProcessingDelay(totalProcessingDelay);
    sendMessage(MavroDocumentNode::SET_TOTAL_PROCESSING_DELAY, engine::Arguments::createWithInt(totalProcessingDelay));
}

void MavroDocument::doSetSoloAsCue(bool soloAsCue) {
    MavroDocumentBase::doSetSoloAsCue(soloAsCue);
    sendMessage(MavroDocumentNode::SET_SOLO_AS_CUE, engine::Arguments::createWithBool(soloAsCue));
}

// The process-wide copies are not part of the document and may still hold an earlier document's
// values, so the values just read are published again. The two preset-assigning flags are left as
// they are.
void MavroDocument::afterRead(pindra::core::ReadOptions* options) {
    MavroDocumentBase::afterRead(options);
    publishProjectDir(getProjectDirPath());
    compensateLatencyForAudioRecording.store(getCompensateLatencyForAudioRecording(), std::memory_order_relaxed);
    MavroDocumentNode::setClipLauncherPostRecordingActionTime(getClipLauncherPostRecordingActionTime());
    MavroDocumentNode::setClipLauncherPostRecordingAction(
            getClipLauncherPostRecordingAction() ? getClipLauncherPostRecordingAction()->getId() : 0);
}

bool MavroDocument::isAssigningPresetToADevice() {
    return assigningPreset.load(std::memory_order_relaxed);
}

bool MavroDocument::isAssigningPresetToAPluginDevice() {
    return assigningPluginPreset.load(std::memory_order_relaxed);
}

bool MavroDocument::shouldCompensateLatencyForAudioRecording() {
    return compensateLatencyForAudioRecording.load(std::memory_order_relaxed);
}

namespace {
// Recordings are named under the current document's project directory.
struct RecordingDirectorySource {
    // Runs during static initialisation and hands over a function instead of a path: each call
    // then returns the directory in force at that moment, including one set by a later document.
    RecordingDirectorySource() { SampleBackgroundWriter::setProjectDirectorySource(&MavroDocument::getCurrentDocumentProjectDir); }
} const recordingDirectorySource;
} // namespace

base::core::String MavroDocument::getCurrentDocumentProjectDir() {
    std::lock_guard<std::mutex> lock(projectDirMutex);
    // The copy is made while the lock is held. Returning a reference would let the caller read the
    // text after the lock is gone, while publishProjectDir replaces it.
    return projectDir;
}

// ---- children ----

void MavroDocument::queueAddChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index,
                                      bool buildHierarchy) {
    // Without a root node the manager is not even asked for, and the null manager ends the call
    // below: the child stays in the model and no node change is queued.
    EngineObjectNode* documentNode = getNode();
    NodeManager* manager = documentNode ? nodeManager() : nullptr;
    // A child that is no EngineObject has no node to mirror. The cast also gives null for a null
    // child, so both cases leave by the same exit.
    auto* object = dynamic_cast<EngineObject*>(child);
    if (manager == nullptr || object == nullptr)
        return;
    // The result may be null; nothing is queued then and the root node's children stay as they
    // are.
    EngineObjectNode* node = buildHierarchy ? object->createEngineObjectNodeHierarchy() : object->createEngineObjectNode();
    if (node != nullptr)
        manager->queueAddChildNode(documentNode, childType, node, index);
}

// Has to run while the child is still alive, because its node is read from the child itself. A
// child without a node has nothing to take out of the root node and is passed over.
void MavroDocument::queueRemoveChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index) {
    EngineObjectNode* documentNode = getNode();
    NodeManager* manager = documentNode ? nodeManager() : nullptr;
    auto* object = dynamic_cast<EngineObject*>(child);
    if (manager == nullptr || object == nullptr || object->getNode() == nullptr)
        return;
    manager->queueRemoveChildNode(documentNode, childType, object->getNode(), index);
}

// Defines the add and remove hooks of one child type. The order is mirrored on purpose: an added
// child is stored before its node is queued, while a removed child's node is queued for removal
// before the base call, after which the child may be gone. ChildType selects the root node's list
// and must be the same for both hooks.
#define MAVRO_DOCUMENT_CHILD_HOOKS(Item, Type, ChildType)                                                        \
    void MavroDocument::doAdd##Item(Type* item, uint64_t index) {                                               \
        MavroDocumentBase::doAdd##Item(item, index);                                                            \
        queueAddChildNode(MavroDocumentNode::ChildType, item, index);                                           \
    }                                                                                                           \
    void MavroDocument::doRemove##Item(Type* item, uint64_t index, bool deleted) {                              \
        queueRemoveChildNode(MavroDocumentNode::ChildType, item, index);                                        \
        MavroDocumentBase::doRemove##Item(item, index, deleted);                                                \
    }

// Item forms the method names and Type is the class of the child. They differ for
// RecordedFileNameProvider, whose hooks take an EngineRecordedFileNameProvider.
MAVRO_DOCUMENT_CHILD_HOOKS(EngineHardwareAudioSource, EngineHardwareAudioSource, HARDWARE_AUDIO_SOURCES)
MAVRO_DOCUMENT_CHILD_HOOKS(EngineHardwareAudioDestination, EngineHardwareAudioDestination, HARDWARE_AUDIO_DESTINATIONS)
MAVRO_DOCUMENT_CHILD_HOOKS(ControlScriptNoteSource, ControlScriptNoteSource, CONTROL_SCRIPT_NOTE_SOURCES)
MAVRO_DOCUMENT_CHILD_HOOKS(DirectMidiNoteDestination, DirectMidiNoteDestination, DIRECT_MIDI_NOTE_DESTINATIONS)
MAVRO_DOCUMENT_CHILD_HOOKS(RecordedFileNameProvider, EngineRecordedFileNameProvider, RECORDED_FILE_NAME_PROVIDERS)
MAVRO_DOCUMENT_CHILD_HOOKS(PortObserver, PortObserver, PORT_OBSERVERS)
MAVRO_DOCUMENT_CHILD_HOOKS(MidiClockMasterComponent, MidiClockMasterComponent, MIDI_CLOCK_MASTER_COMPONENTS)
MAVRO_DOCUMENT_CHILD_HOOKS(DirectMidiInputMappings, DirectMidiInputMappings, DIRECT_MIDI_INPUT_MAPPINGS)

#undef MAVRO_DOCUMENT_CHILD_HOOKS

void MavroDocument::doAddHardwareController(HardwareController* controller, uint64_t index) {
    MavroDocumentBase::doAddHardwareController(controller, index);
    queueAddChildNode(MavroDocumentNode::HARDWARE_CONTROLLERS, controller, index);
    // Comes after the add has been queued, so the mappings look at a document that already
    // contains the controller. Null says that no controller is leaving.
    updateMappedHardwareControlNodes(nullptr);
}

void MavroDocument::doRemoveHardwareController(HardwareController* controller, uint64_t index, bool deleted) {
    // Pending adjustments hold the controls without a reference: none may outlive the controller here.
    if (mRequestBuffer)
        mRequestBuffer->removeEventsForController(controller);
    if (controller) {
        controller->forgetRequestBuffer();
        // The controller is still in the document's list here, so it is named as the one leaving;
        // otherwise the mappings could not tell it from those that stay. The base call that takes
        // it off the list comes last.
        updateMappedHardwareControlNodes(controller);
    }
    queueRemoveChildNode(MavroDocumentNode::HARDWARE_CONTROLLERS, controller, index);
    MavroDocumentBase::doRemoveHardwareController(controller, index, deleted);
}

void MavroDocument::doClearHardwareControllers() {
    // Each controller leaves as a removed one does. The root node cannot clear a child type: each
    // controller's node leaves it on its own, from the back so that the indices stay right.
    for (uint64_t i = getHardwareControllerCount(); i > 0; --i) {
        // With three controllers this visits indices 2, 1 and 0. Going forward, removing index 0
        // would move the second controller to 0 while the loop asked for 1. The counter stays one
        // above the index, since an unsigned value cannot drop below zero to end the loop.
        HardwareController* controller = getHardwareControllerAt(i - 1);
        if (mRequestBuffer)
            mRequestBuffer->removeEventsForController(controller);
        if (controller)
            controller->forgetRequestBuffer();
        queueRemoveChildNode(MavroDocumentNode::HARDWARE_CONTROLLERS, controller, i - 1);
    }
    MavroDocumentBase::doClearHardwareControllers();
    // Out of the document, no controller's control keeps its node mapped (in the same change).
    updateMappedHardwareControlNodes(nullptr);
}

// While a controller is being removed it is passed in, being still listed; after an add or a clear
// the list itself is right and null is passed.
void MavroDocument::updateMappedHardwareControlNodes(HardwareController const* leaving) {
    for (uint64_t i = 0; i < getDirectMidiInputMappingsCount(); ++i)
        if (DirectMidiInputMappings* mappings = getDirectMidiInputMappingsAt(i))
            mappings->updateHardwareControlNodes(leaving);
}

MavroDocumentRequestBuffer* MavroDocument::getRequestBuffer() {
    // A missing client is not remembered: the call returns null and the next one tries again. Once
    // made, the same buffer is returned for as long as the document holds it.
    if (!mRequestBuffer) {
        pindra::client::Client* client = pindra::client::Client::get(this);
        if (client == nullptr)
            return nullptr;
        mRequestBuffer = new MavroDocumentRequestBuffer(client);
        client->addCustomBuffer(mRequestBuffer.get());
    }
    return mRequestBuffer.get();
}

void MavroDocument::doAddPerUserEngineSettings(PerUserEngineSettings* settings, uint64_t index) {
    MavroDocumentBase::doAddPerUserEngineSettings(settings, index);
    // The settings' node is built here in full (both phases) when it is missing.
    queueAddChildNode(MavroDocumentNode::PER_USER_ENGINE_SETTINGS, settings, index, true);
}

void MavroDocument::doRemovePerUserEngineSettings(PerUserEngineSettings* settings, uint64_t index, bool deleted) {
    queueRemoveChildNode(MavroDocumentNode::PER_USER_ENGINE_SETTINGS, settings, index);
    MavroDocumentBase::doRemovePerUserEngineSettings(settings, index, deleted);
}

void MavroDocument::doClearPortObservers() {
    // The root node cannot clear a child type: each observer's node leaves it on its own, from the back so
    // that the indices stay right.
    for (uint64_t i = getPortObserverCount(); i > 0; --i)
        queueRemoveChildNode(MavroDocumentNode::PORT_OBSERVERS, getPortObserverAt(i - 1), i - 1);
    MavroDocumentBase::doClearPortObservers();
}

// ---- operations ----

void MavroDocument::askEngineToProcessRenderQueue() {
    // The queue's mode is the first pending task's; the later tasks follow it.
    RenderingTask* first = nullptr;
    // Null entries and finished tasks are passed over, and the loop condition ends the search at
    // the first pending task.
    for (uint64_t i = 0; i < getQueuedRenderingTaskCount() && first == nullptr; ++i)
        if (RenderingTask* task = getQueuedRenderingTaskAt(i); task != nullptr && !task->isFinished())
            first = task;
    // Without a pending task, neither the processing flag nor the engine is touched.
    if (first == nullptr)
        return;
    // Read once, so that the begin and end calls and the non-real-time switch see the same mode
    // however the task changes meanwhile.
    bool const realTime = first->getRealTime();
    setIsProcessingRenderingQueue(true);
    // A missing engine does not end the queue: each pending task still goes through renderTask,
    // which reports it finished with a failure text.
    engine::Engine* engine = engine::Engine::getInstance();
    NodeManager* manager = NodeManager::getNodeManager();
    if (engine != nullptr)
        engine->beginRenderRequest(realTime);
    if (!realTime && manager != nullptr)
        manager->setIsRenderingNonRealtime(true);
    // The count is read again on every turn, so a task appended during an earlier render is
    // reached as well.
    for (uint64_t i = 0; i < getQueuedRenderingTaskCount(); ++i) {
        // Holds a reference for the length of the render, so the task survives even if it is taken
        // out of the queue meanwhile.
        base::core::SmartPtr<RenderingTask> task(getQueuedRenderingTaskAt(i));
        if (task && !task->isFinished())
            renderTask(task.get(), realTime);
    }
    if (engine != nullptr)
        engine->endRenderRequest(realTime);
    if (!realTime && manager != nullptr)
        manager->setIsRenderingNonRealtime(false);
    setIsProcessingRenderingQueue(false);
}

// Collects the task's audio outputs, renders them together, then builds one error text and one
// result. Failures are kept at two levels: on the sub-task for a single output, in renderFailure
// for the whole render; either one makes the task unsuccessful. A task already cancelled skips the
// render but still passes through the reporting, so its start is followed by a finish.
void MavroDocument::renderTask(RenderingTask* task, bool realTime) {
    pindra::client::Client* client = pindra::client::Client::get(this);
    // The application learns of the start before the render blocks this thread.
    task->startedRendering();
    if (client != nullptr)
        client->emptyBufferIntoQueue(nullptr);

    bool const cancelled = task->isCancelled();
    base::core::String renderFailure; // a failure of the render as a whole, not of one output
    if (!cancelled) {
        engine::Engine* engine = engine::Engine::getInstance();
        NodeManager* manager = NodeManager::getNodeManager();
        MavroDocumentNode* node = getDocumentNode();

        // Files, outports, latencies and offline tasks are parallel lists: entry i of each belongs
        // to the same output, so they must be filled together. If the second of three outputs has
        // no outport, these lists hold the first and third, and withoutSource holds the second.
        std::vector<base::core::String> outputFiles;
        std::vector<engine::AudioOutport const*> outports;
        std::vector<int> outputLatencies;
        std::vector<engine::OfflineRenderingTask*> offlineTasks;
        std::vector<AudioRenderingSubTask*> withoutSource;
        for (uint64_t i = 0; i < task->getSubTaskCount(); ++i) {
            // Sub-tasks of another kind give null and are ignored here and again when the errors
            // are gathered.
            auto* subTask = dynamic_cast<AudioRenderingSubTask*>(task->getSubTaskAt(i));
            if (subTask == nullptr)
                continue;
            engine::AudioOutport* outport = subTask->getOfflineRenderingAudioSource();
            if (outport == nullptr) {
                withoutSource.push_back(subTask);
                continue;
            }
            outports.push_back(outport);
            outputFiles.push_back(subTask->getOutputFile());
            outputLatencies.push_back(subTask->getOutputLatency());
            offlineTasks.push_back(subTask);
        }

        // Fails the task as a whole: the sub-tasks are not marked as failed, and this text is
        // added after any errors they already carry.
        if (engine == nullptr || node == nullptr) {
            renderFailure = base::core::String("The engine is not running: nothing was rendered");
        } else {
            // In real time the device thread keeps using the buffers: the bounce clears them there, on its
            // first block.
            if (!realTime) {
                // Offline, this thread does the clearing before the first block, so that sound
                // left from playback or from the task before does not run into the new files.
                node->clearBuffers();
                engine->flushRenderOffline();
            }
            if (manager != nullptr) {
                // Closing the change hands over the node changes collected so far, and a new one
                // is opened at once because the caller still expects a change to be open. Offline,
                // the root node then works through its queue on this thread, so the render starts
                // from the current model; in real time this thread leaves that queue alone.
                manager->endChange();
                manager->beginChange();
            }
            if (!realTime)
                node->processQueue();

            engine::SampleDescription::AudioBitDepth format = engine::SampleDescription::BIT_DEPTH_NOT_SET;
            // The stored values 0, 1 and 2 select 16 bit, 24 bit and float. A task without a bit
            // depth becomes -1 and, like any other value, leaves the format at BIT_DEPTH_NOT_SET.
            switch (task->getBitDepth() ? task->getBitDepth()->get() : -1) {
            case 0:
                format = engine::SampleDescription::BIT_DEPTH_16;
                break;
            case 1:
                format = engine::SampleDescription::BIT_DEPTH_24;
                break;
            case 2:
                format = engine::SampleDescription::BIT_DEPTH_FLOAT;
                break;
            default:
                break;
            }
            // Held in an optional so that its end can be placed exactly: after hasStalled() has
            // been read, but before the task is reported finished.
            std::optional<BounceProgressCallback> callback(std::in_place, this, node, task);
            // An output whose object has no audio outport cannot be rendered; the others go on.
            for (AudioRenderingSubTask* subTask : withoutSource)
                subTask->onError(base::core::String("The rendered object has no audio output"));

            if (realTime) {
                try {
                    engine->renderToFilesRealtime(outputFiles, outports, outputLatencies, &*callback, format,
                                                  task->getDither());
                    // Blocks until the bounce is complete. The callback and the lists above are
                    // locals of this function, so leaving earlier would destroy them while the
                    // engine may still be using them.
                    engine->waitForRealtimeRenderingToComplete();
                } catch (base::core::Exception const& e) {
                    // Nothing was started: every output fails with the reason.
                    for (engine::OfflineRenderingTask* offline : offlineTasks)
                        static_cast<AudioRenderingSubTask*>(offline)->onError(e.getMessage());
                }
            } else {
                try {
                    engine->renderToFilesOffline(offlineTasks, &*callback, format, task->getDither());
                } catch (base::core::Exception const& e) {
                    // Keeps the message and carries on, so that the queue processing, flush and
                    // buffer clearing below also take place after a failed render.
                    renderFailure = e.getMessage();
                }
                if (manager != nullptr) {
                    // The same hand-over as before the render, now for node changes that came up
                    // during it; processQueue applies them before the engine is flushed.
                    manager->endChange();
                    manager->beginChange();
                }
                node->processQueue();
                engine->flushRenderOffline();
            }
            if (!realTime)
                node->clearBuffers();
            // The stall text is used when there is no other whole-render failure, so it does not
            // replace an exception's message, which says more about the cause.
            if (callback->hasStalled() && renderFailure.isEmpty())
                renderFailure = base::core::String("Rendering stopped: the transport does not advance");
            callback.reset();
        }
    }

    // One block of lines per failed output: its file, then its message indented by three blanks.
    base::core::StringBuilder errors;
    // Also decides the separators: a line break goes in front of each block but the first. A
    // failed a.wav with "Disk full" and b.wav with "No access" give four lines: a.wav, indented
    // Disk full, b.wav, indented No access.
    bool anyFailed = false;
    for (uint64_t i = 0; i < task->getSubTaskCount(); ++i) {
        auto* subTask = dynamic_cast<AudioRenderingSubTask*>(task->getSubTaskAt(i));
        if (subTask == nullptr || !subTask->isFailed())
            continue;
        if (anyFailed)
            errors.append("\n");
        anyFailed = true;
        errors.append(subTask->getOutputFile());
        errors.append("\n   ");
        errors.append(subTask->getErrorText());
        subTask->sendErrorMessage();
    }
    // The failure of the whole render goes last, unindented and without a file name, on a line of
    // its own when outputs have failed too.
    if (!renderFailure.isEmpty()) {
        if (anyFailed)
            errors.append("\n");
        errors.append(renderFailure);
    }
    // Takes in what the nodes sent back during a real-time bounce before the task is reported
    // finished. Later the task may have left the queue, and onMessage drops a warp marker whose
    // task is no longer there.
    if (realTime)
        if (NodeManager* manager = NodeManager::getNodeManager())
            manager->processNodeToComponentQueue();
    // A cancel during the render is no success either.
    bool const wasCancelled = cancelled || task->isCancelled();
    // Success needs all three: no cancel before or during the render, no failed output and no
    // whole-render failure. A task cancelled without errors therefore finishes unsuccessfully with
    // an empty text.
    task->finishedRendering(!wasCancelled && !anyFailed && renderFailure.isEmpty(), base::core::String(errors));
    if (client != nullptr)
        client->emptyBufferIntoQueue(nullptr);
}

void MavroDocument::askEngineToRenderForTest(base::core::String const& outputFile, double startBeatTime,
                                             double endBeatTime) {
    engine::Engine* engine = engine::Engine::getInstance();
    NodeManager* manager = NodeManager::getNodeManager();
    // The cast gives null for a device of another kind as well as for no device, so both end in
    // the same refusal.
    auto* device = engine ? dynamic_cast<engine::RenderingAudioIoDevice*>(engine->getDevice()) : nullptr;
    if (device == nullptr || manager == nullptr) {
        base::core::getError()->writeLine("Test rendering refused: the engine does not run on a rendering device");
        engineFinishedTestRendering();
        return;
    }
    manager->setIsRenderingNonRealtime(true);
    // The change is closed and reopened before the render so that it sees the current model, and
    // again afterwards so that the root node's queue can be worked through before the end is
    // reported.
    manager->endChange();
    manager->beginChange();
    device->renderToFile(outputFile, startBeatTime, endBeatTime);
    manager->endChange();
    manager->beginChange();
    if (MavroDocumentNode* node = getDocumentNode())
        node->processQueue();
    engineFinishedTestRendering();
    manager->setIsRenderingNonRealtime(false);
}

void MavroDocument::askEngineToHidePluginWindows() {
    PluginManager::getInstance()->hidePluginWindows();
}

void MavroDocument::askEngineToShowPluginWindows() {
    PluginManager::getInstance()->showPluginWindows();
}

void MavroDocument::applicationHasBecomeActive() {
    PluginManager::getInstance()->applicationHasBecomeActive();
}

void MavroDocument::applicationWillBecomeInactive() {
    PluginManager::getInstance()->applicationWillBecomeInactive();
}

void MavroDocument::crashEngineAudioThread() {
    sendMessage(MavroDocumentNode::CRASH_AUDIO_THREAD, nullptr);
}

void MavroDocument::askEngineToClearAllBuffers() {
    sendMessage(MavroDocumentNode::CLEAR_ALL_BUFFERS, nullptr);
}

void MavroDocument::updateCompilingVortaAtomsCount(int32_t count) {
    // Stored before the record is looked for, so the count is kept even when there is no root node
    // or no performance record yet.
    MavroDocumentNode::setCompilingVortaAtomsCount(count);
    MavroDocumentNode* node = getDocumentNode();
    // The record is raw memory addressed by a byte offset, so the count is copied bytewise rather
    // than through an int32_t pointer, which would need an aligned address.
    if (auto* record = static_cast<unsigned char*>(node ? node->getPerformanceRecord() : nullptr))
        std::memcpy(record + MavroDocumentNode::PerformanceRecord::COMPILING_VORTA_ATOMS, &count, sizeof count);
}

namespace {

// The id and the header come from the application: a refusal is its fault and worth one line.
void* refuseSharedMemory(int32_t sharedMemoryId, uint64_t bytes, char const* reason) {
    std::string line = "Refused shared-memory id " + std::to_string(sharedMemoryId) + " for " + std::to_string(bytes) +
                       " bytes: " + reason;
    base::core::getError()->writeLine(base::core::StringBuilder(line));
    // Returned so that a check can write its reason and leave in a single statement.
    return nullptr;
}

} // namespace

// The checks build on each other: chunk and offset are tested against the chunk's size before
// anything is mapped, and the header is read once it is known to lie inside the chunk. The
// requested bytes are then tested a second time, against the size the header states.
void* MavroDocument::resolveSharedMemory(int32_t sharedMemoryId, uint64_t bytes, uint64_t* available,
                                         bool markedAtomically) {
    // Set to 0 up front, so each early return leaves the caller with no writable bytes.
    if (available != nullptr)
        *available = 0;
    base::core::SharedMemoryClient* client = base::core::engineSharedMemoryClient.get();
    // No client or id -1 simply means that there is no memory to use: null is returned without a
    // line on standard error.
    if (client == nullptr || sharedMemoryId == -1)
        return nullptr;
    int const index = int(base::core::SharedMemoryClient::getChunkIndex(sharedMemoryId));
    uint64_t const offset = base::core::SharedMemoryClient::getOffsetInChunk(sharedMemoryId);
    uint64_t const size = client->getChunkSize(index);
    if (size == 0)
        return refuseSharedMemory(sharedMemoryId, bytes, "no such chunk");
    // Testing offset + 8 first keeps the subtraction from wrapping below zero, and comparing bytes
    // with the remainder avoids a sum that could overflow. With a chunk of 4096 and an offset of
    // 4000, 88 bytes remain: a request for 88 passes, one for 89 is refused.
    if (offset + 8 > size || bytes > size - offset - 8)
        return refuseSharedMemory(sharedMemoryId, bytes, "past the end of its chunk");
    // Chunks are mapped at page boundaries: the offset alone decides the header's alignment, and an atomic
    // operation on a word that is not aligned is undefined on the shared mapping.
    if (markedAtomically && offset % alignof(uint64_t) != 0)
        return refuseSharedMemory(sharedMemoryId, bytes, "its header is not on an 8-byte boundary");
    void* data = nullptr;
    try {
        data = client->getSharedMemoryAddress(sharedMemoryId);
    } catch (base::core::Exception const&) {
        // The exception ends here, so callers have one kind of failure to handle: null.
        return refuseSharedMemory(sharedMemoryId, bytes, "the chunk cannot be mapped");
    }
    // The header's size counts the header itself; a block too small for it holds no data at all. The
    // audio thread may be clearing this word's in-use marks with an atomic AND (a block a readout just
    // left), so an aligned header is loaded atomically; nothing makes the other process's offset a
    // multiple of 8, and an unaligned one is read bytewise.
    uint64_t header = 0;
    uint64_t* const word = base::core::SharedMemoryClient::getSharedMemoryHeader(data);
    if (reinterpret_cast<uintptr_t>(word) % alignof(uint64_t) == 0)
        header = __atomic_load_n(word, __ATOMIC_RELAXED);
    else
        std::memcpy(&header, word, sizeof header);
    // The low 24 bits hold the size; the upper bits are masked off so that marks kept there do not
    // count. A size of 64 leaves 56 data bytes, while 8 or less gives 0 instead of wrapping to a
    // huge number.
    uint64_t const blockSize = header & 0xFFFFFFu;
    uint64_t const inBlock = blockSize > 8 ? blockSize - 8 : 0;
    // The smaller limit wins, so a header that claims more than the chunk holds cannot extend the
    // range. With 88 bytes left in the chunk and 56 in the block, 56 are writable.
    uint64_t const writable = std::min(size - offset - 8, inBlock);
    // No writable byte is a refusal even for a request of 0 bytes, so an address that is returned
    // has at least one byte behind it.
    if (writable == 0 || bytes > writable)
        return refuseSharedMemory(sharedMemoryId, bytes, "larger than its block");
    if (available != nullptr)
        *available = writable;
    return data;
}

void MavroDocument::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The arguments are the task's pointer and two doubles; other messages and shorter lists are
    // ignored.
    if (message != MavroDocumentNode::ADD_REALTIME_BOUNCE_WARP_MARKER || arguments == nullptr ||
        arguments->getCount() < 3)
        return;
    // The pointer came back from the audio side: only a task still in the queue is used.
    auto* task = static_cast<RenderingTask*>(arguments->getPointer(0));
    // An index equal to the count means that the task is not in the queue. The pointer is only
    // handed to the lookup until then and not followed here, since the task may already be
    // deleted.
    if (task == nullptr || getQueuedRenderingTaskIndex(task) == getQueuedRenderingTaskCount())
        return;
    task->addWarpMarker(arguments->getDouble(1), arguments->getDouble(2));
}

OnsetEventTimelineNode* MavroDocument::getOnsetTimelineWithID(int32_t id) const {
    // The document's own state comes first, so an id present in both states gives the document's
    // timeline. A missing state or one without shared timelines is skipped.
    for (DocumentState const* state : {getDocumentState(), getPreviewDocumentState()}) {
        SharedOnsetTimelines const* shared = state ? state->getSharedOnsetTimelines() : nullptr;
        if (shared == nullptr)
            continue;
        for (uint64_t i = 0; i < shared->getTimelineCount(); ++i) {
            auto const* timeline = dynamic_cast<OnsetEventTimeline const*>(shared->getTimelineAt(i));
            // The first match ends the search even when its timeline has no node: the answer is
            // then null and the preview state is not tried.
            if (timeline != nullptr && timeline->getEngineLookupId() == id)
                return dynamic_cast<OnsetEventTimelineNode*>(timeline->getNode());
        }
    }
    return nullptr;
}

engine::SampleMediaItem* MavroDocument::getSampleMediaItemWithID(int32_t id) const {
    // The document's media manager is searched before the preview one and wins when both know the
    // id; a missing manager is skipped.
    for (MediaManagerBase const* manager : {getMediaManager(), getPreviewMediaManager()}) {
        if (manager == nullptr)
            continue;
        for (uint64_t i = 0; i < manager->getEngineAudioFileReferenceCount(); ++i) {
            EngineAudioFileReference const* reference = manager->getEngineAudioFileReferenceAt(i);
            // Returns the matching reference's item as it is, without looking further for another
            // reference with the same id.
            if (reference != nullptr && reference->getEngineLookupId() == id)
                return reference->getSampleMediaItem();
        }
    }
    return nullptr;
}

} // namespace mvr::core
