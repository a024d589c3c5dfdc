/*
 * Records attribute changes and asynchronous calls as they happen and hands them out as one
 * request when asked. A recording either joins the ordered list at once or waits in a keyed list,
 * where a later recording for the same key overwrites it in place. Each keyed list is a set of
 * parallel vectors plus a map from key to index, and these must change together: an entry has the
 * same index in the vectors, and the map must name that index. Emptying drains the ordered list
 * first and the keyed lists after it, so a waiting entry that has to precede an ordered one must
 * first be moved across.
 */
#include "pindra/protocol/ProtocolReductionBuffer.h"

#include "base/core/Assert.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/StringArrayAttributeDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"
#include "src/main/model-cpp/requests/BoolArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/BoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/EnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int16ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/requests/StringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringValueChangeRequest.h"
#include "src/main/model-cpp/requests/UUIDValueChangeRequest.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <cstddef>

namespace pindra::protocol {

using base::core::SmartPtr;
using pindra::core::ModelObject;

namespace {

// Room for a burst of changes without reallocating; not a limit.
constexpr size_t RESERVED_ENTRIES = 1024;

// The object id in the upper half, the member (or operation) id in the lower half.
int64_t keyOf(ModelObject const* object, int32_t memberId) {
    // Both ids pass through uint32_t before they are widened. Without that, a negative member id
    // would be sign-extended and its one bits would overwrite the object half. Object 5 with
    // member 12 gives 0x000000050000000C, which is 21474836492.
    uint64_t const objectBits = static_cast<uint64_t>(static_cast<uint32_t>(object->getManagedObjectId())) << 32;
    return static_cast<int64_t>(objectBits | static_cast<uint32_t>(memberId));
}

// Undoes the upper half of the key. The shift is done on an unsigned value, so no sign bits are
// drawn in from the left: 0x000000050000000C gives 5.
int32_t objectIdOf(int64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key) >> 32));
}

// Narrowing to 32 bits drops the object half, so 0x000000050000000C gives 12.
int32_t memberIdOf(int64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key)));
}

// Works on any list with keys, values and positions, so one template serves all six value types.
// The vectors keep this capacity when a flush clears them, so reserving once in the constructor is
// enough.
template <class List>
void reserve(List& list) {
    list.keys.reserve(RESERVED_ENTRIES);
    list.values.reserve(RESERVED_ENTRIES);
    list.positions.reserve(RESERVED_ENTRIES);
}

// Builds a request at once and puts it at the end of the ordered list. The request is given the
// object's and the definition's ids, not their pointers, which is also all that a key can give
// back when a coalesced value is flushed.
template <class Request, class Definition, class Value>
void append(std::vector<SmartPtr<ModelObject>>& ordered, ModelObject const* object, Definition const* definition,
            Value const& value) {
    ordered.emplace_back(Request::create(object->getManagedObjectId(), definition->getId(), value));
}

// `current` is the definition's typed getter: the setter has not stored the new value yet.
template <class Request, class List, class Definition, class Value, class Getter>
void coalesce(std::vector<SmartPtr<ModelObject>>& ordered, List& list, ModelObject const* object,
              Definition const* definition, Value const& value, Getter current) {
    // This test comes before the comparison with the current value, so an attribute that must not
    // be reduced gets a request even when it is set to the value it already has.
    if (!definition->canChangesBeReduced()) {
        append<Request>(ordered, object, definition, value);
        return;
    }
    // Member ids alone would mix up two objects of the same class, so the object is part of the
    // key. The key needs no value type in it, because each value type has its own list.
    int64_t const key = keyOf(object, definition->getId());
    auto const found = list.positions.find(key);
    if (found != list.positions.end()) {
        // The entry keeps its place and only the value changes. With a stored 3, setting 4 and
        // then 3 again first records 4 and then overwrites it with 3; the 3 is still sent, because
        // an entry is not withdrawn once it exists. For bools the element is a vector<bool> proxy,
        // which takes the assignment just the same.
        list.values[found->second] = value;
        return;
    }
    // Reached only when nothing is pending for the key. The getter is called through a member
    // pointer on the definition, with the object as its argument, and must still see the old
    // value; if the setter stored first, each change would look like no change and be lost.
    if ((definition->*current)(object) == value)
        return;
    // The size is read before the key is pushed, so it is the index the new entry is about to get.
    // Pushing first would make the map point one place too far.
    list.positions.emplace(key, list.keys.size());
    list.keys.push_back(key);
    list.values.push_back(value);
}

// Turns each pending value into a request and empties the list. Requests leave in the order in
// which the keys were first recorded, not in the order of their last update: recording x, y and
// then x again sends x with its latest value, then y.
template <class Request, class List>
void flush(CompositeRequest* composite, List& list) {
    for (size_t index = 0; index < list.keys.size(); ++index) {
        int64_t const key = list.keys[index];
        // The smart pointer from create lives until the end of this statement, so the raw pointer
        // stays valid for the whole of the addRequest call.
        composite->addRequest(Request::create(objectIdOf(key), memberIdOf(key), list.values[index]).get());
    }
    // All three containers are cleared together. A key left behind in the map would send the next
    // recording to an index that the vectors no longer have.
    list.keys.clear();
    list.values.clear();
    list.positions.clear();
}

} // namespace

