/*
 * Passes each setting of a decimal value type on to the audio side. A setter compares the new
 * value with the stored one, lets the base class store a real change, then looks up the owning
 * atom and sends its node a message with the value as the only argument. Numbers travel as
 * doubles, and enum values as their integer id.
 */
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"

#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/ValueOriginMode.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObject.h"

namespace mvr::core {

namespace {

// Ordered and unequal: a NaN on either side changes nothing.
bool differs(double a, double b) {
    return a < b || a > b;
}

// A cleared domain or origin (null) goes to the node as -1.
int32_t ordinalOf(pindra::core::EnumValue const* value) {
    return value ? value->getId() : -1;
}

} // namespace

DecimalValueType::~DecimalValueType() = default;

// A null parent also casts to null, so a setting made before the type has an owner with a node is
// stored and not sent.
EngineObject const* DecimalValueType::getOwnerWithNode() const {
    auto const* atom = dynamic_cast<EngineObject const*>(getParent());
    return atom != nullptr && atom->hasNode() ? atom : nullptr;
}

// Setting 0.0 over a stored 0.0 skips the base call but still sends SET_MIN with 0.0.
void DecimalValueType::doSetMin(double min) {
    if (differs(min, getMin()))
        DecimalValueTypeBase::doSetMin(min);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_MIN, engine::Arguments::createWithDouble(min));
}

void DecimalValueType::doSetMax(double max) {
    if (differs(max, getMax()))
        DecimalValueTypeBase::doSetMax(max);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_MAX, engine::Arguments::createWithDouble(max));
}

// Enum values are compared by pointer, not by id.
void DecimalValueType::doSetDomain(NumericDomain* domain) {
    if (domain != getDomain())
        DecimalValueTypeBase::doSetDomain(domain);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_DOMAIN, engine::Arguments::createWithInt(ordinalOf(domain)));
}

void DecimalValueType::doSetEngineDomain(NumericDomain* engineDomain) {
    if (engineDomain != getEngineDomain())
        DecimalValueTypeBase::doSetEngineDomain(engineDomain);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_ENGINE_DOMAIN, engine::Arguments::createWithInt(ordinalOf(engineDomain)));
}

void DecimalValueType::doSetValueOrigin(ValueOriginMode* valueOrigin) {
    if (valueOrigin != getValueOrigin())
        DecimalValueTypeBase::doSetValueOrigin(valueOrigin);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_VALUE_ORIGIN, engine::Arguments::createWithInt(ordinalOf(valueOrigin)));
}

void DecimalValueType::doSetDefaultValue(double defaultValue) {
    if (differs(defaultValue, getDefaultValue()))
        DecimalValueTypeBase::doSetDefaultValue(defaultValue);
    if (EngineObject const* owner = getOwnerWithNode())
        owner->sendMessage(SET_DEFAULT_VALUE, engine::Arguments::createWithDouble(defaultValue));
}

} // namespace mvr::core
