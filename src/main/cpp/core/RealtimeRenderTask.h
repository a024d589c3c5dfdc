// What real-time rendering drives on the audio thread: the graph keeps running on the device thread while
// the task records outputs around every chunk. Implemented by the real-time bounce.
#pragma once

#include "base/core/Object.h"

namespace engine {

class Context;

class RealtimeRenderTask : public base::core::NonCopyable, public base::core::NonMovable {
public:
    virtual ~RealtimeRenderTask() = default;
    // Audio thread, before and after the graph of each chunk; afterProcess answers false once the
    // rendering has finished.
    virtual void beforeProcess(Context const* context) = 0;
    virtual bool afterProcess(Context const* context) = 0;
    virtual void prepareRendering() = 0;
    virtual void beforeRendering() = 0;
    virtual void afterRendering() = 0;
    // Model thread: waits for the task's background writers.
    virtual void shutdown() = 0;
};

} // namespace engine
