#include "src/main/model-cpp/atoms/IfftAtomNode.h"

#include "src/main/model-cpp/atoms/FftAtomProcessors.h"

namespace mvr::common_atoms {

engine::PortType IfftAtomNode::getInPortType(unsigned int) const {
    return SPECTRUM_PORT_TYPE;
}

} // namespace mvr::common_atoms
