/*
 * Supplies the engine with the creator of the triangle LFO's processor; no setting is forwarded
 * from here.
 */
#include "src/main/model-cpp/atoms/oscillator/TriangleLfoAtom.h"

#include "src/main/model-cpp/atoms/oscillator/OscillatorProcessors.h"

namespace mvr::common_atoms {

TriangleLfoAtom::~TriangleLfoAtom() = default;

engine::ProcessorCreator TriangleLfoAtom::getProcessorCreator() const {
    return engine::processorCreator<TriangleLfoProcessor>();
}

} // namespace mvr::common_atoms
