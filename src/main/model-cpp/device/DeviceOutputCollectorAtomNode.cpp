#include "src/main/model-cpp/device/DeviceOutputCollectorAtomNode.h"

#include "model-gen/mavro_core/SumAtomBase.h"
#include "src/main/model-cpp/device/DeviceOutputCollectorAtom.h"

namespace mvr::core {

DeviceOutputCollectorAtomNode::DeviceOutputCollectorAtomNode(DeviceOutputCollectorAtom const* atom)
    : AbstractAtomNode(atom) {}

DeviceOutputCollectorAtomNode::~DeviceOutputCollectorAtomNode() = default;

void DeviceOutputCollectorAtomNode::init() {
    AbstractAtomNode::init();
    auto const* collector = static_cast<DeviceOutputCollectorAtom const*>(getModelObject());
    SumAtomBase* sum = collector->getSumAtom();
    if (sum == nullptr || sum->hasNode())
        return;
    mSumAtomNode.reset(sum->doCreateNode());
    if (mSumAtomNode)
        EngineObject::assignNodeCreatedInPlace(sum, mSumAtomNode.get());
}

void DeviceOutputCollectorAtomNode::afterInit() {
    AbstractAtomNode::afterInit();
    if (mSumAtomNode)
        mSumAtomNode->afterInit();
}

} // namespace mvr::core
