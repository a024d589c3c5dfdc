/*
 * Keeps the connected outport and the cached pointer to its own buffer in step, setting and
 * clearing both together.
 */
#include "src/main/cpp/port/Inport.h"

#include "base/core/Assert.h"

namespace engine {

bool Inport::connect(Outport const* outport) {
    if (outport != mConnected) {
        QUENDA_ASSERT(outport != nullptr || mConnected == nullptr, "connecting null over a connected outport");
        mConnected = outport;
        mBuffer = outport ? outport->getOwnBuffer() : nullptr;
        return true;
    }
    if (outport == nullptr)
        return false;
    // Connecting the same outport again refreshes the cache, since its buffer may have been
    // replaced meanwhile.
    void* buffer = outport->getOwnBuffer();
    bool changed = buffer != mBuffer;
    mBuffer = buffer;
    return changed;
}

void Inport::disconnect() {
    mConnected = nullptr;
    mBuffer = nullptr;
}

} // namespace engine
