/*
 * Stores changes to a zone's settings in the model and passes them on to the zone's node as
 * numbered messages. The integer setters check a fixed range first; a refused value returns before
 * both steps, so neither model nor node changes. Message numbers 0 to 11 are also the places of
 * the values in the node's bounds array, so setter, number and array order have to stay matched.
 */
#include "src/main/model-cpp/sampler/MultisampleZone.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

namespace mvr::core {

using Node = MultisampleZoneNode;

namespace {
int32_t const KEY_MAX = 127;
// One more than the highest key, so a fade can cover a whole axis: from low 0, width 128 puts 127
// inside the band (127 < 128) at 128/129, while width 127 leaves it at full level.
int32_t const CROSSFADE_MAX = 128;
} // namespace

EngineObjectNode* MultisampleZone::doCreateNode() {
    return new Node(this);
}

void MultisampleZone::doSetResource(SingleSampleResource* resource) {
    MultisampleZoneBase::doSetResource(resource);
    // Without the zone's node the message is dropped: no resource node is built for it then.
    EngineObjectNode* node = resource && hasNode() ? resource->createEngineObjectNode() : nullptr;
    // Sent for null too: the null pointer takes the old resource out of the node. A zone that gets
    // its node later has its resource read in the node's constructor instead.
    sendMessage(Node::RESOURCE, engine::Arguments::createWithNodePointer(node));
}

void MultisampleZone::sendInt(unsigned int message, int32_t value) const {
    sendMessage(message, engine::Arguments::createWithInt(value));
}

void MultisampleZone::sendDouble(unsigned int message, double value) const {
    sendMessage(message, engine::Arguments::createWithDouble(value));
}

void MultisampleZone::doSetLowKey(int32_t v) {
    // Low and high are not compared, so they can be set in either order. While low_key is 80 and
    // high_key 60, no key passes the node's range test and the zone is silent.
    if (!isWithinLimits("low_key", v, 0, KEY_MAX))
        return;
    MultisampleZoneBase::doSetLowKey(v);
    sendInt(Node::LOW_KEY, v);
}

void MultisampleZone::doSetHighKey(int32_t v) {
    if (!isWithinLimits("high_key", v, 0, KEY_MAX))
        return;
    MultisampleZoneBase::doSetHighKey(v);
    sendInt(Node::HIGH_KEY, v);
}

void MultisampleZone::doSetLowVelocity(int32_t v) {
    // Velocities start at 1, unlike keys and selects, so 0 is refused.
    if (!isWithinLimits("low_velocity", v, 1, KEY_MAX))
        return;
    MultisampleZoneBase::doSetLowVelocity(v);
    sendInt(Node::LOW_VELOCITY, v);
}

void MultisampleZone::doSetHighVelocity(int32_t v) {
    if (!isWithinLimits("high_velocity", v, 1, KEY_MAX))
        return;
    MultisampleZoneBase::doSetHighVelocity(v);
    sendInt(Node::HIGH_VELOCITY, v);
}

void MultisampleZone::doSetLowSelect(int32_t v) {
    if (!isWithinLimits("low_select", v, 0, KEY_MAX))
        return;
    MultisampleZoneBase::doSetLowSelect(v);
    sendInt(Node::LOW_SELECT, v);
}

void MultisampleZone::doSetHighSelect(int32_t v) {
    if (!isWithinLimits("high_select", v, 0, KEY_MAX))
        return;
    MultisampleZoneBase::doSetHighSelect(v);
    sendInt(Node::HIGH_SELECT, v);
}

void MultisampleZone::doSetLowKeyCf(int32_t v) {
    if (!isWithinLimits("low_key_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetLowKeyCf(v);
    sendInt(Node::LOW_KEY_CF, v);
}

void MultisampleZone::doSetHighKeyCf(int32_t v) {
    if (!isWithinLimits("high_key_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetHighKeyCf(v);
    sendInt(Node::HIGH_KEY_CF, v);
}

void MultisampleZone::doSetLowVelocityCf(int32_t v) {
    if (!isWithinLimits("low_velocity_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetLowVelocityCf(v);
    sendInt(Node::LOW_VELOCITY_CF, v);
}

void MultisampleZone::doSetHighVelocityCf(int32_t v) {
    if (!isWithinLimits("high_velocity_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetHighVelocityCf(v);
    sendInt(Node::HIGH_VELOCITY_CF, v);
}

void MultisampleZone::doSetLowSelectCf(int32_t v) {
    if (!isWithinLimits("low_select_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetLowSelectCf(v);
    sendInt(Node::LOW_SELECT_CF, v);
}

void MultisampleZone::doSetHighSelectCf(int32_t v) {
    if (!isWithinLimits("high_select_cf", v, 0, CROSSFADE_MAX))
        return;
    MultisampleZoneBase::doSetHighSelectCf(v);
    sendInt(Node::HIGH_SELECT_CF, v);
}

void MultisampleZone::doSetZoneLogic(MultisampleZoneLogic* zoneLogic) {
    MultisampleZoneBase::doSetZoneLogic(zoneLogic);
    // Null becomes 0, which the resource's node treats as always-play; the zone node's constructor
    // maps null the same way.
    sendMessage(Node::ZONE_LOGIC, engine::Arguments::createWithInt(zoneLogic ? zoneLogic->getId() : 0));
}

void MultisampleZone::doSetZoneParameter1(double v) {
    // The three parameters have no limit check: the double goes to the node as given, and from
    // there to the visitor.
    MultisampleZoneBase::doSetZoneParameter1(v);
    sendDouble(Node::ZONE_PARAMETER_1, v);
}
void MultisampleZone::doSetZoneParameter2(double v) {
    MultisampleZoneBase::doSetZoneParameter2(v);
    sendDouble(Node::ZONE_PARAMETER_2, v);
}
void MultisampleZone::doSetZoneParameter3(double v) {
    MultisampleZoneBase::doSetZoneParameter3(v);
    sendDouble(Node::ZONE_PARAMETER_3, v);
}

} // namespace mvr::core
