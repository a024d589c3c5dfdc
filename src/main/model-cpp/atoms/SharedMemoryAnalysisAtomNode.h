// Base of the analysis nodes that write their readouts into the application's shared memory (meters,
// LEDs, observers, track feedback). The node owns the node of its atom's shared-memory helper and asks it
// for the record's address at each write; while there is none the node writes nothing. A node runs only
// while the application wants its readout (the helper's "should_be_updated_by_engine", message 0 on
// change). Built on the object-manager thread, then audio thread only.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

class EngineSharedMemoryHelperNode;

class SharedMemoryAnalysisAtomNode : public ComponentNode {
public:
    // Model to node: 0 whether the engine updates the readout (bool), 1 the delay relative to the input
    // (int32 samples).
    enum Message : unsigned int { SET_UPDATED_BY_ENGINE = 0, SET_DELAY_RELATIVE_TO_INPUT = 1 };

    explicit SharedMemoryAnalysisAtomNode(EngineObject const* atom);
    ~SharedMemoryAnalysisAtomNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // An attached record, else the helper's, when `bytes` fit there; null while there is none.
    void* getRecord(uint64_t bytes) const;
    void* getSharedMemory() const { return mSharedMemory; }
    EngineSharedMemoryHelperNode* getHelperNode() const { return mHelper.get(); }
    bool isUpdatedByEngine() const { return mUpdatedByEngine; }
    void setUpdatedByEngine(bool updated);
    int32_t getDelayRelativeToInput() const { return mDelayRelativeToInput; }

protected:
    void setSharedMemory(void* memory) { mSharedMemory = memory; }

private:
    std::unique_ptr<EngineSharedMemoryHelperNode> mHelper;
    void* mSharedMemory = nullptr;
    bool mUpdatedByEngine = false;
    int32_t mDelayRelativeToInput = 0;
};

} // namespace mvr::core