// Reserves the coalescing lists and the three containers for pending calls. The ordered list is
// not among them and grows on demand.
ProtocolReductionBuffer::ProtocolReductionBuffer() {
    reserve(mBools);
    reserve(mInt32s);
    reserve(mInt64s);
    reserve(mFloats);
    reserve(mDoubles);
    reserve(mStrings);
    mInvocationKeys.reserve(RESERVED_ENTRIES);
    mInvocations.reserve(RESERVED_ENTRIES);
    mInvocationPositions.reserve(RESERVED_ENTRIES);
}

// Defined here, where InvokeOperationRequest is a complete type. The header only forward-declares
// it, and destroying the smart pointers to pending calls needs the full class.
ProtocolReductionBuffer::~ProtocolReductionBuffer() = default;

// Like the five scalar overloads after it, this one only picks the request class, the list and the
// typed getter; the rules are in coalesce. A further coalescing type needs its own list, a reserve
// call in the constructor and a flush call in empty.
void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::BoolAttributeDefinition const* definition,
                                                   bool value) {
    coalesce<BoolValueChangeRequest>(mOrderedRequests, mBools, object, definition, value,
                                     &pindra::core::BoolAttributeDefinition::getBoolValue);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::Int32AttributeDefinition const* definition,
                                                   int32_t value) {
    coalesce<Int32ValueChangeRequest>(mOrderedRequests, mInt32s, object, definition, value,
                                      &pindra::core::Int32AttributeDefinition::getInt32Value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::Int64AttributeDefinition const* definition,
                                                   int64_t value) {
    coalesce<Int64ValueChangeRequest>(mOrderedRequests, mInt64s, object, definition, value,
                                      &pindra::core::Int64AttributeDefinition::getInt64Value);
}

// The comparison with the current value is the plain floating-point one. A NaN is unequal to
// itself, so setting NaN on an attribute that holds NaN is recorded as a change; the double
// overload behaves the same way.
void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::FloatAttributeDefinition const* definition,
                                                   float value) {
    coalesce<FloatValueChangeRequest>(mOrderedRequests, mFloats, object, definition, value,
                                      &pindra::core::FloatAttributeDefinition::getFloatValue);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::DoubleAttributeDefinition const* definition,
                                                   double value) {
    coalesce<DoubleValueChangeRequest>(mOrderedRequests, mDoubles, object, definition, value,
                                       &pindra::core::DoubleAttributeDefinition::getDoubleValue);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::StringAttributeDefinition const* definition,
                                                   String const& value) {
    coalesce<StringValueChangeRequest>(mOrderedRequests, mStrings, object, definition, value,
                                       &pindra::core::StringAttributeDefinition::getStringValue);
}

