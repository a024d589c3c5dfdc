// The processors of the key-to-frequency and int-to-audio atoms: their ports come from the port lists they
// are made with. Key-to-frequency turns keys into 440 x 2^((key - 69) / 12) Hz by the fast power of two,
// a constant input giving a constant output; int-to-audio turns its last integer into value x multiplier
// + offset, jumping on its first block and gliding afterwards when smoothing is on. Made on the
// object-manager thread; processf and messages on the audio thread or an audio pool thread, without
// allocation. (The bend curve's and the multiplexer's processors are with the audio utility atoms.)
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/ParameterSmoother.h"

namespace mvr::common_atoms {

// Input i feeds output i.
class KeyToFrequencyProcessor final : public engine::DynamicPortsProcessor {
public:
    KeyToFrequencyProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &KeyToFrequencyProcessor::processf);
    }
    void processf(engine::Context const* context);
};

// Input 0: integer value events; output 0: a mono signal, value x multiplier + offset. The factors are the
// atom's when the processor is made, then those of messages 0 ("offset"), 1 ("multiplier") and 2
// ("smoothing"); they apply from the next integer that arrives.
class IntToAudioAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned int MESSAGE_SET_OFFSET = 0;
    static constexpr unsigned int MESSAGE_SET_MULTIPLIER = 1;
    static constexpr unsigned int MESSAGE_SET_SMOOTHING = 2;

    IntToAudioAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &IntToAudioAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getMultiplier() const { return mMultiplier; }
    float getOffset() const { return mOffset; }
    bool isSmoothing() const { return mSmoothing; }

private:
    engine::ParameterSmoother mSmoother;
    float mMultiplier = 1.0f;
    float mOffset = 0.0f;
    bool mSmoothing = true;
    bool mFirstBlock = true;
};

} // namespace mvr::common_atoms
