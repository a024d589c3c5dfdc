// Shared test scaffolding: an engine with a chosen chunk size and sample rate (processors are built for
// the engine instance), and assertion failures that throw instead of ending the test process.
#pragma once

#include "core/Context.h"
#include "core/Engine.h"

#include <cstdint>

namespace engine::test {

class TestEngine : public Engine {
public:
    explicit TestEngine(uint32_t blockSize = 256, double sampleRate = 48000.0) {
        mExternalBlockSize = blockSize;
        mInternalBlockSize = blockSize;
        mContext->setSampleRate(sampleRate);
        mContext->setLen(blockSize);
    }
    Context* context() { return mContext; }
};

} // namespace engine::test
