#include "app/engine/MavroEngine.h"

#include "app/engine/EngineDocumentObjectManager.h"
#include "base/core/Assert.h"
#include "base/core/Time.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/model-cpp/device/PluginDeviceHostProxies.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "stretch/BounceProgressCallback.h"
#include "stretch/RealtimeBounceRenderTask.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <new>

namespace mvr::core {

namespace {

// 15 ms as the single-precision constant, widened: 0.014999999664723873.
constexpr double PERIODIC_UPDATE_SECONDS = static_cast<double>(0.015f);
constexpr int64_t STALL_NOTICED_AFTER_MS = 5000;
constexpr int64_t STALL_CONFIRMED_AFTER_MS = 1000;
// What holds the audio thread in a plug-in host process is a worker's command: the call into the plug-in (a
// process call, or a start or stop before it on the same worker pipe), and before it the command's wait for
// workers that the host's main thread holds off (a VST 3 input bus activation). A plug-in that never returns
// holds it until the host ends: the host's watch ends it once the command has lasted the worker bound from its
// coming, its wait included, seen at most two of the watch's looks late; the rest is room for the host's end and
// the engine's finding of it on a busy machine, so that the engine reports the host's crash and plays on instead
// of taking the device for dead. The main thread's own bounds (10 s and more) hold no worker's command.
constexpr int64_t HOST_HOLDS_AUDIO_THREAD_MS =
    PluginInstance::WORKER_CALL_TIMEOUT_MILLISECONDS + 2 * PluginHost::IDLE_INTERVAL_MILLISECONDS;
static_assert(HOST_HOLDS_AUDIO_THREAD_MS + 2000 <= STALL_NOTICED_AFTER_MS + STALL_CONFIRMED_AFTER_MS,
              "a hung plug-in host ends before the engine's watchdog stops a device");

int64_t wallClockNanos() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

MavroEngine::WatchdogEnvironment defaultWatchdog() {
    return {[] { return base::core::currentTimeMillis(); },
            [] { return base::core::hasAttachedDebugger() || base::core::WAS_APPLICATION_STARTED_IN_DEBUG_MODE; }};
}

} // namespace

int calculateProcessingBufferSize(int blockSize) {
    if (blockSize <= engine::core::MAX_INTERNAL_BLOCK_SIZE)
        return blockSize;
    for (int divisor = 2; divisor <= 7; ++divisor) {
        if (blockSize % divisor == 0 && blockSize / divisor <= engine::core::MAX_INTERNAL_BLOCK_SIZE)
            return blockSize / divisor;
    }
    return -1;
}

MavroEngine::MavroEngine(MavroDocument* document, EngineDocumentObjectManager* objectManager, engine::IoDevice* device)
    : engine::Engine(device), mWatchdog(defaultWatchdog()) {
    void* block = nullptr;
    if (posix_memalign(&block, 64, sizeof(NodeManager)) != 0)
        throw std::bad_alloc();
    mNodeManager = new (block) NodeManager(this, objectManager);
    objectManager->initEngine(this);
    mDocument = document;
}

MavroEngine::~MavroEngine() {
    if (mNodeManager != nullptr) {
        mNodeManager->~NodeManager();
        free(mNodeManager);
    }
}

void MavroEngine::init() {
    engine::Engine::init();

    engine::IoDevice* device = getDevice();
    int const sampleRate = static_cast<int>(std::round(device->getUsedSampleRate()));
    int const chunkSize = engine::core::getInternalBlockSize(device->getUsedBlockSize());
    if (PluginHost* host = PluginHost::getInstance())
        host->asyncExec([sampleRate, chunkSize] {
            if (PluginHost* current = PluginHost::getInstance())
                current->setSampleRateAndBlockSize(sampleRate, chunkSize);
        });

    EngineObjectNode* root = mDocument->createEngineObjectNode();
    setRootNode(root);
    if (root != nullptr)
        root->configureProcessFunc();

    setIsEngineProcessing(true);
    int64_t const now = mWatchdog.nowMillis();
    setChunkStartMillis(now);
    setNotRespondingSinceMillis(0);
    device->setEngine(this);
    // From now on the device thread applies the committed change sets at the start of every chunk.
    mNodeManager->setAudioThreadDrains(true);
    setState(Running);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    mDocument->engineConnected();
}

void MavroEngine::prepareContext() {
    engine::Context* context = getContext();
    context->setWallClockNanos(wallClockNanos());
    if (mPeriodicUpdateCountdown >= 1) {
        context->setShouldPoll(false);
    } else {
        context->setShouldPoll(getState() != RenderingOffline);
        mPeriodicUpdateCountdown += static_cast<int32_t>(context->getSampleRate() * PERIODIC_UPDATE_SECONDS);
    }
    context->incrementIteration();
    mPeriodicUpdateCountdown -= static_cast<int32_t>(context->getLen());
}

unsigned int MavroEngine::getInternalBufferSizeToUse(unsigned int blockSize) {
    return static_cast<unsigned int>(engine::core::getInternalBlockSize(static_cast<int>(blockSize)));
}

engine::BeatTime MavroEngine::getBeatTime() {
    auto* node = static_cast<MavroDocumentNode*>(getRootNode());
    return node != nullptr ? node->getBeatTime() : engine::BeatTime();
}

bool MavroEngine::isPlaying() const {
    auto* node = static_cast<MavroDocumentNode*>(getRootNode());
    return node != nullptr && node->isPlaying();
}

void MavroEngine::dropoutOccured() {
    if (auto* node = static_cast<MavroDocumentNode*>(getRootNode()))
        node->dropoutOccured();
}

engine::RealtimeRenderTask* MavroEngine::createRealtimeRenderTask(std::vector<base::core::String> fileNames,
                                                                  std::vector<engine::AudioOutport const*> outports,
                                                                  std::vector<int> latencies,
                                                                  engine::Engine::RenderFinishedCallback* callback,
                                                                  engine::SampleDescription::AudioBitDepth bitDepth,
                                                                  bool dither) {
    // Only a bounce's callback knows the task and its outputs.
    auto* bounce = dynamic_cast<BounceProgressCallback*>(callback);
    if (bounce == nullptr)
        return nullptr;
    return new RealtimeBounceRenderTask(this, fileNames, outports, latencies, bounce, bitDepth, dither);
}

void MavroEngine::checkIoDeviceResponding(MavroDocument* document) {
    if (!isEngineProcessing() || mWatchdog.isDebugging())
        return;
    int64_t const now = mWatchdog.nowMillis();
    if (getChunkStartMillis() + STALL_NOTICED_AFTER_MS >= now)
        return;
    int64_t const stallSince = getNotRespondingSinceMillis();
    if (stallSince == 0) {
        setNotRespondingSinceMillis(now);
        return;
    }
    if (stallSince + STALL_CONFIRMED_AFTER_MS > now)
        return;
    engine::IoDevice* device = getDevice();
    if (device != nullptr && device->recoverDueToDeviceNotResponding()) {
        setChunkStartMillis(now);
        setNotRespondingSinceMillis(0);
        return;
    }
    setState(Stopped);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    setIsEngineProcessing(false);
    // A stopped engine drains nothing: later change sets are applied where they are committed.
    mNodeManager->setAudioThreadDrains(false);
    if (document != nullptr)
        document->deviceStoppedResponding();
}

void MavroEngine::setPluginHostExecutable(base::core::String const& host32, base::core::String const& host64) {
    PluginManager::getInstance()->setPluginHostExecutable(host32, host64);
    // From here plug-in devices load their plug-ins through the manager's providers.
    PluginManagerHostProxyProvider::install();
}

void MavroEngine::setWatchdogEnvironment(WatchdogEnvironment environment) {
    mWatchdog = std::move(environment);
}

MavroEngine* MavroEngine::getInstance() {
    return dynamic_cast<MavroEngine*>(engine::Engine::getInstance());
}

EngineDocumentObjectManager* MavroEngine::getDocumentObjectManager() {
    MavroEngine* engine = getInstance();
    if (engine == nullptr)
        return nullptr;
    return dynamic_cast<EngineDocumentObjectManager*>(engine->mNodeManager->getObjectManager());
}

bool MavroEngine::isDocumentObjectManagerThread() {
    EngineDocumentObjectManager* manager = getDocumentObjectManager();
    return manager != nullptr && manager->isObjectManagerThread();
}

void MavroEngine::audioCallbackThreadDied() {
    if (MavroEngine* engine = getInstance())
        engine->mNodeManager->audioCallbackThreadDied();
}

} // namespace mvr::core
