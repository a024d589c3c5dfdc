#include "pindra/core/ValueType.h"

#include "pindra/core/TypeMemberDefinition.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/BoolArrayType.h"
#include "pindra/core/BoolType.h"
#include "pindra/core/ByteArrayType.h"
#include "pindra/core/DoubleArrayType.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatArrayType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int16ArrayType.h"
#include "pindra/core/Int32ArrayType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64ArrayType.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/ModelPathType.h"
#include "pindra/core/StringArrayType.h"
#include "pindra/core/StringType.h"
#include "pindra/core/UUIDType.h"

namespace pindra::core {

// The members point back without a reference, so no cycle of counts forms.
ValueType::ValueType(Type* wrapped)
    : mWrapped(wrapped), mGetValueMember(new ValueAttributeDefinition(this)),
      mSetValueMember(new SetValueOperationDefinition(this)) {}

ValueType::~ValueType() = default;

// A function-local static is made exactly once even under concurrent first calls.
#define PINDRA_SHARED_VALUE_TYPE(getter, SingletonType)                                                 \
    ValueType* ValueType::getter() {                                                                    \
        static base::core::SmartPtr<ValueType> const type(new ValueType(SingletonType::getInstance())); \
        return type.get();                                                                              \
    }

PINDRA_SHARED_VALUE_TYPE(getBoolValueType, BoolType)
PINDRA_SHARED_VALUE_TYPE(getInt32ValueType, Int32Type)
PINDRA_SHARED_VALUE_TYPE(getInt64ValueType, Int64Type)
PINDRA_SHARED_VALUE_TYPE(getFloatValueType, FloatType)
PINDRA_SHARED_VALUE_TYPE(getDoubleValueType, DoubleType)
PINDRA_SHARED_VALUE_TYPE(getStringValueType, StringType)
PINDRA_SHARED_VALUE_TYPE(getUUIDValueType, UUIDType)
PINDRA_SHARED_VALUE_TYPE(getModelPathValueType, ModelPathType)
PINDRA_SHARED_VALUE_TYPE(getBoolArrayValueType, BoolArrayType)
PINDRA_SHARED_VALUE_TYPE(getByteArrayValueType, ByteArrayType)
PINDRA_SHARED_VALUE_TYPE(getInt16ArrayValueType, Int16ArrayType)
PINDRA_SHARED_VALUE_TYPE(getInt32ArrayValueType, Int32ArrayType)
PINDRA_SHARED_VALUE_TYPE(getInt64ArrayValueType, Int64ArrayType)
PINDRA_SHARED_VALUE_TYPE(getFloatArrayValueType, FloatArrayType)
PINDRA_SHARED_VALUE_TYPE(getDoubleArrayValueType, DoubleArrayType)
PINDRA_SHARED_VALUE_TYPE(getStringArrayValueType, StringArrayType)

#undef PINDRA_SHARED_VALUE_TYPE

base::core::String ValueType::asString() const {
    base::core::StringBuilder text("value<");
    text + mWrapped.get() + ">";
    return base::core::String(text);
}

bool ValueType::isSameTypeAs(Type const* other) const {
    auto const* value = dynamic_cast<ValueType const*>(other);
    return value && value->mWrapped && value->mWrapped->isSameTypeAs(mWrapped.get());
}

Type* ValueType::getType() const {
    return mWrapped.get();
}


void ValueType::listTypeMemberDefinitions(std::vector<base::core::SmartPtr<TypeMemberDefinition>>& out) const {
    Type::listTypeMemberDefinitions(out);
    out.push_back(mGetValueMember);
    out.push_back(mSetValueMember);
}

ValueType::ValueAttributeDefinition* ValueType::getGetValueMemberDefinition() const {
    return static_cast<ValueAttributeDefinition*>(mGetValueMember.get());
}

ValueType::SetValueOperationDefinition* ValueType::getSetValueMemberDefinition() const {
    return static_cast<SetValueOperationDefinition*>(mSetValueMember.get());
}

} // namespace pindra::core
