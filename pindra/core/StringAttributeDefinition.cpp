/*
 * Implements the part of a string attribute that does not depend on where the string is stored.
 * Subclasses supply getStringValue and initValue, and the default, clone, read and write steps
 * here are built on them. Length limits are enforced in readIntoObject; cloning and default
 * initialisation store the string without that check. Generic changes go from setValue to
 * setStringValue, which refuses unless overridden.
 */
#include "pindra/core/StringAttributeDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/StringTooLongException.h"
#include "pindra/core/StringTooShortException.h"
#include "base/core/Value.h"
#include "pindra/core/ValueType.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/TypeIdentifier.h"

#include <utility>

namespace pindra::core {

using base::core::String;

// Widening through int64_t keeps the sign, so a maxLength of -1 becomes 2^64-1, which no length
// exceeds. A minLength of -1 would become the same number and reject practically every string that
// is read.
StringAttributeDefinition::StringAttributeDefinition(String const& name, int32_t id, bool transient, bool hasDefault,
                                                     String const& defaultValue, String const& contentType,
                                                     int32_t minLength, int32_t maxLength)
    : AttributeDefinition(name, id, transient), mHasDefault(hasDefault), mDefaultValue(defaultValue),
      mContentType(contentType), mMinLength(static_cast<uint64_t>(static_cast<int64_t>(minLength))),
      mMaxLength(static_cast<uint64_t>(static_cast<int64_t>(maxLength))) {}

void StringAttributeDefinition::setStringValue(ModelObject*, String const&) const {
    cannotBeChanged();
}

void StringAttributeDefinition::doSetValue(ModelObject*, String const&) const {
    cannotBeChanged();
}

pindra::io::TypeIdentifier* StringAttributeDefinition::getTypeIdentifier() const {
    return &pindra::io::gString;
}

Type* StringAttributeDefinition::getType() const {
    return ValueType::getStringValueType();
}

base::core::Object* StringAttributeDefinition::getValue(ModelObject const* object) const {
    return new base::core::Value<String>(getStringValue(object));
}

// Unboxes without a type check, so value must be a non-null Value<String>. The virtual call lets a
// subclass that overrides setStringValue serve this path too.
void StringAttributeDefinition::setValue(ModelObject* object, base::core::Object* value) const {
    setStringValue(object, static_cast<base::core::Value<String>*>(value)->getValue());
}

// Compares contents only. An attribute without the has-default flag also answers true when its
// string equals the stored default.
bool StringAttributeDefinition::isAtDefaultValue(ModelObject const* object) const {
    return getStringValue(object) == mDefaultValue;
}

void StringAttributeDefinition::initWithDefaultInitialValue(ModelObject* object) const {
    initValue(object, mDefaultValue);
}

// getStringValue returns a temporary that nobody else needs, so it can be handed to moveInitValue.
void StringAttributeDefinition::initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation*,
                                              ModelObject const*) const {
    moveInitValue(copy, getStringValue(source));
}

void StringAttributeDefinition::readIntoObject(pindra::io::ObjectInput* input, ReadOptions*, ReadInfo*,
                                               pindra::io::TypeIdentifier* type, ModelObject* object) const {
    // A non-null result means the string can be read directly from the compact input; otherwise
    // the type identifier does the reading.
    auto* compact = CompactBinaryObjectInput::forValueOf(input, type, &pindra::io::gString);
    String value = compact ? compact->readString() : type->readAsString(input);
    uint64_t length = value.getLength();
    // Both limits are inclusive: with 2 and 5, lengths 2 and 5 pass, 1 is too short and 6 too
    // long. The checks come before the store, so a rejected string leaves the field untouched.
    if (length < getMinLength())
        throw StringTooShortException(this, value);
    if (length > getMaxLength())
        throw StringTooLongException(this, value);
    // The move must come last, since the exceptions above still need the value.
    moveInitValue(object, std::move(value));
}

void StringAttributeDefinition::writeValue(ModelObject const* object, WriteOptions*, pindra::io::ObjectOutput* output,
                                           WriteInfo*) const {
    output->writeString(getStringValue(object));
}

// The string is fetched and dropped: only the read is exercised, and the length limits are not
// tested here.
void StringAttributeDefinition::checkInvariant(ModelObject const* object) const {
    PropertyDefinition::checkInvariant(object);
    getStringValue(object);
}

} // namespace pindra::core
