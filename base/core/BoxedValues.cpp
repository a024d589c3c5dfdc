#include "base/core/BoxedValues.h"

#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

namespace base::core {

namespace {

BoolObject* makeShared(bool value) {
    BoolObject* object = new BoolObject(value);
    object->incrementRefCount();
    return object;
}

template <typename T>
String textOf(T value) {
    StringBuilder text;
    text.append(value);
    return String(text);
}

} // namespace

// Made on first use so that a static initialiser elsewhere that asks for them before this file's
// statics run still gets the same two objects.
BoolObject* BoolObject::get(bool value) noexcept {
    static BoolObject* const trueObject = makeShared(true);
    static BoolObject* const falseObject = makeShared(false);
    return value ? trueObject : falseObject;
}

namespace {

// The pointer constants below take the default priority; the two objects are made at their step.
struct BoxedBooleansAtStart {
    BoxedBooleansAtStart() {
        BoolObject::get(true);
        BoolObject::get(false);
    }
};
BoxedBooleansAtStart const boxedBooleansAtStart QUENDA_AT_PROCESS_START_AFTER(2, 8);

} // namespace

BoolObject* const BoolObject::VALUE_TRUE = BoolObject::get(true);
BoolObject* const BoolObject::VALUE_FALSE = BoolObject::get(false);

String BoolObject::asString() const {
    return String(mValue ? "true" : "false");
}

SmartPtr<Number> Int8::negate() const {
    return SmartPtr<Number>(new Int8(negated()));
}

String Int8::asString() const {
    return textOf(static_cast<int>(mValue));
}

SmartPtr<Number> Int16::negate() const {
    return SmartPtr<Number>(new Int16(negated()));
}

String Int16::asString() const {
    return textOf(static_cast<int>(mValue));
}

SmartPtr<Number> Int32::negate() const {
    return SmartPtr<Number>(new Int32(negated()));
}

String Int32::asString() const {
    return textOf(static_cast<int>(mValue));
}

SmartPtr<Number> Int64::negate() const {
    return SmartPtr<Number>(new Int64(negated()));
}

String Int64::asString() const {
    return textOf(static_cast<long long>(mValue));
}

SmartPtr<Number> Float::negate() const {
    return SmartPtr<Number>(new Float(-mValue));
}

String Float::asString() const {
    return textOf(static_cast<double>(mValue));
}

SmartPtr<Number> Double::negate() const {
    return SmartPtr<Number>(new Double(-mValue));
}

String Double::asString() const {
    return textOf(mValue);
}

} // namespace base::core
