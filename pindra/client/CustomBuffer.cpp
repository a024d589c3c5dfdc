#include "pindra/client/CustomBuffer.h"

#include "pindra/client/Client.h"

namespace pindra::client {

CustomBuffer::~CustomBuffer() {
    removeFromClient();
}

void CustomBuffer::removeFromClient() {
    if (mClient == nullptr)
        return;
    Client* client = mClient;
    // Cleared before the call, so that a later or nested removal, such as the destructor's,
    // returns early.
    mClient = nullptr;
    client->removeCustomBuffer(this);
}

} // namespace pindra::client
