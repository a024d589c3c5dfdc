/*
 * Carries an enumeration constant as the enumeration's name and a numeric id. getValueAsObject()
 * resolves the pair against the model of the given end, so the result depends on which definitions
 * that model holds.
 */
#include "src/main/model-cpp/values/EnumValueProtocolValue.h"

#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/protocol/ClientOrServer.h"
#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void EnumValueProtocolValue::initEnumValueProtocolValue(base::core::String const& enumName, int32_t enumValueId) {
    initProtocolValue();
    initEnumValueProtocolValueProperties(enumName, enumValueId);
}

base::core::SmartPtr<EnumValueProtocolValue> EnumValueProtocolValue::create(base::core::String const& enumName,
                                                                            int32_t enumValueId) {
    return createModelObject<EnumValueProtocolValue>(&EnumValueProtocolValue::initEnumValueProtocolValue, enumName,
                                                     enumValueId);
}

// Unlike the plain values, this one reads its end argument, which must not be null because it is
// dereferenced at once.
base::core::SmartPtr<base::core::Object> EnumValueProtocolValue::getValueAsObject(ClientOrServer* end) const {
    // An enumeration or a value id that the model does not know gives no object, as a null value does.
    pindra::core::EnumDefinition* enumeration = end->getModel()->getEnumDefinition(getEnumName());
    // The id is looked up only within the named enumeration; an unknown name skips that lookup and
    // leaves the constant null.
    pindra::core::EnumValueDefinition* constant =
        enumeration != nullptr ? enumeration->getValueDefinitionWithId(getEnumValueId()) : nullptr;
    if (constant == nullptr)
        return nullptr;
    return constant->getEnumValue();
}

} // namespace pindra::protocol
