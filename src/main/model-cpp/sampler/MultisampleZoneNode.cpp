#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

namespace mvr::core {

MultisampleZoneNode::MultisampleZoneNode(MultisampleZone* zone)
    : EngineObjectNode(zone), mBounds{zone->getLowKey(),         zone->getHighKey(),     zone->getLowVelocity(),
                                      zone->getHighVelocity(),   zone->getLowSelect(),   zone->getHighSelect(),
                                      zone->getLowKeyCf(),       zone->getHighKeyCf(),   zone->getLowVelocityCf(),
                                      zone->getHighVelocityCf(), zone->getLowSelectCf(), zone->getHighSelectCf()},
      mParameters{zone->getZoneParameter1(), zone->getZoneParameter2(), zone->getZoneParameter3()},
      mZoneLogic(zone->getZoneLogic() ? zone->getZoneLogic()->getId() : 0) {
    if (SingleSampleResource* resource = zone->getResource())
        mResource = static_cast<SingleSampleResourceNode*>(resource->createEngineObjectNode());
}

// Object-manager thread: the node came back, or went with its parent's.
MultisampleZoneNode::~MultisampleZoneNode() {
    delete mResource;
}

void MultisampleZoneNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr)
        return;
    if (message < BOUND_COUNT)
        mBounds[message] = arguments->getInt(0);
    else if (message == ZONE_LOGIC)
        mZoneLogic = arguments->getInt(0);
    else if (message >= ZONE_PARAMETER_1 && message <= ZONE_PARAMETER_3)
        mParameters[message - ZONE_PARAMETER_1] = arguments->getDouble(0);
    else if (message == RESOURCE)
        mResource = static_cast<SingleSampleResourceNode*>(arguments->doGetNodePointer(0));
}

} // namespace mvr::core
