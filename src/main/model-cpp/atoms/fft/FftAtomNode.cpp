#include "src/main/model-cpp/atoms/FftAtomNode.h"

#include "src/main/model-cpp/atoms/FftAtomProcessors.h"

namespace mvr::common_atoms {

engine::PortType FftAtomNode::getOutPortType(unsigned int) const {
    return SPECTRUM_PORT_TYPE;
}

} // namespace mvr::common_atoms
