/*
 * Keeps the pairs of source and copy for one clone and holds back references whose target has no
 * copy yet. Pairs are entered as copies are made; once the tree is complete, the held references
 * are looked up and placed.
 */
#include "pindra/core/CloneInformation.h"

namespace pindra::core {

void CloneInformation::addClonedObjectInfo(ModelObject* copy, ModelObject const* source) {
    mSourceOfCopy[copy] = source;
    mCopyOfSource[source] = copy;
}

ModelObject* CloneInformation::getClonedObject(ModelObject const* source) const {
    auto found = mCopyOfSource.find(source);
    return found == mCopyOfSource.end() ? nullptr : found->second;
}

ModelObject const* CloneInformation::getObjectThatWasCloned(ModelObject* copy) const {
    auto found = mSourceOfCopy.find(copy);
    return found == mSourceOfCopy.end() ? nullptr : found->second;
}

void CloneInformation::addPendingReference(ModelObject const* source, std::function<void(ModelObject*)> place) {
    mPendingReferences.push_back(PendingReference{source, std::move(place)});
}

void CloneInformation::resolvePendingReferences() {
    std::vector<PendingReference> pending;
    // Swapped out first, so that a place call which adds another pending reference cannot disturb
    // the loop.
    pending.swap(mPendingReferences);
    for (PendingReference& reference : pending)
        if (ModelObject* copy = getClonedObject(reference.source))
            reference.place(copy);
}

} // namespace pindra::core
