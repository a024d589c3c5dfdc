/*
 * Answers port type queries for chain containers and passes a wake-up on to the contents above
 * them. Inports follow the fixed table of a nested chain, while outports depend on which outputs
 * the subclass reports.
 */
#include "src/main/model-cpp/device/NestedDeviceChainContainerNode.h"

#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

namespace mvr::core {

namespace {

constexpr engine::PortType NOTES = 12;
constexpr engine::PortType NO_PORT = 29;

} // namespace

engine::PortType NestedDeviceChainContainerNode::getInPortType(unsigned int index) const {
    return NestedDeviceChainNode::portTypeOf(index);
}

engine::PortType NestedDeviceChainContainerNode::getOutPortType(unsigned int index) const {
    // Notes move down when there is no audio outport: with both they sit at index 1, with notes
    // alone at index 0.
    unsigned int const notesAt = hasAudioOutport() ? 1 : 0;
    if (hasAudioOutport() && index == 0)
        return NestedDeviceChainNode::portTypeOf(0);
    if (index == notesAt)
        return hasNoteOutport() ? NOTES : NO_PORT;
    return NO_PORT;
}

void NestedDeviceChainContainerNode::wakeUpParentDevice() {
    if (auto* contents = dynamic_cast<RootGenericModuleNode*>(getParent()))
        contents->wakeUp();
}

} // namespace mvr::core
