#pragma once

#include "pindra/core/IntegerAttributeDefinition.h"

#include <limits>

namespace pindra::core {

class Int64AttributeDefinition : public IntegerAttributeDefinition {
public:
    // Takes a reference on each box that is not null.
    Int64AttributeDefinition(base::core::String const& name, int32_t id, bool transient, base::core::Int64* defaultValue,
                          base::core::Int64* minValue, base::core::Int64* maxValue)
        : IntegerAttributeDefinition(name, id, transient, defaultValue, minValue, maxValue),
          mLowest(minValue ? minValue->getInt64Value() : std::numeric_limits<int64_t>::min()),
          mHighest(maxValue ? maxValue->getInt64Value() : std::numeric_limits<int64_t>::max()) {}

    // Generated: the field access.
    virtual int64_t getInt64Value(ModelObject const* object) const = 0;
    virtual void initValue(ModelObject* object, int64_t value) const = 0;
    // The local change; stops the process unless a generated subclass overrides it.
    virtual void setInt64Value(ModelObject* object, int64_t value) const;
    // The change from the peer; stops the process unless a generated subclass overrides it.
    virtual void doSetValue(ModelObject* object, int64_t value) const;

    pindra::io::TypeIdentifier* getTypeIdentifier() const override;
    Type* getType() const override;
    // A new base::core::Int64 box.
    base::core::Object* getValue(ModelObject const* object) const override;
    // Any number, converted as its Int64 value.
    void setValue(ModelObject* object, base::core::Object* value) const override;
    // Compared with the default as doubles; false without a default.
    bool isAtDefaultValue(ModelObject const* object) const override;
    // The default, or 0 without one.
    void initWithDefaultInitialValue(ModelObject* object) const override;
    void initFromClone(ModelObject* copy, ModelObject const* source, CloneInformation* cloneInformation,
                       ModelObject const* cloneRoot) const override;
    // Throws ValueOutOfRangeException, and stores nothing, for a value outside the bounds.
    void readIntoObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                        pindra::io::TypeIdentifier* type, ModelObject* object) const override;
    void writeValue(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                    WriteInfo* writeInfo) const override;
    void checkInvariant(ModelObject const* object) const override;

private:
    int64_t bound(base::core::Number const* box) const;

    // The bounds as numbers, the type's extremes where there is none, so that reading compares without
    // asking the boxes.
    int64_t const mLowest;
    int64_t const mHighest;
};

} // namespace pindra::core
