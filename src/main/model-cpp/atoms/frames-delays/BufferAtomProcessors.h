// The processors of the buffer writer and reader atoms. Made on the object-manager thread (the creators
// make the rings they need there); processf, startProcessing and onMessage run on the audio thread or an
// audio pool thread. The writer records its voice's ring; the reader reads its voice's ring back at the
// delay its time input gives in seconds, never less than one block plus 16 samples, so that a reader and
// the writer may run in parallel in the same block.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

class SharedAudioBuffer;

// One audio inport (the signal to keep), no outport.
class BufferWriterAtomProcessor : public engine::FixedPortsProcessor<BufferWriterAtomProcessor> {
public:
    BufferWriterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    // Starts the filled count again and silences the block's worth of samples before the write position.
    void startProcessing() override;

    bool isOversampled() const { return mOversample; }
    SharedAudioBuffer* getSharedBuffer() const { return mBuffer; }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mInport;
    SharedAudioBuffer* mBuffer = nullptr; // owned by the writer atom
    uint32_t mBlockFrames;
    bool mOversample;
};

// One audio inport (the delay time in seconds) and one audio outport of the block at the atom's rate.
class BufferReaderAtomProcessor : public engine::FixedPortsProcessor<BufferReaderAtomProcessor> {
public:
    static constexpr unsigned int SET_BUFFER_MESSAGE = 0;
    static constexpr unsigned int INTERPOLATION_MODE_MESSAGE = 0x40000354;
    static constexpr unsigned int OVERSAMPLE_MESSAGE = 0x4000293D;

    BufferReaderAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~BufferReaderAtomProcessor() override;

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;

    int32_t getVoiceIndex() const { return mVoiceIndex; }
    int32_t getInterpolationMode() const { return mInterpolationMode; }
    bool isOversampled() const { return mOversample; }
    bool isTimeScalar() const { return mTimeIsScalar; }
    SharedAudioBuffer* getSharedBuffer() const { return mBuffer; }
    float getRate() const { return mRate; }
    int64_t getMinimumDelay() const { return mMinimumDelay; }

    template <int INTERPOLATION, bool STEREO>
    void processf(engine::Context const* context);
    void processStereoFreq(engine::Context const* context);

private:
    int64_t delayOf(float seconds) const;
    engine::AudioBuffer const* timeBuffer() const;
    void silence(engine::AudioBuffer* out, uint32_t frames);

    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    int32_t mVoiceIndex;
    SharedAudioBuffer* mBuffer = nullptr; // one counted reference
    float mRate;                          // 32.32 delay units per second
    int64_t mMinimumDelay;
    int32_t mInterpolationMode;
    bool mOversample;
    bool mTimeIsScalar;
};

} // namespace mvr::common_atoms
