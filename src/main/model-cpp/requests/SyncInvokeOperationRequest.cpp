/*
 * Assembles a synchronous call of a model operation: create gives createModelObject the init
 * method and five values, and the init method runs the inherited assignment and then this class's
 * own step.
 */
#include "src/main/model-cpp/requests/SyncInvokeOperationRequest.h"

#include "pindra/protocol/ModelObjectFactory.h"

namespace pindra::protocol {

void SyncInvokeOperationRequest::initSyncInvokeOperationRequest(pindra::core::ModelObject* object,
                                                                pindra::core::OperationDefinition* operation,
                                                                base::core::SmartPtr<base::core::Object>* arguments,
                                                                int count, ClientOrServer* clientOrServer) {
    // The array comes as a bare pointer without a length, so count must match the number of
    // elements behind it.
    initInvokeOperationRequest(object, operation, arguments, count, clientOrServer);
    // Takes no arguments because the five values were assigned above; inherited members are set
    // first.
    initSyncInvokeOperationRequestProperties();
}

base::core::SmartPtr<SyncInvokeOperationRequest>
SyncInvokeOperationRequest::create(pindra::core::ModelObject* object, pindra::core::OperationDefinition* operation,
                                   base::core::SmartPtr<base::core::Object>* arguments, int count,
                                   ClientOrServer* clientOrServer) {
    return createModelObject<SyncInvokeOperationRequest>(&SyncInvokeOperationRequest::initSyncInvokeOperationRequest,
                                                         object, operation, arguments, count, clientOrServer);
}

} // namespace pindra::protocol
