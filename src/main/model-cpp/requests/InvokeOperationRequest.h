#pragma once

#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"

#include <cstddef>

namespace pindra::core {
class OperationDefinition;
} // namespace pindra::core

namespace pindra::protocol {

class ClientOrServer;

// A call of one operation ("operation_id") of the addressed object with its arguments as protocol
// values. The engine makes these for the operations that the application carries out; the application's
// invocations are run on the replica here, and nothing is sent back.
//
// Invocations are made where the engine's model changes and released by the request thread after they
// have been written, so their memory comes from the lock-free 128-byte pool of the temporary allocator
// (the heap when the pool is absent or full); the synchronous form inherits this.
class InvokeOperationRequest : public InvokeOperationRequestBase {
public:
    InvokeOperationRequest() = default;
    ~InvokeOperationRequest() override = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // The object's id, the operation's member id and each of the `count` arguments (a boxed value, a
    // model object or null) as a protocol value made at `clientOrServer`.
    void initInvokeOperationRequest(pindra::core::ModelObject* object, pindra::core::OperationDefinition* operation,
                                    base::core::SmartPtr<base::core::Object>* arguments, int count,
                                    ClientOrServer* clientOrServer);
    static base::core::SmartPtr<InvokeOperationRequest> create(pindra::core::ModelObject* object,
                                                               pindra::core::OperationDefinition* operation,
                                                               base::core::SmartPtr<base::core::Object>* arguments,
                                                               int count, ClientOrServer* clientOrServer);

    // Runs the operation with the arguments turned back into objects at the client and drops its
    // result. An operation id that names no operation of the object's class, or arguments that do not
    // fit the operation's parameters in number and kind, are reported and the call is dropped.
    void applyToClientObject(pindra::client::Client* client, pindra::core::ModelObject* object) override;
};

} // namespace pindra::protocol
