/*
 * Maps the channel count to a port type, which the node reads once, in its constructor; a later
 * change does not reach it.
 */
#include "src/main/model-cpp/atoms/voice/LastVoiceAudioAtom.h"

#include "src/main/model-cpp/component/ComponentNode.h"

namespace mvr::common_atoms {

engine::PortType LastVoiceAudioAtom::getPortType() const {
    switch (getNumChannels()) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return mvr::core::ComponentNode::NO_PORT_TYPE;
    }
}

} // namespace mvr::common_atoms
