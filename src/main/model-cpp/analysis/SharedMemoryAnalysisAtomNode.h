// Base of the analysis nodes that write their readouts into the application's shared memory (meters,
// LEDs, observers, track feedback). The node's helper node is its atom's shared-memory helper's; the node
// asks it for the record's address at each write and writes nothing while there is none. Built on the
// object-manager thread, then audio thread only.
#pragma once

#include "src/main/model-cpp/analysis/AnalysisAtomNode.h"

#include <cstdint>

namespace mvr::core {

class EngineSharedMemoryHelperNode;

class SharedMemoryAnalysisAtomNode : public AnalysisAtomNode {
public:
    explicit SharedMemoryAnalysisAtomNode(EngineObject const* atom);
    ~SharedMemoryAnalysisAtomNode() override;

    // An attached record, else the helper's, when `bytes` fit there; null while there is none.
    void* getRecord(uint64_t bytes) const;
    void* getSharedMemory() const { return mSharedMemory; }
    EngineSharedMemoryHelperNode* getHelperNode() const { return mHelper; }

protected:
    void setSharedMemory(void* memory) { mSharedMemory = memory; }

private:
    // The analysis helper node, when it is a shared-memory helper's; owned by the base.
    EngineSharedMemoryHelperNode* mHelper = nullptr;
    void* mSharedMemory = nullptr;
};

} // namespace mvr::core
