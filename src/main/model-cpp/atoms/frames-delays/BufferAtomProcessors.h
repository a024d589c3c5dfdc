// The processors of the buffer writer and reader atoms, as far as they are made: their ports and the
// settings they copy from their atom when created (object-manager thread). They share no buffer yet and
// choose no process function, so the engine does not run them.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// One audio inport (the signal to keep), no outport.
class BufferWriterAtomProcessor : public engine::FixedPortsProcessor<BufferWriterAtomProcessor> {
public:
    BufferWriterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

    bool isOversampled() const { return mOversample; }

private:
    engine::AudioInport mInport;
    bool mOversample;
};

// One audio inport (the delay time in seconds) and one audio outport of the block at the atom's rate.
class BufferReaderAtomProcessor : public engine::FixedPortsProcessor<BufferReaderAtomProcessor> {
public:
    BufferReaderAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override { return {}; }

    int32_t getVoiceIndex() const { return mVoiceIndex; }
    int32_t getInterpolationMode() const { return mInterpolationMode; }
    bool isOversampled() const { return mOversample; }
    bool isTimeScalar() const { return mTimeIsScalar; }

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    int32_t mVoiceIndex;
    int32_t mInterpolationMode;
    bool mOversample;
    bool mTimeIsScalar;
};

} // namespace mvr::common_atoms
