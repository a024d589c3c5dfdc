#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cstdint>

namespace mvr::common_atoms {

// The processors of the constant atoms. Each takes the atom's constant when it is made and a new one from
// node message 0 (one double, or one int32 or bool for the discrete kinds). Audio thread once built; they
// only write their outport and their own disabled flag.

// Writes the constant as a compressed buffer once, then switches itself off until the next message; the
// outport keeps the constant meanwhile.
class ConstantValueProcessor : public engine::FixedPortsProcessor<ConstantValueProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_VALUE = 0;

    ConstantValueProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ConstantValueProcessor::processf);
    }

    float getValue() const { return mValue; }
    void processf(engine::Context const* context);

private:
    engine::AudioOutport mOutport;
    float mValue;
};

// Input plus or times the constant over every chunk.
class ConstantArithmeticProcessor : public engine::FixedPortsProcessor<ConstantArithmeticProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_VALUE = 0;

    ConstantArithmeticProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;

    float getValue() const { return mValue; }

protected:
    // The input's buffer, or silence of the outport's width when nothing is connected.
    engine::AudioBuffer const& input() const;

    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    float mValue;
};

class ConstantAddProcessor : public ConstantArithmeticProcessor {
public:
    using ConstantArithmeticProcessor::ConstantArithmeticProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ConstantAddProcessor::processf);
    }
    void processf(engine::Context const* context);
};

class ConstantMultiplyProcessor : public ConstantArithmeticProcessor {
public:
    using ConstantArithmeticProcessor::ConstantArithmeticProcessor;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ConstantMultiplyProcessor::processf);
    }
    void processf(engine::Context const* context);
};

// A discrete constant as an event stream: the chunk after a new value (or after creation) emits
// {0, value}, the chunk after that switches the processor off; the outport carries the value meanwhile.
template <typename Value>
class DiscreteConstantProcessor : public engine::FixedPortsProcessor<DiscreteConstantProcessor<Value>> {
public:
    static constexpr unsigned int MESSAGE_SET_VALUE = 0;

    DiscreteConstantProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DiscreteConstantProcessor::processf);
    }

    Value getValue() const { return mValue; }
    bool isPending() const { return mPending; }
    void processf(engine::Context const* context);

private:
    engine::DiscreteParameterOutport mOutport;
    Value mValue;
    bool mPending = true;
};

using ConstantIntegerValueAtomProcessor = DiscreteConstantProcessor<int32_t>;
using ConstantBooleanValueAtomProcessor = DiscreteConstantProcessor<bool>;

extern template class DiscreteConstantProcessor<int32_t>;
extern template class DiscreteConstantProcessor<bool>;

} // namespace mvr::common_atoms
