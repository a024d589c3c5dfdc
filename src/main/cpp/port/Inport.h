// An inport is a reference to the outport it is connected to, with that outport's own buffer cached so that
// a processor reads its input without walking proxy chains; a proxy (no buffer of its own) makes readers
// walk to the effective outport instead. An inport never owns anything.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/port/Outport.h"

namespace engine {

class Inport : public base::core::NonCopyable, public base::core::NonMovable {
public:
    Inport() = default;
    virtual ~Inport() = default;

    // True when the connection (or the cached buffer of the same outport) changed. Connecting null
    // while another outport is connected is a caller error; it disconnects.
    virtual bool connect(Outport const* outport);
    virtual void disconnect();
    virtual bool isConnected() const { return mConnected != nullptr; }
    virtual bool supportsDefaultValue() const = 0;

    Outport const* getConnected() const { return mConnected; }
    void* getCachedBuffer() const { return mBuffer; }
    // The cached buffer, else the connected outport's effective buffer; null when unconnected.
    void* getReadBuffer() const {
        if (mBuffer != nullptr)
            return mBuffer;
        return mConnected ? mConnected->getEffectiveBuffer() : nullptr;
    }

private:
    Outport const* mConnected = nullptr;
    void* mBuffer = nullptr;
};

} // namespace engine
