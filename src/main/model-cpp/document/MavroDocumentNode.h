// The root of the open document's audio graph: the engine's root processable. The engine calls
// processQueue between chunks, which applies the node manager's committed change sets on the audio thread,
// and then the chosen process function once per chunk. The document's children (transport, inputs,
// tracks, routing to the device) join this node as their nodes are built; the dropout countdown and the
// playing state are what the engine object reads of it.
//
// Threads: constructed on the "Object Manager" thread; processQueue and processf on the audio thread;
// dropoutOccured from any thread.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <atomic>
#include <cstdint>

namespace mvr::core {

class MavroDocument;

class alignas(64) MavroDocumentNode : public EngineObjectNode {
public:
    // How many periodic updates a reported dropout stays visible.
    static constexpr int32_t DROPOUT_DISPLAY_UPDATES = 50;

    explicit MavroDocumentNode(MavroDocument* document);
    ~MavroDocumentNode() override;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Applies the committed change sets of the engine's node manager.
    void processQueue() override;
    // One chunk of the document.
    void processf(engine::Context const* deviceContext);

    void dropoutOccured() noexcept { mDropoutCountdown.store(DROPOUT_DISPLAY_UPDATES, std::memory_order_relaxed); }
    int32_t getDropoutCountdown() const noexcept { return mDropoutCountdown.load(std::memory_order_relaxed); }
    engine::BeatTime getBeatTime() const noexcept { return mBeatTime; }
    bool isPlaying() const noexcept { return mIsPlaying; }

private:
    std::atomic<int32_t> mDropoutCountdown{0};
    engine::BeatTime mBeatTime{};
    bool mIsPlaying = false;
};

} // namespace mvr::core
