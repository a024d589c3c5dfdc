/*
 * Converts one audio signal between two numeric domains. The constructor seeds the domain pair
 * from the atom, onMessage replaces either half, and processf hands the current pair to
 * convertNumericDomain together with the buffers and the sample rate. The pair is read afresh in
 * each block, so a change counts from the next block processed.
 */
#include "src/main/model-cpp/atoms/math/DomainConverterAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/math/DomainConverterAtom.h"
#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

// An unknown id passes the signal through unchanged in its step of the conversion.
mvr::core::NumericDomainEnum domainOf(engine::Arguments const* arguments) {
    return mvr::core::NumericDomainEnum(arguments->getInt(0));
}

// The outport needs a channel count even if the specification lists no outputs; it is mono then.
unsigned outputChannels(engine::ProcessorSpecification const& spec) {
    return spec.outPorts().size() > 0 ? spec.outPorts().numChannels(0) : 1;
}

} // namespace

DomainConverterAtomProcessor::DomainConverterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                           engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), outputChannels(spec)) {
    // A null domain leaves its side at LINEAR, in agreement with the id that the atom's setters
    // send for null.
    if (auto const* atom = dynamic_cast<DomainConverterAtom const*>(spec.getComponent())) {
        if (atom->getSourceDomain() != nullptr)
            mFrom = mvr::core::NumericDomainEnum(atom->getSourceDomain()->get());
        if (atom->getDestinationDomain() != nullptr)
            mTo = mvr::core::NumericDomainEnum(atom->getDestinationDomain()->get());
    }
}

void DomainConverterAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // The count is checked before the slot type, since slot 0 exists only with at least one
    // argument. A message that fails the checks leaves both domains as they were.
    if (arguments == nullptr || arguments->getCount() < 1 || arguments->getSlotType(0) != engine::Arguments::INT)
        return;
    if (id == DomainConverterAtom::SET_SOURCE_DOMAIN)
        mFrom = domainOf(arguments);
    else if (id == DomainConverterAtom::SET_DESTINATION_DOMAIN)
        mTo = domainOf(arguments);
}

// Audio thread.
void DomainConverterAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    engine::AudioBuffer const* in = mInport.getBuffer();
    // Without an input buffer the conversion reads the null port's, requested with the output's
    // channel count.
    if (in == nullptr)
        in = engine::AudioOutport::getNullPort(int(out->getChannels()))->getBuffer();
    // The outport got its size when the processor was made, so a longer context length is cut to
    // what the buffer holds.
    auto const frames = int(std::min<uint32_t>(context->getLen(), out->getFrames()));
    mvr::core::convertNumericDomain(mFrom, mTo, *out, *in, frames, float(context->getSampleRate()));
}

} // namespace mvr::common_atoms
