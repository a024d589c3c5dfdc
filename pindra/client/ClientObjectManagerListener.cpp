/*
 * Passes three object-manager notifications straight on to the client: a composite's start and end
 * open and close the client's own composite change, and the manager's termination requests a stop.
 */
#include "pindra/client/ClientObjectManagerListener.h"

#include "pindra/client/Client.h"

namespace pindra::client {

void ClientObjectManagerListener::aboutToBeginCompositeChange(pindra::core::ObjectManager*) {
    mClient->beginCompositeChange();
}

void ClientObjectManagerListener::finishedCompositeChange(pindra::core::ObjectManager*) {
    mClient->endCompositeChange();
}

void ClientObjectManagerListener::aboutToTerminate(pindra::core::ObjectManager*) {
    mClient->requestStop();
}

} // namespace pindra::client
