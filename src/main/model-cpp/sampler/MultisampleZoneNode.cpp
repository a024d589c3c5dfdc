/*
 * Holds a zone's settings as plain numbers and answers from them whether a note is in range, at
 * what level it plays and which round-robin groups it meets. The constructor copies the model's
 * current values; after that, messages overwrite them one at a time. The three range methods share
 * one layout of the bounds: for axis 0 to 2, low is at 2 * axis, high at 2 * axis + 1, and the
 * fade widths at 6 + 2 * axis and 7 + 2 * axis.
 */
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

namespace mvr::core {

// The bounds are listed in message order, because onMessage uses the message number as the index.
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

SingleSampleResourceData* MultisampleZoneNode::getResource() const {
    return mResource ? mResource->getData() : nullptr;
}

bool MultisampleZoneNode::isWithinRange(int key, int velocity, int select) const {
    int const values[3] = {key, velocity, select};
    for (int axis = 0; axis < 3; ++axis)
        if (values[axis] < mBounds[2 * axis] || values[axis] > mBounds[2 * axis + 1])
            return false;
    return true;
}

float MultisampleZoneNode::getCrossfadedLevel(int key, int velocity, int select) const {
    int const values[3] = {key, velocity, select};
    float level = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        int const v = values[axis], lo = mBounds[2 * axis], hi = mBounds[2 * axis + 1];
        int const cl = mBounds[6 + 2 * axis], ch = mBounds[7 + 2 * axis];
        if (v < lo || v > hi)
            return 0.0f;
        float factor = 1.0f;
        // With low 60 and width 4, value 60 gives 1/5, 63 gives 4/5 and 64 is past the band at 1.
        // The added 1 keeps the edge itself above zero, and where both bands overlap their factors
        // multiply.
        if (v < lo + cl)
            factor = float((v + 1) - lo) / float(cl + 1);
        if (v > hi - ch)
            factor *= float((hi + 1) - v) / float(ch + 1);
        level *= factor;
    }
    return level;
}

uint8_t MultisampleZoneNode::getRoundRobinMap(int key, int velocity, int select) const {
    int const values[3] = {key, velocity, select};
    int edges[3];
    for (int axis = 0; axis < 3; ++axis) {
        int const v = values[axis], lo = mBounds[2 * axis], hi = mBounds[2 * axis + 1];
        if (v < lo || v > hi)
            return 0;
        // Value 1 stands for the lower half of the groups on this axis, 2 for the upper: the low
        // band gives 1, the high band 2, the inside 3. Where the bands overlap, the low one wins.
        edges[axis] = v < lo + mBounds[6 + 2 * axis] ? 1 : v <= hi - mBounds[7 + 2 * axis] ? 3 : 2;
    }
    uint8_t mask = 0;
    for (int b = 0; b < 8; ++b) {
        bool in = true;
        // Key in the low band and the rest inside gives groups 0, 2, 4 and 6 (0x55); key in the
        // high band gives 0xAA. Two zones crossfading into each other by key thus share no group,
        // and both can sound.
        for (int axis = 0; axis < 3; ++axis)
            in = in && (edges[axis] & (((b >> axis) & 1) ? 2 : 1)) != 0;
        if (in)
            mask = uint8_t(mask | (1u << b));
    }
    return mask;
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
