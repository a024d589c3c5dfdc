#include "pindra/core/UnexpectedObjectTypeException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

namespace {

base::core::String unexpectedMessage(ClassDefinition const* expected, ClassDefinition const* found) {
    base::core::StringBuilder text("Expected an object of type ");
    text + (expected ? expected->getFullName() : base::core::String("null")) + " but found an object of type " +
        (found ? found->getFullName() : base::core::String("null")) + ".";
    return base::core::String(text);
}

} // namespace

UnexpectedObjectTypeException::UnexpectedObjectTypeException(ClassDefinition const* expected,
                                                               ClassDefinition const* found)
    : SerializationException(unexpectedMessage(expected, found), nullptr),
      mExpected(const_cast<ClassDefinition*>(expected)), mFound(const_cast<ClassDefinition*>(found)) {}

} // namespace pindra::core
