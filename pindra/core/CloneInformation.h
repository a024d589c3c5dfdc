#pragma once

#include "base/core/Object.h"

#include <functional>
#include <map>
#include <vector>

namespace pindra::core {

class ModelObject;

// The pairs of copy and source of one clone operation, in both directions. Plain pointers: the copies
// belong to the clone being built, the sources to the tree being cloned. Lives for one cloneObject run.
class CloneInformation : public base::core::Object {
public:
    // A later pair for the same key replaces the earlier one.
    void addClonedObjectInfo(ModelObject* copy, ModelObject const* source);
    // Null when the source was not copied (yet).
    ModelObject* getClonedObject(ModelObject const* source) const;
    // Null when the object is no copy of this run.
    ModelObject const* getObjectThatWasCloned(ModelObject* copy) const;

    // A shared or weak reference from a copy to an object of the cloned tree that has no copy yet:
    // `place` receives that object's copy once the whole tree has been copied (nothing when it gets
    // none). Copying such an object early would give the reference a copy that the tree does not hold.
    void addPendingReference(ModelObject const* source, std::function<void(ModelObject*)> place);
    // Run by the outermost cloneObject before any afterClone.
    void resolvePendingReferences();

private:
    struct PendingReference {
        ModelObject const* source;
        std::function<void(ModelObject*)> place;
    };

    std::vector<PendingReference> mPendingReferences;
    std::map<ModelObject*, ModelObject const*> mSourceOfCopy;
    std::map<ModelObject const*, ModelObject*> mCopyOfSource;
};

} // namespace pindra::core
