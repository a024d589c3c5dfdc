/*
 * Supplies the engine with a creator for its own AnalogAdsrProcessor; nothing of the envelope is
 * computed on this side.
 */
#include "src/main/model-cpp/atoms/audio-utility/AnalogAdsrAtom.h"

#include "src/main/cpp/processor/AnalogAdsrProcessor.h"

namespace mvr::common_atoms {

AnalogAdsrAtom::~AnalogAdsrAtom() = default;

engine::ProcessorCreator AnalogAdsrAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::AnalogAdsrProcessor>();
}

} // namespace mvr::common_atoms
