/*
 * Hooks the atom up to the engine's FadingAudioSwitcherProcessor by handing out its creator; no
 * audio is processed here.
 */
#include "src/main/model-cpp/atoms/math/AudioSwitcherAtom.h"

#include "src/main/cpp/processor/AudioSwitcherProcessor.h"

namespace mvr::common_atoms {

AudioSwitcherAtom::~AudioSwitcherAtom() = default;

engine::ProcessorCreator AudioSwitcherAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::FadingAudioSwitcherProcessor>();
}

} // namespace mvr::common_atoms
