// The engine of the open document: the block loop of engine::Engine plus the node manager that carries
// the document's model changes to the audio thread, the document's root node as the root processable,
// a periodic-update tick every 15 ms of audio, and the watchdog that notices a device that no longer
// calls the engine. At most one exists at a time.
//
// Threads: construction, init, the watchdog and destruction on the "Object Manager" thread;
// prepareContext, getBeatTime and isPlaying on the audio thread; dropoutOccured on any thread.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/core/Engine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mvr::core {

class EngineDocumentObjectManager;
class MavroDocument;
class NodeManager;

// n when n <= 1024; else the first of n/2 .. n/7 whose divisor divides n and gives at most 1024; else -1.
int calculateProcessingBufferSize(int blockSize);

class MavroEngine : public engine::Engine {
public:
    // The watchdog's clock and the checks it skips under a debugger; replaceable in tests.
    struct WatchdogEnvironment {
        std::function<int64_t()> nowMillis;
        std::function<bool()> isDebugging;
    };

    // Creates the node manager and attaches this engine to the document's object manager, which opens
    // the first change set: the root node's construction in init() is committed with it.
    MavroEngine(MavroDocument* document, EngineDocumentObjectManager* objectManager, engine::IoDevice* device);
    ~MavroEngine() override;

    // Pools and chunk size, the root node, the hand-over to the device, "engine_connected".
    void init() override;
    void prepareContext() override;
    unsigned int getInternalBufferSizeToUse(unsigned int blockSize) override;
    engine::BeatTime getBeatTime() override;
    void dropoutOccured() override;
    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String> fileNames,
                                                         std::vector<engine::AudioOutport const*> outports,
                                                         std::vector<int> channels,
                                                         engine::Engine::RenderFinishedCallback* callback,
                                                         engine::SampleDescription::AudioBitDepth bitDepth,
                                                         bool flag) override;

    bool isPlaying() const;
    // The device watchdog, every idle tick of the document's object manager.
    void checkIoDeviceResponding(MavroDocument* document);
    void setPluginHostExecutable(base::core::String const& host32, base::core::String const& host64);
    void setWatchdogEnvironment(WatchdogEnvironment environment);

    NodeManager* getNodeManager() const noexcept { return mNodeManager; }
    MavroDocument* getDocument() const noexcept { return mDocument; }

    static MavroEngine* getInstance();
    static EngineDocumentObjectManager* getDocumentObjectManager();
    static bool isDocumentObjectManagerThread();
    // The device thread ended for good: change sets are applied on the committing thread from now on.
    static void audioCallbackThreadDied();

private:
    NodeManager* mNodeManager = nullptr;
    MavroDocument* mDocument = nullptr;
    // Samples until the next periodic update; audio thread only.
    int32_t mPeriodicUpdateCountdown = 0;
    WatchdogEnvironment mWatchdog;
};

} // namespace mvr::core
