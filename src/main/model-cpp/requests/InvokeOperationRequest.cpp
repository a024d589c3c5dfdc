#include "src/main/model-cpp/requests/InvokeOperationRequest.h"

#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "base/core/StringBuilder.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/UUID.h"
#include "base/core/Value.h"
#include "base/core/Vector.h"
#include "pindra/client/Client.h"
#include "pindra/core/BoolArrayType.h"
#include "pindra/core/BoolType.h"
#include "pindra/core/ByteArrayType.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/DoubleArrayType.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatArrayType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int16ArrayType.h"
#include "pindra/core/Int32ArrayType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64ArrayType.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/ListType.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/Operation.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/StringArrayType.h"
#include "pindra/core/StringType.h"
#include "pindra/core/UUIDType.h"
#include "pindra/protocol/ModelObjectFactory.h"
#include "src/main/model-cpp/requests/ChangeRequestChecks.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <vector>

namespace pindra::protocol {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

template <class Box>
bool holds(Object const* value) {
    return dynamic_cast<Box const*>(value) != nullptr;
}

template <class KindOfType>
bool is(pindra::core::Type const* type) {
    return dynamic_cast<KindOfType const*>(type) != nullptr;
}

// Whether the generated method of an operation can take `value` for a parameter of `type`: it unboxes
// its arguments by position without looking, so a value of another kind, or a missing one where it
// expects a value, would be read as something it is not. A model object parameter may be null. Kinds
// whose values the protocol cannot tell apart (enumerations among them) are left to the method.
bool fitsParameter(Object const* value, pindra::core::Type const* type) {
    using namespace pindra::core;
    if (auto const* classType = dynamic_cast<ClassType const*>(type)) {
        auto const* object = dynamic_cast<ModelObject const*>(value);
        return !value || (object && object->isInstanceOf(classType->getClassDefinition()));
    }
    if (is<BoolType>(type))
        return holds<base::core::BoolObject>(value);
    if (is<Int32Type>(type))
        return holds<base::core::Int32>(value);
    if (is<Int64Type>(type))
        return holds<base::core::Int64>(value);
    if (is<FloatType>(type))
        return holds<base::core::Float>(value);
    if (is<DoubleType>(type))
        return holds<base::core::Double>(value);
    if (is<StringType>(type))
        return holds<base::core::Value<String>>(value);
    if (is<UUIDType>(type))
        return holds<base::core::Value<base::core::UUID>>(value);
    if (is<BoolArrayType>(type))
        return holds<base::core::Vector<bool>>(value);
    if (is<ByteArrayType>(type))
        return holds<base::core::Vector<unsigned char>>(value);
    if (is<Int16ArrayType>(type))
        return holds<base::core::Vector<int16_t>>(value);
    if (is<Int32ArrayType>(type))
        return holds<base::core::Vector<int32_t>>(value);
    if (is<Int64ArrayType>(type))
        return holds<base::core::Vector<int64_t>>(value);
    if (is<FloatArrayType>(type))
        return holds<base::core::Vector<float>>(value);
    if (is<DoubleArrayType>(type))
        return holds<base::core::Vector<double>>(value);
    if (is<StringArrayType>(type))
        return holds<base::core::Vector<String>>(value);
    if (is<ListType>(type))
        return holds<base::core::Vector<SmartPtr<Object>>>(value);
    return true;
}

} // namespace

void* InvokeOperationRequest::operator new(std::size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

void InvokeOperationRequest::operator delete(void* block, std::size_t size) noexcept {
    base::core::TemporaryAllocator::release(size, block);
}

void InvokeOperationRequest::initInvokeOperationRequest(pindra::core::ModelObject* object,
                                                        pindra::core::OperationDefinition* operation,
                                                        SmartPtr<Object>* arguments, int count,
                                                        ClientOrServer* clientOrServer) {
    initObjectChangeRequest(object->getManagedObjectId());
    initInvokeOperationRequestProperties(operation->getId());
    for (int i = 0; i < count; ++i)
        addArgument(ProtocolValue::create(arguments[i].get(), clientOrServer).get());
}

SmartPtr<InvokeOperationRequest> InvokeOperationRequest::create(pindra::core::ModelObject* object,
                                                                pindra::core::OperationDefinition* operation,
                                                                SmartPtr<Object>* arguments, int count,
                                                                ClientOrServer* clientOrServer) {
    return createModelObject<InvokeOperationRequest>(&InvokeOperationRequest::initInvokeOperationRequest, object,
                                                     operation, arguments, count, clientOrServer);
}

void InvokeOperationRequest::applyToClientObject(pindra::client::Client* client, pindra::core::ModelObject* object) {
    SmartPtr<pindra::core::Member> member = object->getMember(getOperationId());
    auto* operation = dynamic_cast<pindra::core::Operation*>(member.get());
    if (!operation) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this,
                                            wrongMemberKind(getOperationId(), object, member.get(), "an operation"));
        return;
    }
    pindra::core::OperationDefinition* definition = operation->getDefinition();
    uint64_t const count = getArgumentCount();
    if (count != definition->getParameterDefinitionCount()) {
        PINDRA_REPORT_UNSUPPORTED_OPERATION(this, String(StringBuilder("Operation ") + definition->getName() +
                                                         " takes " + definition->getParameterDefinitionCount() +
                                                         " arguments, not " + count));
        return;
    }
    std::vector<SmartPtr<Object>> arguments;
    arguments.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        // An empty place in the list (the null marker on the wire) is no object, as a null value is.
        ProtocolValue* value = getArgumentAt(i);
        arguments.push_back(value ? value->getValueAsObject(client) : SmartPtr<Object>());
        pindra::core::ParameterDefinition* parameter = definition->getParameterDefinitionAt(i);
        SmartPtr<pindra::core::Type> type(parameter->getType());
        if (!fitsParameter(arguments.back().get(), type.get())) {
            PINDRA_REPORT_UNSUPPORTED_OPERATION(this, String(StringBuilder("Argument ") + i +
                                                             " does not fit parameter " + parameter->getName() +
                                                             " of operation " + definition->getName()));
            return;
        }
    }
    operation->invoke(arguments);
}

} // namespace pindra::protocol
