// The state-variable filter of "svf_filter_atom": a trapezoidal two-integrator filter whose band and low
// outputs are its state, in eleven modes chosen per chunk by inport 1, with internal sub-steps, a soft
// limiter of the resonance and one, two or four channels in the lanes of one four-float vector.
//
// Threads: made on the object-manager thread (the atom's settings are copied there, the state block is
// allocated there); messages, the choice of the process function and the chunks run on the audio thread,
// which allocates nothing: the coefficient buffers of a chunk live on the kernel's stack.
// Life: created with zero state, zeroed again by startProcessing; mode changes, bypass and the enable input
// keep the state; the destructor frees it.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace engine {
class AudioBuffer;
}

namespace mvr::common_atoms {

class SvfFilterAtomProcessor final : public engine::FixedPortsProcessor<SvfFilterAtomProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_INTERNAL_OVERSAMPLING = 0;
    static constexpr unsigned int MESSAGE_SET_NONLINEARITY = 1;
    static constexpr unsigned int MESSAGE_SET_CLIP_LEVEL = 2;
    static constexpr unsigned int MESSAGE_SET_RESONANCE_MODE = 3;

    // Values of "svf_filter_type" on inport 1; 9 and 10 are not members.
    enum Mode : int32_t {
        LOWPASS12 = 0,
        HIGHPASS12 = 1,
        BANDPASS = 2,
        BELL = 3,
        NOTCH = 4,
        LOSHELF = 5,
        HISHELF = 6,
        ALLPASS = 7,
        LOWPASS24 = 8,
        HIGHPASS24 = 11,
        BANDPASS12 = 12,
        BYPASS = 13,
    };
    static constexpr int32_t SOFT_LIMIT = 4;
    static constexpr int32_t STATE_SIZE = 20;
    // The largest warped cutoff per sub-step count N (index 1 to 4), just under the tangent's pole: 0.495 pi / N
    // as a float, for N = 3 of 1.0471975824055166 (one float step above 0.495 pi / 3).
    static constexpr float CUTOFF_LIMIT[5] = {0.0f, 1.5550884f, 0.7775442f, 0.51836282f, 0.3887721f};

    SvfFilterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~SvfFilterAtomProcessor() override;

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 6; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int index) const override { return index == 5; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void startProcessing() override;
    // processf<A, B, C>: A the internal oversampling (none outside 1..4), B the nonlinearity (1..4, else
    // 0), C the output's channel count (4 and 2, else 1).
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // One chunk: the bypass copy or the kernel of the mode. B = 0, 2 and 3 run the body of B = 1.
    template <int A, int B, int C>
    void processf(engine::Context const* context);

    // The coefficient steps over n frames into one-channel scratch buffers (each kept compressed when its
    // inputs are): g = tan(min(f pi / (N fs), 0.495 pi / N)) and a = g / (1 + g (g + k)). The damping k is
    // 1 / max(r, 0.1) in the scratch buffer in resonance mode "Q" (0), else the resonance buffer itself;
    // the buffer holding it is returned. With drive also d = g max(1 - k, 0.1) 0.1 / clip level.
    template <int N>
    static engine::AudioBuffer const* computeCoefficients(engine::AudioBuffer& g, engine::AudioBuffer& k,
                                                          engine::AudioBuffer& a, engine::AudioBuffer const& cutoff,
                                                          engine::AudioBuffer const& resonance, int32_t resonanceMode,
                                                          double samplePeriod, uint32_t n);
    template <int N>
    static engine::AudioBuffer const*
    computeCoefficientsWithDrive(engine::AudioBuffer& g, engine::AudioBuffer& k, engine::AudioBuffer& a,
                                 engine::AudioBuffer& d, engine::AudioBuffer const& cutoff,
                                 engine::AudioBuffer const& resonance, int32_t resonanceMode, float inverseClipLevel,
                                 double samplePeriod, uint32_t n);

    // The shelves' step: g and a as above with k = 1 (no resonance input).
    template <int N>
    static void computeShelfCoefficients(engine::AudioBuffer& g, engine::AudioBuffer& a,
                                         engine::AudioBuffer const& cutoff, double samplePeriod, uint32_t n);
    // The bell's step, one sub-step whatever the oversampling: g, the damping k = 1 / (max(q, 0.1) sqrt(G))
    // of the resonance q read as a Q and the gain G, a with that k, the input scale c = (G - 1) k and, when
    // `d` is given, the limiter coefficient. A gain at or below 0 counts as the smallest positive float.
    static void computeBellCoefficients(engine::AudioBuffer& g, engine::AudioBuffer& k, engine::AudioBuffer& a,
                                        engine::AudioBuffer& c, engine::AudioBuffer* d,
                                        engine::AudioBuffer const& cutoff, engine::AudioBuffer const& resonance,
                                        engine::AudioBuffer const& gain, float inverseClipLevel, double samplePeriod,
                                        uint32_t n);

    // Five vectors of four lanes: previous input, band, low, limiter gain, the cascades' previous output.
    float const* getState() const { return mState; }
    int32_t getInternalOversampling() const { return mInternalOversampling; }
    int32_t getNonlinearity() const { return mNonlinearity; }
    int32_t getResonanceMode() const { return mResonanceMode; }
    float getClipLevel() const { return mClipLevel; }
    float getInverseClipLevel() const { return mInverseClipLevel; }

private:
    template <int A, bool LIMITED, int C>
    void runMode(int32_t mode, engine::Context const* context);
    template <int MODE, int N, bool LIMITED, int C>
    void singleKernel(engine::Context const* context);
    template <bool LIMITED, int C>
    void bellKernel(engine::Context const* context);
    template <int MODE, int N, int C>
    void shelfKernel(engine::Context const* context);
    template <int MODE, int N, int C>
    void cascadeKernel(engine::Context const* context);
    void copyInput(uint32_t frames);
    // One-lane kernels on a wider output: channels 1 and up carry the input unfiltered.
    void passOtherChannels(engine::AudioBuffer const& in, engine::AudioBuffer& out, uint32_t frames);

    engine::AudioInport mSignal;
    engine::DiscreteParameterInport mMode;
    engine::AudioInport mCutoff;
    engine::AudioInport mGain;
    engine::AudioInport mResonance;
    engine::DiscreteParameterInport mActive;
    engine::AudioOutport mOutport;
    float* mState;
    int32_t mStateSize = STATE_SIZE;
    int32_t mNonlinearity = SOFT_LIMIT;
    int32_t mResonanceMode = 0;
    int32_t mInternalOversampling = 1;
    float mClipLevel = 1.0f;
    float mInverseClipLevel = 1.0f;
};

} // namespace mvr::common_atoms
