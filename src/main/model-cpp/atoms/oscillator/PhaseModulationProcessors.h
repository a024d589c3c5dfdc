// The processors of the phase-modulation oscillator, the four-operator bank and the struck sine resonator:
// sines from a 32-bit phase (2^32 a cycle) and the parabola 4x(1 - |x|) of the phase as a signed fraction.
// Made per voice on the object-manager thread (the bank copies its atom's operator matrix then);
// processing, messages and stopProcessing run on the audio thread and allocate nothing.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace mvr::common_atoms {

// Input 0 the frequency (Hz), 1 the phase modulation (cycles); output 0 mono. Four frames at a time in
// vector registers, the frequency read at each group's first frame. An output of more than one channel
// carries silence.
class PhasemodOscillatorAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    PhasemodOscillatorAtomProcessor(engine::ProcessorSpecification const& spec,
                                    engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PhasemodOscillatorAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    uint32_t getPhase() const { return mPhase; }

private:
    uint32_t mPhase = 0;
};

// Four operators in the four lanes of a vector, frame by frame: input 0 an extra modulation, inputs
// 1, 3, 5, 7 the operators' frequencies (Hz), 2, 4, 6, 8 their levels; outputs 0 to 3 the operators. Each
// operator's phase moves by the sum of the matrix's column for it times the sources (the operators' last
// outputs times their levels, and the extra input); one unit is a quarter cycle. Message 0: a row (int32
// 0 to 4) and its four values.
class PhasemodOscillatorBankAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned int MESSAGE_SET_MATRIX_ROW = 0;
    static constexpr int ROWS = 5;
    static constexpr int OPERATORS = 4;

    PhasemodOscillatorBankAtomProcessor(engine::ProcessorSpecification const& spec,
                                        engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PhasemodOscillatorBankAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getMatrix(int row, int column) const { return mMatrix[row][column]; }

private:
    alignas(16) uint32_t mPhases[OPERATORS] = {};
    alignas(16) float mSources[OPERATORS] = {};
    alignas(16) float mMatrix[ROWS][OPERATORS] = {};
};

// Inport 0 strikes (events, the amplitude a float at byte 4 of the record), 1 the frequency (Hz, or a pitch
// in semitones with the exponential flag), 2 the decay time in seconds (to 1 %); one audio outport. Each
// strike restarts the sine at its peak; the frequency and decay are read every eighth frame. Message 0 (a
// bool) sets the exponential flag.
class SineResonatorAtomProcessor final : public engine::FixedPortsProcessor<SineResonatorAtomProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_EXPONENTIAL_PITCH = 0;
    static constexpr int CONTROL_PERIOD = 8;
    static constexpr uint32_t PEAK_PHASE = 1u << 30;
    static constexpr float SILENT = 0x1p-23f;

    SineResonatorAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override;
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 3; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void stopProcessing() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &SineResonatorAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    uint32_t getPhase() const { return mPhase; }
    float getAmplitude() const { return mAmplitude; }
    float getDecayFactor() const { return mDecay; }
    bool isExponentialPitch() const { return mExponential; }

private:
    engine::EventInport mStrikes;
    engine::AudioInport mFrequency;
    engine::AudioInport mDecayTime;
    engine::AudioOutport mOutport;
    uint32_t mPhase = 0;
    int32_t mIncrement = 0;
    float mAmplitude = 0;
    float mDecay = 0;
    float mLastFrequency = 0;
    float mLastDecayTime = 0;
    int32_t mCountdown = 0;
    bool mExponential = false;
};

// The plain parabola of a phase: 4x(1 - |x|) with x the phase as a signed 32-bit fraction of 2^31.
float parabolaOfPhase(uint32_t phase);

} // namespace mvr::common_atoms
