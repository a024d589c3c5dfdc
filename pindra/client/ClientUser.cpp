/*
 * Serves lock requests only from locks the user already holds: requestLock raises an existing
 * count, while releaseLock removes the lock outright, even at count 2.
 */
#include "pindra/client/ClientUser.h"

namespace pindra::client {

pindra::core::Lock* ClientUser::requestLock(pindra::core::ModelElement const* element) {
    pindra::core::Lock* lock = getLock(element);
    if (lock != nullptr)
        lock->increaseLockCount();
    return lock;
}

void ClientUser::releaseLock(pindra::core::Lock* lock) {
    removeLock(lock);
}

} // namespace pindra::client
