/*
 * Gives every outport of the FFT atom's node the spectrum type, whatever its index.
 */
#include "src/main/model-cpp/atoms/fft/FftAtomNode.h"

#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"

namespace mvr::common_atoms {

engine::PortType FftAtomNode::getOutPortType(unsigned int) const {
    return SPECTRUM_PORT_TYPE;
}

} // namespace mvr::common_atoms
