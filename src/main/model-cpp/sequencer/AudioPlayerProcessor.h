// What a note sequencer needs of an audio player: it plays one sample stream with time-stretching into
// a stereo range of the block. The time-stretching players derive from this; a note sequencer without
// players plays no audio. Audio thread, setAudioProcessingDelay included (a sequencer-delay message reaches
// it there, so it only stores).
#pragma once

#include "model-gen/mavro_core/PreserveTransientsMode.h"
#include "model-gen/mavro_core/TransientRate.h"
#include "model-gen/mavro_core/WarpGrainSize.h"
#include "model-gen/mavro_core/WarpMode.h"
#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>

namespace engine {
class Context;
class SampleStream;
} // namespace engine

namespace mvr::core {

class OnsetEventTimelineNode;

class AudioPlayerProcessor {
public:
    virtual ~AudioPlayerProcessor() = default;

    // first, reverse and third: bits 1, 0 and 2 of the audio note's flags.
    virtual void start(engine::SampleStream* stream, OnsetEventTimelineNode* onsets, bool preview, WarpModeEnum warpMode,
                       PreserveTransientsModeEnum preserveTransients, TransientRateEnum transientRate,
                       WarpGrainSizeEnum grainSize, bool first, bool reverse, bool third, engine::time_fx1616 time,
                       float a, float b) = 0;
    // Stops the engine and forgets the stream.
    virtual void stop(engine::Context const* ctx, bool deferred) = 0;
    // Adds the samples [start, end) into stereo (frame-interleaved, the whole block).
    virtual void processRange(engine::Context const* ctx, unsigned start, unsigned end, float* stereo) = 0;
    virtual void setWarpMarker(double position, double rate) = 0;
    virtual void setSampleStopTime(float seconds) = 0;
    virtual bool shouldContinueOldVoice(WarpModeEnum warpMode, PreserveTransientsModeEnum preserveTransients,
                                        TransientRateEnum transientRate, WarpGrainSizeEnum grainSize, bool first,
                                        bool reverse, bool third, double position, double rate) const = 0;
    virtual void setExpression(int32_t type, double value, double slope) = 0;
    virtual void setFormantEnvelopeResolution(int resolution) = 0;
    virtual void setAudioProcessingDelay(int samples) = 0;
    virtual engine::SampleStream* getSampleStream() const = 0;
    // The engine still renders.
    virtual bool isStillProcessing() const = 0;
};

} // namespace mvr::core
