/*
 * Supplies the engine with a creator for its MixerModuleProcessor, so volume and pan need no
 * processor of their own here.
 */
#include "src/main/model-cpp/atoms/audio-utility/AmpAndPanAtom.h"

#include "src/main/cpp/processor/MixerModuleProcessor.h"

namespace mvr::common_atoms {

AmpAndPanAtom::~AmpAndPanAtom() = default;

engine::ProcessorCreator AmpAndPanAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::MixerModuleProcessor>();
}

} // namespace mvr::common_atoms
