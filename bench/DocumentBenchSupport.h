// What the document benchmarks share.
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <cstdint>

namespace documentbench {

// A stereo source of 1024 frames of plain samples, a different ramp per seed.
class NoiseSource : public mvr::core::AudioSourceNode {
public:
    explicit NoiseSource(float seed) : AudioSourceNode(nullptr, 2), mOutport(1024, 2) {
        float* data = mOutport.getBuffer()->data();
        for (uint32_t i = 0; i < 2 * 1024; ++i)
            data[i] = seed * float(i % 97) / 97.0f;
        mOutport.getBuffer()->afterWrite(false);
    }
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override { return mOutport.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutport; }

private:
    engine::AudioOutport mOutport;
};

} // namespace documentbench
