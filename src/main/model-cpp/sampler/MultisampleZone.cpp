#include "src/main/model-cpp/sampler/MultisampleZone.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

namespace mvr::core {

using Node = MultisampleZoneNode;

namespace {
int32_t const KEY_MAX = 127;
int32_t const CROSSFADE_MAX = 128;
} // namespace

EngineObjectNode* MultisampleZone::doCreateNode() {
    return new Node(this);
}

void MultisampleZone::doSetResource(SingleSampleResource* resource) {
    MultisampleZoneBase::doSetResource(resource);
    EngineObjectNode* node = resource ? resource->createEngineObjectNode() : nullptr;
    sendMessage(Node::RESOURCE, engine::Arguments::createWithNodePointer(node));
}

void MultisampleZone::setBound(char const* member, Store store, unsigned int message, int32_t value, int32_t minimum,
                               int32_t maximum) {
    if (!isWithinLimits(member, value, minimum, maximum))
        return;
    (this->*store)(value);
    sendMessage(message, engine::Arguments::createWithInt(value));
}

void MultisampleZone::setParameter(void (MultisampleZoneBase::*store)(double), unsigned int message, double value) {
    (this->*store)(value);
    sendMessage(message, engine::Arguments::createWithDouble(value));
}

void MultisampleZone::doSetLowKey(int32_t v) {
    setBound("low_key", &MultisampleZoneBase::doSetLowKey, Node::LOW_KEY, v, 0, KEY_MAX);
}
void MultisampleZone::doSetHighKey(int32_t v) {
    setBound("high_key", &MultisampleZoneBase::doSetHighKey, Node::HIGH_KEY, v, 0, KEY_MAX);
}
void MultisampleZone::doSetLowVelocity(int32_t v) {
    setBound("low_velocity", &MultisampleZoneBase::doSetLowVelocity, Node::LOW_VELOCITY, v, 1, KEY_MAX);
}
void MultisampleZone::doSetHighVelocity(int32_t v) {
    setBound("high_velocity", &MultisampleZoneBase::doSetHighVelocity, Node::HIGH_VELOCITY, v, 1, KEY_MAX);
}
void MultisampleZone::doSetLowSelect(int32_t v) {
    setBound("low_select", &MultisampleZoneBase::doSetLowSelect, Node::LOW_SELECT, v, 0, KEY_MAX);
}
void MultisampleZone::doSetHighSelect(int32_t v) {
    setBound("high_select", &MultisampleZoneBase::doSetHighSelect, Node::HIGH_SELECT, v, 0, KEY_MAX);
}
void MultisampleZone::doSetLowKeyCf(int32_t v) {
    setBound("low_key_cf", &MultisampleZoneBase::doSetLowKeyCf, Node::LOW_KEY_CF, v, 0, CROSSFADE_MAX);
}
void MultisampleZone::doSetHighKeyCf(int32_t v) {
    setBound("high_key_cf", &MultisampleZoneBase::doSetHighKeyCf, Node::HIGH_KEY_CF, v, 0, CROSSFADE_MAX);
}
void MultisampleZone::doSetLowVelocityCf(int32_t v) {
    setBound("low_velocity_cf", &MultisampleZoneBase::doSetLowVelocityCf, Node::LOW_VELOCITY_CF, v, 0, CROSSFADE_MAX);
}
void MultisampleZone::doSetHighVelocityCf(int32_t v) {
    setBound("high_velocity_cf", &MultisampleZoneBase::doSetHighVelocityCf, Node::HIGH_VELOCITY_CF, v, 0,
             CROSSFADE_MAX);
}
void MultisampleZone::doSetLowSelectCf(int32_t v) {
    setBound("low_select_cf", &MultisampleZoneBase::doSetLowSelectCf, Node::LOW_SELECT_CF, v, 0, CROSSFADE_MAX);
}
void MultisampleZone::doSetHighSelectCf(int32_t v) {
    setBound("high_select_cf", &MultisampleZoneBase::doSetHighSelectCf, Node::HIGH_SELECT_CF, v, 0, CROSSFADE_MAX);
}

void MultisampleZone::doSetZoneLogic(MultisampleZoneLogic* zoneLogic) {
    MultisampleZoneBase::doSetZoneLogic(zoneLogic);
    sendMessage(Node::ZONE_LOGIC, engine::Arguments::createWithInt(zoneLogic ? zoneLogic->getId() : 0));
}

void MultisampleZone::doSetZoneParameter1(double v) {
    setParameter(&MultisampleZoneBase::doSetZoneParameter1, Node::ZONE_PARAMETER_1, v);
}
void MultisampleZone::doSetZoneParameter2(double v) {
    setParameter(&MultisampleZoneBase::doSetZoneParameter2, Node::ZONE_PARAMETER_2, v);
}
void MultisampleZone::doSetZoneParameter3(double v) {
    setParameter(&MultisampleZoneBase::doSetZoneParameter3, Node::ZONE_PARAMETER_3, v);
}

} // namespace mvr::core
