#include "src/main/model-cpp/document/MavroDocument.h"

#include "base/core/Exception.h"
#include "base/core/SharedMemory.h"
#include "base/core/StandardStreams.h"
#include "model-gen/mavro_core/ClipLauncherPostRecordingAction.h"
#include "model-gen/mavro_core/ControlScriptNoteSourceBase.h"
#include "model-gen/mavro_core/DirectMidiInputMappingsBase.h"
#include "model-gen/mavro_core/DirectMidiNoteDestinationBase.h"
#include "model-gen/mavro_core/EngineHardwareAudioSourceBase.h"
#include "model-gen/mavro_core/EngineRecordedFileNameProviderBase.h"
#include "model-gen/mavro_core/HardwareControllerBase.h"
#include "model-gen/mavro_core/MidiClockMasterComponentBase.h"
#include "model-gen/mavro_core/PerUserEngineSettingsBase.h"
#include "model-gen/mavro_core/PortObserverBase.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/io/RenderingAudioIoDevice.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace mvr::core {

namespace {

std::atomic<bool> assigningPreset{false};
std::atomic<bool> assigningPluginPreset{false};
std::atomic<bool> compensateLatencyForAudioRecording{false};
// Read by the sample writer's thread, never by the audio thread: a lock keeps the text whole.
std::mutex projectDirMutex;
base::core::String projectDir;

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
    MavroDocumentNode::setClipLauncherPostRecordingAction(action ? action->getId() : 0);
}

void MavroDocument::doSetClipLauncherPostRecordingActionTime(double time) {
    MavroDocumentBase::doSetClipLauncherPostRecordingActionTime(time);
    MavroDocumentNode::setClipLauncherPostRecordingActionTime(time);
}

void MavroDocument::doSetProjectDirPath(base::core::String const& projectDirPath) {
    MavroDocumentBase::doSetProjectDirPath(projectDirPath);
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

base::core::String MavroDocument::getCurrentDocumentProjectDir() {
    std::lock_guard<std::mutex> lock(projectDirMutex);
    return projectDir;
}

// ---- children ----

void MavroDocument::queueAddChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index,
                                      bool buildHierarchy) {
    EngineObjectNode* documentNode = getNode();
    NodeManager* manager = documentNode ? nodeManager() : nullptr;
    auto* object = dynamic_cast<EngineObject*>(child);
    if (manager == nullptr || object == nullptr)
        return;
    EngineObjectNode* node = buildHierarchy ? object->createEngineObjectNodeHierarchy() : object->createEngineObjectNode();
    if (node != nullptr)
        manager->queueAddChildNode(documentNode, childType, node, index);
}

void MavroDocument::queueRemoveChildNode(unsigned int childType, pindra::core::ModelObject* child, uint64_t index) {
    EngineObjectNode* documentNode = getNode();
    NodeManager* manager = documentNode ? nodeManager() : nullptr;
    auto* object = dynamic_cast<EngineObject*>(child);
    if (manager == nullptr || object == nullptr || object->getNode() == nullptr)
        return;
    manager->queueRemoveChildNode(documentNode, childType, object->getNode(), index);
}

#define MAVRO_DOCUMENT_CHILD_HOOKS(Item, Type, ChildType)                                                        \
    void MavroDocument::doAdd##Item(Type* item, uint64_t index) {                                               \
        MavroDocumentBase::doAdd##Item(item, index);                                                            \
        queueAddChildNode(MavroDocumentNode::ChildType, item, index);                                           \
    }                                                                                                           \
    void MavroDocument::doRemove##Item(Type* item, uint64_t index, bool deleted) {                              \
        queueRemoveChildNode(MavroDocumentNode::ChildType, item, index);                                        \
        MavroDocumentBase::doRemove##Item(item, index, deleted);                                                \
    }

MAVRO_DOCUMENT_CHILD_HOOKS(EngineHardwareAudioSource, EngineHardwareAudioSourceBase, HARDWARE_AUDIO_SOURCES)
MAVRO_DOCUMENT_CHILD_HOOKS(EngineHardwareAudioDestination, EngineHardwareAudioDestination, HARDWARE_AUDIO_DESTINATIONS)
MAVRO_DOCUMENT_CHILD_HOOKS(ControlScriptNoteSource, ControlScriptNoteSourceBase, CONTROL_SCRIPT_NOTE_SOURCES)
MAVRO_DOCUMENT_CHILD_HOOKS(DirectMidiNoteDestination, DirectMidiNoteDestinationBase, DIRECT_MIDI_NOTE_DESTINATIONS)
MAVRO_DOCUMENT_CHILD_HOOKS(RecordedFileNameProvider, EngineRecordedFileNameProviderBase, RECORDED_FILE_NAME_PROVIDERS)
MAVRO_DOCUMENT_CHILD_HOOKS(PortObserver, PortObserverBase, PORT_OBSERVERS)
MAVRO_DOCUMENT_CHILD_HOOKS(MidiClockMasterComponent, MidiClockMasterComponentBase, MIDI_CLOCK_MASTER_COMPONENTS)
MAVRO_DOCUMENT_CHILD_HOOKS(DirectMidiInputMappings, DirectMidiInputMappingsBase, DIRECT_MIDI_INPUT_MAPPINGS)
MAVRO_DOCUMENT_CHILD_HOOKS(HardwareController, HardwareControllerBase, HARDWARE_CONTROLLERS)

#undef MAVRO_DOCUMENT_CHILD_HOOKS

void MavroDocument::doAddPerUserEngineSettings(PerUserEngineSettingsBase* settings, uint64_t index) {
    MavroDocumentBase::doAddPerUserEngineSettings(settings, index);
    // The settings' node is built here in full (both phases) when it is missing.
    queueAddChildNode(MavroDocumentNode::PER_USER_ENGINE_SETTINGS, settings, index, true);
}

void MavroDocument::doRemovePerUserEngineSettings(PerUserEngineSettingsBase* settings, uint64_t index, bool deleted) {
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

void MavroDocument::askEngineToProcessRenderQueue() {}

void MavroDocument::askEngineToRenderForTest(base::core::String const& outputFile, double startBeatTime,
                                             double endBeatTime) {
    engine::Engine* engine = engine::Engine::getInstance();
    NodeManager* manager = NodeManager::getNodeManager();
    auto* device = engine ? dynamic_cast<engine::RenderingAudioIoDevice*>(engine->getDevice()) : nullptr;
    if (device == nullptr || manager == nullptr) {
        base::core::getError()->writeLine("Test rendering refused: the engine does not run on a rendering device");
        engineFinishedTestRendering();
        return;
    }
    manager->setIsRenderingNonRealtime(true);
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
    MavroDocumentNode::setCompilingVortaAtomsCount(count);
    MavroDocumentNode* node = getDocumentNode();
    if (auto* record = static_cast<unsigned char*>(node ? node->getPerformanceRecord() : nullptr))
        std::memcpy(record + MavroDocumentNode::PerformanceRecord::COMPILING_VORTA_ATOMS, &count, sizeof count);
}

void* MavroDocument::resolveSharedMemory(int32_t sharedMemoryId) {
    base::core::SharedMemoryClient* client = base::core::engineSharedMemoryClient.get();
    if (client == nullptr)
        return nullptr;
    try {
        return client->getSharedMemoryAddress(sharedMemoryId);
    } catch (base::core::Exception const&) {
        return nullptr;
    }
}

void MavroDocument::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Message 5 (a real-time bounce's warp marker) needs the rendering tasks, which the render queue brings.
    (void)message;
    (void)arguments;
}

} // namespace mvr::core
