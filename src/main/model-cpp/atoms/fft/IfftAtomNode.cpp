/*
 * Gives every inport the spectrum event type, whatever its index, which goes unused.
 */
#include "src/main/model-cpp/atoms/fft/IfftAtomNode.h"

#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"

namespace mvr::common_atoms {

engine::PortType IfftAtomNode::getInPortType(unsigned int) const {
    return SPECTRUM_PORT_TYPE;
}

} // namespace mvr::common_atoms
