// One output file of offline rendering: which outport it records, how late that signal is, and where the
// rendered frames go. Implemented by the offline bounce; called on the rendering (model) thread.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/io/SampleDescription.h"

namespace engine {

class AudioOutport;

class OfflineRenderingTask : public base::core::NonCopyable, public base::core::NonMovable {
public:
    virtual ~OfflineRenderingTask() = default;
    virtual AudioOutport* getOfflineRenderingAudioSource() = 0;
    // Frames by which the source lags the transport.
    virtual int getOfflineRenderingAudioSourceLatency() = 0;
    // Prepares the output; may throw base::core::IOException.
    virtual void startOfflineRendering(SampleDescription const& description, bool isFirst) = 0;
    virtual void writeOfflineRenderedInterleavedSamples(float* interleavedStereo, unsigned int frames) = 0;
    virtual void finishedOfflineRendering(bool isLast) = 0;
};

} // namespace engine
