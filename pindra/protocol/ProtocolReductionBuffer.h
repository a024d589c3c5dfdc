// The changes that the replica's objects make between two flushes of their client, turned into as few
// requests as possible.
//
// Scalar attributes of the six coalescing types keep one pending value per (object, member), unboxed;
// an operation that allows it keeps one pending call per (object, operation); everything else is kept
// in recording order. `empty` builds the outgoing request: the ordered requests first, then the pending
// bool, int32, int64, float, double and string values, then the pending calls, then the caller's extra
// request; one request goes out alone, several in one composite request.
//
// Object-manager thread of the client's replica only (setters and send operations record, the client's
// emptyBufferIntoQueue empties under its own mutex); it has no lock of its own. Created empty at login,
// dropped with its client.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/UUID.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pindra::core {
class BoolArrayAttributeDefinition;
class BoolAttributeDefinition;
class ByteArrayAttributeDefinition;
class DoubleArrayAttributeDefinition;
class DoubleAttributeDefinition;
class EnumAttributeDefinition;
class EnumValue;
class FloatArrayAttributeDefinition;
class FloatAttributeDefinition;
class Int16ArrayAttributeDefinition;
class Int32ArrayAttributeDefinition;
class Int32AttributeDefinition;
class Int64ArrayAttributeDefinition;
class Int64AttributeDefinition;
class ModelObject;
class OperationDefinition;
class StringArrayAttributeDefinition;
class StringAttributeDefinition;
class UUIDAttributeDefinition;
} // namespace pindra::core

namespace pindra::protocol {

class ClientOrServer;
class InvokeOperationRequest;

class ProtocolReductionBuffer : public base::core::Object {
public:
    using ModelObject = pindra::core::ModelObject;
    using String = base::core::String;

    ProtocolReductionBuffer();
    ~ProtocolReductionBuffer() override;

    // Called by the setters before they store the new value, so the object still holds the old one: a
    // change to the value the attribute has, with nothing pending for it, records nothing. An attribute
    // whose definition does not allow reducing gets one request per change, in the ordered requests.
    void updateAttributeValue(ModelObject* object, pindra::core::BoolAttributeDefinition const* definition, bool value);
    void updateAttributeValue(ModelObject* object, pindra::core::Int32AttributeDefinition const* definition,
                              int32_t value);
    void updateAttributeValue(ModelObject* object, pindra::core::Int64AttributeDefinition const* definition,
                              int64_t value);
    void updateAttributeValue(ModelObject* object, pindra::core::FloatAttributeDefinition const* definition,
                              float value);
    void updateAttributeValue(ModelObject* object, pindra::core::DoubleAttributeDefinition const* definition,
                              double value);
    void updateAttributeValue(ModelObject* object, pindra::core::StringAttributeDefinition const* definition,
                              String const& value);

    // These always append a request, without comparing with the current value.
    void updateAttributeValue(ModelObject* object, pindra::core::UUIDAttributeDefinition const* definition,
                              base::core::UUID const& value);
    // The constant's id is sent.
    void updateAttributeValue(ModelObject* object, pindra::core::EnumAttributeDefinition const* definition,
                              pindra::core::EnumValue* value);
    void updateAttributeValue(ModelObject* object, pindra::core::BoolArrayAttributeDefinition const* definition,
                              std::vector<bool> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::ByteArrayAttributeDefinition const* definition,
                              std::vector<unsigned char> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::Int16ArrayAttributeDefinition const* definition,
                              std::vector<int16_t> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::Int32ArrayAttributeDefinition const* definition,
                              std::vector<int32_t> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::Int64ArrayAttributeDefinition const* definition,
                              std::vector<int64_t> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::FloatArrayAttributeDefinition const* definition,
                              std::vector<float> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::DoubleArrayAttributeDefinition const* definition,
                              std::vector<double> const& value);
    void updateAttributeValue(ModelObject* object, pindra::core::StringArrayAttributeDefinition const* definition,
                              std::vector<String> const& value);

    // An asynchronous call; `owner` (the sending end) turns the arguments into protocol values. A
    // reducible operation keeps only its latest arguments, in the position of its first call; a call
    // of an operation that stops the reduction of another first moves that one's pending call on the
    // same object to the ordered requests.
    void addAsyncMethodInvocation(ModelObject* object, pindra::core::OperationDefinition* operation,
                                  base::core::SmartPtr<base::core::Object>* arguments, int count,
                                  ClientOrServer* owner);
    // Appends a ready request to the ordered requests, taking a reference.
    void addRequest(ModelObject* request);

    // Everything recorded, followed by `extra` when it is not null, as one request, one composite
    // request, or null when there is nothing; the buffer is empty afterwards.
    base::core::SmartPtr<ModelObject> empty(ModelObject* extra);

private:
    // `positions` maps each key to its index in `keys`, so that a recording finds its entry without
    // walking the list; the lists alone give the order.
    template <class T>
    struct Coalesced {
        std::vector<int64_t> keys;
        std::vector<T> values;
        std::unordered_map<int64_t, size_t> positions;
    };

    std::vector<base::core::SmartPtr<ModelObject>> mOrderedRequests;
    Coalesced<bool> mBools;
    Coalesced<int32_t> mInt32s;
    Coalesced<int64_t> mInt64s;
    Coalesced<float> mFloats;
    Coalesced<double> mDoubles;
    Coalesced<String> mStrings;
    std::vector<int64_t> mInvocationKeys;
    std::vector<base::core::SmartPtr<InvokeOperationRequest>> mInvocations;
    std::unordered_map<int64_t, size_t> mInvocationPositions;
};

} // namespace pindra::protocol
