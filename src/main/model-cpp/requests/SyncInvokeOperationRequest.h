#pragma once

#include "model-gen/pindra_protocol/SyncInvokeOperationRequestBase.h"

namespace pindra::protocol {

// The synchronous form: the engine sends it and waits for the answer. Received from the application it
// is run exactly as the plain form, and nothing is sent back.
class SyncInvokeOperationRequest : public SyncInvokeOperationRequestBase {
public:
    SyncInvokeOperationRequest() = default;
    ~SyncInvokeOperationRequest() override = default;

    // The same assignment as the plain form's.
    void initSyncInvokeOperationRequest(pindra::core::ModelObject* object, pindra::core::OperationDefinition* operation,
                                        base::core::SmartPtr<base::core::Object>* arguments, int count,
                                        ClientOrServer* clientOrServer);
    static base::core::SmartPtr<SyncInvokeOperationRequest> create(pindra::core::ModelObject* object,
                                                                   pindra::core::OperationDefinition* operation,
                                                                   base::core::SmartPtr<base::core::Object>* arguments,
                                                                   int count, ClientOrServer* clientOrServer);

    bool isSynchronous() const override { return true; }
};

} // namespace pindra::protocol
