/*
 * Names the processor type that does the modulation and forwards changes of its time range as
 * messages.
 */
#include "src/main/model-cpp/atoms/VibratoDelaytimeModulationAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/VibratoDelaytimeModulationAtomProcessor.h"

namespace mvr::common_atoms {

VibratoDelaytimeModulationAtom::~VibratoDelaytimeModulationAtom() = default;

engine::ProcessorCreator VibratoDelaytimeModulationAtom::getProcessorCreator() const {
    return engine::processorCreator<VibratoDelaytimeModulationAtomProcessor>();
}

void VibratoDelaytimeModulationAtom::doSetTimeRangeInSeconds(double timeRangeInSeconds) {
    // Setting the value already held neither stores nor sends anything, so repeated sets do not
    // reach the processor.
    if (timeRangeInSeconds == getTimeRangeInSeconds())
        return;
    // Stored first, so the attribute is up to date when the message goes out.
    VibratoDelaytimeModulationAtomBase::doSetTimeRangeInSeconds(timeRangeInSeconds);
    sendMessage(VibratoDelaytimeModulationAtomProcessor::TIME_RANGE_MESSAGE,
                engine::Arguments::createWithDouble(timeRangeInSeconds));
}

} // namespace mvr::common_atoms
