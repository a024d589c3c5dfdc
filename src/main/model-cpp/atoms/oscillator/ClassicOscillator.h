// The classic band-limited oscillator: a pulse-saw morph with a second pulse width, a sub-oscillator an
// octave below, hard sync and up to 16 detuned unison voices, rendered as band-limited steps (the sinc table
// of OscillatorTables) into 76-entry impulse buffers that a leaky integrator turns into the waveform.
// Everything here runs on the audio thread; the buffers are allocated at construction.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>
#include <memory>

namespace engine {
class AudioBuffer;
}

namespace mvr::common_atoms {

// The frequency ratio of x semitones and its reciprocal, interpolated in the pitch tables. Pitches below
// -256 read the first entry rather than a wrapped index.
float oscPitch(float x);
float oscPitchInv(float x);

class alignas(64) oscillator {
public:
    explicit oscillator(float sampleRate) : mSampleRate(sampleRate), mSampleRateInv(1.0f / sampleRate) {}
    virtual ~oscillator() = default;
    virtual void init(float) {}

protected:
    float mSampleRate;
    float mSampleRateInv;
};

class oscillator_BLIT : public oscillator {
public:
    static constexpr int MAX_VOICES = 16;
    static constexpr int BLOCK = 64;
    static constexpr unsigned paddedOscbufferLength() { return BLOCK + 12; }

    explicit oscillator_BLIT(float sampleRate);

protected:
    // The gains and detune spread of n voices.
    void unisonSetUp();
    float voiceDetune(int voice) const;
    float randomPhase(int voice) const;

    float mIntegratorL = 0;
    float mIntegratorR = 0;
    float mLeakLimit;
    float mPhaseStep = 1;
    float mPeriod = 1;
    int32_t mVoices = 1;
    float mUnisonDetune = 0;
    int32_t mBufferPosition = 0;
    float mOutputGain = 1;
    float mOutputGainInverse = 1;
    float mDetuneBias = 1;
    float mDetuneOffset = 0;
    float mNextEvent[MAX_VOICES] = {};
    float mNextSync[MAX_VOICES] = {};
    float mGainL[MAX_VOICES] = {};
    float mGainR[MAX_VOICES] = {};
    int32_t mState[MAX_VOICES] = {};
    std::unique_ptr<float[]> mBufferL;
    std::unique_ptr<float[]> mBufferR;
    std::unique_ptr<float[]> mSlopeBuffer;
};

class osc_super final : public oscillator_BLIT {
public:
    explicit osc_super(float sampleRate) : oscillator_BLIT(sampleRate) {}

    void init(float pitch) override;
    void setNumVoices(int voices);
    void numVoicesChanged();
    void setUnisonDetune(float semitones) { mUnisonDetune = semitones; }
    void setShape(engine::AudioBuffer const* b) { mShape = b; }
    void setSync(engine::AudioBuffer const* b) { mSync = b; }
    void setPW(engine::AudioBuffer const* b) { mPulseWidth = b; }
    void setSubPW(engine::AudioBuffer const* b) { mSubPulseWidth = b; }
    void setSubLevel(engine::AudioBuffer const* b) { mSubLevel = b; }
    // m stereo frames into out (interleaved), the piece starting at chunk frame firstFrame.
    void processBlock(float pitch, unsigned m, float* out, unsigned firstFrame);
    void convoluteRange(unsigned from, unsigned to, float phaseStep, float sync, unsigned firstFrame);
    void retrigger();
    void instantize() {}

    int getNumVoices() const { return mVoices; }
    float getPeriod() const { return mPeriod; }
    float getLastPitch() const { return mLastPitch; }

private:
    void computeLeak();
    void convolute(int voice, bool syncOn, float sync, unsigned firstFrame);
    void clearVoices();

    float mDc = 0;
    float mSlope[MAX_VOICES] = {};
    float mLevel[MAX_VOICES] = {};
    float mPw[MAX_VOICES] = {};
    float mSubWidth[MAX_VOICES] = {};
    engine::AudioBuffer const* mShape = nullptr;
    engine::AudioBuffer const* mSync = nullptr;
    engine::AudioBuffer const* mPulseWidth = nullptr;
    engine::AudioBuffer const* mSubPulseWidth = nullptr;
    engine::AudioBuffer const* mSubLevel = nullptr;
    float mLastPitch = 0;
    float mLeak = 0;
};

// Inputs: pitch (semitones, 69 = 440 Hz), shape, pulse width, sub pulse width, sub level, sync
// (semitones), unison detune (semitones), unison voice count, retrigger events; one stereo output. An
// output of another channel count stays silent, since the oscillator always renders two channels.
class alignas(64) SurgeClassicOscillatorAtomProcessor final
    : public engine::FixedPortsProcessor<SurgeClassicOscillatorAtomProcessor> {
public:
    static constexpr unsigned PIECE = 32;

    SurgeClassicOscillatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                        engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 9; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int, engine::Arguments const*) override {}
    void stopProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &SurgeClassicOscillatorAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    osc_super const& getOscillator() const { return mOscillator; }

private:
    engine::AudioInport mAudioInports[7];
    engine::DiscreteParameterInport mVoices;
    engine::EventInport mRetrigger;
    engine::AudioOutport mOutport;
    osc_super mOscillator;
    bool mNeedsInit = true;
};

} // namespace mvr::common_atoms
