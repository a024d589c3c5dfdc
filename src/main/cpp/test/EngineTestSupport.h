// Shared test scaffolding: an engine with a chosen chunk size and sample rate (processors are built for
// the engine instance), and assertion failures that throw instead of ending the test process.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"

#include <cstdint>

namespace engine::test {

// An engine without a device, for building and running processors directly.
class TestEngine : public Engine {
public:
    explicit TestEngine(uint32_t blockSize = 256, double sampleRate = 48000.0) : Engine(nullptr) {
        mExternalBlockSize = blockSize;
        mInternalBlockSize = blockSize;
        mContext->setSampleRate(sampleRate);
        mContext->setLen(blockSize);
    }
    Context* context() { return mContext; }

    RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>, std::vector<AudioOutport const*>,
                                                 std::vector<int>, RenderFinishedCallback*,
                                                 SampleDescription::AudioBitDepth, bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int externalBlockSize) override {
        return unsigned(core::getInternalBlockSize(int(externalBlockSize)));
    }
    BeatTime getBeatTime() override { return 0; }
    void dropoutOccured() override {}
};

} // namespace engine::test
