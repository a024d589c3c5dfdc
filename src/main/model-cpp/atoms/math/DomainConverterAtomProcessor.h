// The domain converter atom's processor: its audio outport holds the inport's signal converted from the
// source domain into the destination domain (at the context's sample rate for the damping domain), the
// input itself when the two are equal. Messages 0 and 1 (int32 domain id) change the domains. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "model-gen/mavro_core/NumericDomain.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::common_atoms {

class DomainConverterAtomProcessor : public engine::FixedPortsProcessor<DomainConverterAtomProcessor> {
public:
    DomainConverterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DomainConverterAtomProcessor::processf);
    }

    mvr::core::NumericDomainEnum getSourceDomain() const { return mFrom; }
    mvr::core::NumericDomainEnum getDestinationDomain() const { return mTo; }
    void processf(engine::Context const* context);

private:
    engine::AudioInport mInport;
    engine::AudioOutport mOutport;
    mvr::core::NumericDomainEnum mFrom = mvr::core::NumericDomainEnum::LINEAR;
    mvr::core::NumericDomainEnum mTo = mvr::core::NumericDomainEnum::LINEAR;
};

} // namespace mvr::common_atoms
