// Base of the analysis nodes that write their readouts into the application's shared memory (meters,
// LEDs, track feedback). While no shared memory is given the node writes nothing; the readout slot comes
// with the shared-memory helpers' nodes. Built on the object-manager thread, then audio thread only.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::core {

class SharedMemoryAnalysisAtomNode : public ComponentNode {
public:
    explicit SharedMemoryAnalysisAtomNode(EngineObject const* atom) : ComponentNode(atom) {}

    // Where the node writes its record; null while there is none.
    void* getSharedMemory() const { return mSharedMemory; }

protected:
    void setSharedMemory(void* memory) { mSharedMemory = memory; }

private:
    void* mSharedMemory = nullptr;
};

} // namespace mvr::core
