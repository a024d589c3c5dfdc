#include "pindra/core/ValueType.h"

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

ValueType::ValueType(Type* wrapped) : mWrapped(wrapped) {}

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

} // namespace pindra::core
