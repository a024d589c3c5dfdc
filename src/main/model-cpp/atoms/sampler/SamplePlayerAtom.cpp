/*
 * Creates the sample player's processors and forwards the oversampling switch. The value is stored
 * before the message goes out, because a newly built processor reads it from the atom, while
 * running ones learn it only by message.
 */
#include "src/main/model-cpp/atoms/sampler/SamplePlayerAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlayerProcessor.h"

namespace mvr::common_atoms {

SamplePlayerAtom::~SamplePlayerAtom() = default;

engine::ProcessorCreator SamplePlayerAtom::getProcessorCreator() const {
    return engine::processorCreator<SamplePlayerProcessor>();
}

void SamplePlayerAtom::doSetModuleOversampling(bool moduleOversampling) {
    SamplePlayerAtomBase::doSetModuleOversampling(moduleOversampling);
    sendMessage(MODULE_OVERSAMPLING_MESSAGE, engine::Arguments::createWithBool(moduleOversampling));
}

} // namespace mvr::common_atoms
