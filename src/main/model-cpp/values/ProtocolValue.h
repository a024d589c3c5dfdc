#pragma once

#include "model-gen/pindra_protocol/ProtocolValueBase.h"

namespace pindra::protocol {

class ClientOrServer;

// One value carried by a message: an operation argument, or the answer to a synchronous request. A value
// is filled once (by create or by the reader) and only read afterwards, so it needs no lock. Both
// conversions are made for one end of one connection, which knows the objects, the model and the options.
class ProtocolValue : public ProtocolValueBase {
public:
    ProtocolValue() = default;
    ~ProtocolValue() override = default;

    // Assigns the members, inherited ones first.
    void initProtocolValue();

    // The value that carries `value` from `end`: null gives a null value, the boxed types of the base
    // library (by exact run-time type) their own kind, a vector of model objects a list, a model object a
    // pointer value (or its bytes when the end says it is not in its hierarchy), an enumeration constant
    // its enumeration's name and its id. Any other type stops the process. The caller keeps its reference.
    static base::core::SmartPtr<ProtocolValue> create(base::core::Object* value, ClientOrServer* end);

    // What the received value means at `end`: a new box, a shared constant, an existing object of the
    // end, a new object read from bytes, or no object.
    virtual base::core::SmartPtr<base::core::Object> getValueAsObject(ClientOrServer* end) const = 0;
};

} // namespace pindra::protocol
