/*
 * Starts the node with its atom's channel count; the atom must not be null.
 */
#include "src/main/model-cpp/atoms/VuMeterNode.h"

#include "src/main/model-cpp/atoms/VuMeterAtom.h"

namespace mvr::core {

VuMeterNode::VuMeterNode(VuMeterAtom const* atom)
    : SharedMemoryAnalysisAtomNode(atom), mChannelCount(atom->getNumChannels()) {}

} // namespace mvr::core
