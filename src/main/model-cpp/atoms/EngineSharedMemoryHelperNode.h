// The audio-thread half of a shared-memory readout location: the address of the record and the bytes
// that may be written from it. A producer asks `getAddress(bytes)` with the size of what it writes and gets
// null when that would not fit inside the chunk. Built on the object-manager thread (also embedded in
// another node); audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>

namespace mvr::core {

class alignas(64) EngineSharedMemoryHelperNode : public EngineObjectNode {
public:
    EngineSharedMemoryHelperNode(EngineObject const* helper, void* address, uint64_t available)
        : EngineObjectNode(helper), mAddress(address), mAvailable(address ? available : 0) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // The record, when `bytes` fit from it to the end of its chunk; else null.
    void* getAddress(uint64_t bytes) const { return mAddress != nullptr && bytes <= mAvailable ? mAddress : nullptr; }
    bool hasAddress() const { return mAddress != nullptr; }
    // Whether the application displays the value (value nodes wake up for it).
    bool isObserved() const { return mObserved; }
    void setObserved(bool observed) { mObserved = observed; }
    // The message number under which a change of the watched flag goes on to the parent processable;
    // -1 (the default) keeps it here.
    void setForwardMessage(int message) { mForwardMessage = message; }

private:
    void* mAddress;
    uint64_t mAvailable;
    bool mObserved = false;
    int mForwardMessage = -1;
};

} // namespace mvr::core
