/*
 * Creates the sum atom's node during init and passes port requests on to it afterwards. The silent
 * port is chosen before the sum atom is looked at, so an early return from init still leaves an
 * output to hand out.
 */
#include "src/main/model-cpp/device/DeviceOutputCollectorAtomNode.h"

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/audio-utility/SumAtom.h"
#include "src/main/model-cpp/device/DeviceOutputCollectorAtom.h"

namespace mvr::core {

DeviceOutputCollectorAtomNode::DeviceOutputCollectorAtomNode(DeviceOutputCollectorAtom const* atom)
    : AbstractAtomNode(atom) {}

DeviceOutputCollectorAtomNode::~DeviceOutputCollectorAtomNode() = default;

void DeviceOutputCollectorAtomNode::init() {
    AbstractAtomNode::init();
    auto const* collector = static_cast<DeviceOutputCollectorAtom const*>(getModelObject());
    int const channels = collector->getEffectiveChannelCount();
    // Widths 1, 4 and 8 are kept and the rest fall back to stereo, so 6 channels get the 2-channel
    // port.
    mSilence = engine::AudioOutport::getNullPort(channels == 1 || channels == 4 || channels == 8 ? channels : 2);
    SumAtom* sum = collector->getSumAtom();
    // A sum atom that already has a node keeps it; this node then holds none and port 0 is silent.
    if (sum == nullptr || sum->hasNode())
        return;
    mSumAtomNode.reset(sum->doCreateNode());
    if (mSumAtomNode)
        EngineObject::assignNodeCreatedInPlace(sum, mSumAtomNode.get());
}

engine::Outport* DeviceOutputCollectorAtomNode::getOutport(unsigned int port) {
    if (auto* sum = mSumAtomNode ? mSumAtomNode->asComponentNode() : nullptr)
        return sum->getOutport(port);
    return port == 0 ? mSilence : nullptr;
}

void DeviceOutputCollectorAtomNode::afterInit() {
    AbstractAtomNode::afterInit();
    if (mSumAtomNode)
        mSumAtomNode->afterInit();
}

} // namespace mvr::core
