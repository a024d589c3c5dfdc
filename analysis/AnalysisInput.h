// The audio the analysis host runs a plug-in over: a rate, a channel count, a length in frames and
// ranges of frames read into sample data. The host reads WAVE and RF64 files through the sample-file
// layer (WaveAnalysisInput); tests hand it generated signals. One thread at a time.
#pragma once

#include "src/main/cpp/io/SampleData.h"

#include <cstdint>

namespace analysis {

class AnalysisInput {
public:
    virtual ~AnalysisInput() = default;

    virtual uint32_t getSampleRate() const = 0;
    virtual int32_t getChannelCount() const = 0;
    virtual uint64_t getLength() const = 0;
    // Frames first to last (both inclusive) into channel arrays from index 0: file channel c is channel
    // c mod 2 of stream c div 2 of `into`, which has room for them.
    virtual void readRange(uint64_t first, uint64_t last, engine::SampleData& into) = 0;
    virtual void close() = 0;
};

} // namespace analysis