// Goes straight to the ordered list and does not ask whether changes may be reduced, so two
// changes between flushes give two requests. The array overloads further down work the same way.
void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::UUIDAttributeDefinition const* definition,
                                                   base::core::UUID const& value) {
    append<UUIDValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::EnumAttributeDefinition const* definition,
                                                   pindra::core::EnumValue* value) {
    // The request carries a constant's id; an attribute set to no constant has none to send.
    QUENDA_ASSERT(value != nullptr,
                  base::core::StringBuilder("No enumeration value to send for attribute ") + definition->getName());
    // Keeps a null from being dereferenced should execution go on after the assertion; in that
    // case no request is recorded.
    if (value != nullptr)
        append<EnumValueChangeRequest>(mOrderedRequests, object, definition, value->getId());
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::BoolArrayAttributeDefinition const* definition,
                                                   std::vector<bool> const& value) {
    append<BoolArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::ByteArrayAttributeDefinition const* definition,
                                                   std::vector<unsigned char> const& value) {
    append<ByteArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::Int16ArrayAttributeDefinition const* definition,
                                                   std::vector<int16_t> const& value) {
    append<Int16ArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::Int32ArrayAttributeDefinition const* definition,
                                                   std::vector<int32_t> const& value) {
    append<Int32ArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::Int64ArrayAttributeDefinition const* definition,
                                                   std::vector<int64_t> const& value) {
    append<Int64ArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::FloatArrayAttributeDefinition const* definition,
                                                   std::vector<float> const& value) {
    append<FloatArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::DoubleArrayAttributeDefinition const* definition,
                                                   std::vector<double> const& value) {
    append<DoubleArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

void ProtocolReductionBuffer::updateAttributeValue(ModelObject* object,
                                                   pindra::core::StringArrayAttributeDefinition const* definition,
                                                   std::vector<String> const& value) {
    append<StringArrayValueChangeRequest>(mOrderedRequests, object, definition, value);
}

// Takes one of three paths: a reducible operation starts or updates a pending call, an operation
// that stops another one's reduction first releases that one's call, and any other is simply
// appended. A reducible operation returns before the stop check, so it does not release another
// operation's pending call.
void ProtocolReductionBuffer::addAsyncMethodInvocation(ModelObject* object,
                                                       pindra::core::OperationDefinition* operation,
                                                       SmartPtr<base::core::Object>* arguments, int count,
                                                       ClientOrServer* owner) {
    if (operation->canBeReduced()) {
        int64_t const key = keyOf(object, operation->getId());
        auto const found = mInvocationPositions.find(key);
        if (found == mInvocationPositions.end()) {
            mInvocations.push_back(InvokeOperationRequest::create(object, operation, arguments, count, owner));
            // The index comes from the key vector, which has not grown yet, whereas the call
            // vector already has. Taking the size of the call vector here would be one too high.
            mInvocationPositions.emplace(key, mInvocationKeys.size());
            mInvocationKeys.push_back(key);
            return;
        }
        InvokeOperationRequest* pending = mInvocations[found->second].get();
        // The pending request object is reused and only its arguments are replaced. The old ones
        // must go first, or the new ones would be appended behind them. With a count of zero the
        // call is left without arguments.
        pending->clearArguments();
        // Passing the current argument count as the index adds each value at the end, so the
        // arguments keep the caller's order.
        for (int index = 0; index < count; ++index)
            pending->addArgument(ProtocolValue::create(arguments[index].get(), owner).get(),
                                 pending->getArgumentCount());
        return;
    }
    if (pindra::core::OperationDefinition* stop = operation->getStopReducingOperationDefinition()) {
        auto const found = mInvocationPositions.find(keyOf(object, stop->getId()));
        if (found != mInvocationPositions.end()) {
            // Copied out before the erase, because erasing the map entry invalidates the iterator
            // it is read from.
            size_t const position = found->second;
            mInvocationPositions.erase(found);
            // The call moves to the ordered list and leaves an empty smart pointer in its slot,
            // which the next statement removes. A flush passes each slot to the composite, so the
            // emptied slot must not stay.
            mOrderedRequests.emplace_back(std::move(mInvocations[position]));
            mInvocations.erase(mInvocations.begin() + static_cast<std::ptrdiff_t>(position));
            // Both vectors lose the same index and so stay parallel. With keys k0, k1 and k2 at 0,
            // 1 and 2, releasing k0 leaves k1 at 0 and k2 at 1, and the loop below writes these
            // indexes back into the map.
            mInvocationKeys.erase(mInvocationKeys.begin() + static_cast<std::ptrdiff_t>(position));
            // Everything after the removed call moved one place forward.
            for (size_t later = position; later < mInvocationKeys.size(); ++later)
                mInvocationPositions[mInvocationKeys[later]] = later;
        }
    }
    // The stopping call is appended after the call it released, so the two go out in the order in
    // which they were made. Had the pending call stayed in its list, empty would have placed it
    // behind the stopping one.
    mOrderedRequests.emplace_back(InvokeOperationRequest::create(object, operation, arguments, count, owner));
}

void ProtocolReductionBuffer::addRequest(ModelObject* request) {
    mOrderedRequests.emplace_back(request);
}

// Collects everything in a composite first and only then decides what to return, so the cases of
// none, one and several requests share one path. The flush calls fix the order between value
// types; a change to that order changes what the receiver sees first.
SmartPtr<ModelObject> ProtocolReductionBuffer::empty(ModelObject* extra) {
    SmartPtr<CompositeRequest> composite = CompositeRequest::create();
    for (SmartPtr<ModelObject> const& request : mOrderedRequests)
        composite->addRequest(request.get());
    mOrderedRequests.clear();
    flush<BoolValueChangeRequest>(composite.get(), mBools);
    flush<Int32ValueChangeRequest>(composite.get(), mInt32s);
    flush<Int64ValueChangeRequest>(composite.get(), mInt64s);
    flush<FloatValueChangeRequest>(composite.get(), mFloats);
    flush<DoubleValueChangeRequest>(composite.get(), mDoubles);
    flush<StringValueChangeRequest>(composite.get(), mStrings);
    for (SmartPtr<InvokeOperationRequest> const& invocation : mInvocations)
        composite->addRequest(invocation.get());
    // Cleared as a group for the same reason as in flush: the map holds indexes into the other
    // two.
    mInvocationKeys.clear();
    mInvocations.clear();
    mInvocationPositions.clear();
    if (extra != nullptr)
        composite->addRequest(extra);

    uint64_t const count = composite->getRequestCount();
    if (count == 0)
        return nullptr;
    // A lone request goes out without its wrapper. The return value is constructed before the
    // local composite is destroyed, so the request gets its new owner while the composite still
    // exists.
    if (count == 1)
        return composite->getRequestAt(0);
    return composite;
}

} // namespace pindra::protocol
