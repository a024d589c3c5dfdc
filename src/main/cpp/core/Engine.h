// The engine: the object an audio device drives, owner of the main processing context and of the root of
// the processing graph, and the process-wide source of the chunk size and sample rate that processors are
// built for. There is one engine at a time (getInstance).
//
// This class holds the state processors read while they are built (chunk size, sample rate); the device
// side (block loop, rendering, thread pools) belongs to the engine runtime and builds on it. The queries
// are read on the thread that builds processors; the fields are written before processors are built.
#pragma once

#include "base/core/Object.h"

#include <cstdint>

namespace engine {

class Context;
class EngineNode;

class Engine : public base::core::NonCopyable, public base::core::NonMovable {
public:
    virtual ~Engine();

    static Engine* getInstance() { return sInstance; }

    uint32_t getExternalBlockSize() const { return mExternalBlockSize; }
    uint32_t getInternalBlockSize() const { return mInternalBlockSize; }
    uint32_t baseBufferSize() const { return mInternalBlockSize; }
    // The context's sample rate rounded half away from zero.
    int getSampleRate() const;
    static int getHddPrefetchRange() { return 65536; }

protected:
    // A default-constructed context; the new engine becomes the instance.
    Engine();

    Context* mContext;
    EngineNode* mRoot = nullptr;
    uint32_t mExternalBlockSize = 0;
    uint32_t mInternalBlockSize = 0;

private:
    static Engine* sInstance;
};

} // namespace engine
