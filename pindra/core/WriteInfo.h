#pragma once

#include "base/core/Object.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

class ModelObject;

// The numbering of one write: objects get the write indices 1, 2, 3 ... as their headers are written,
// so that a later occurrence can be written as a reference. The index lives in the object itself
// (ModelObject's write index), 32 bits wide like the references on the wire. One write, one thread.
class WriteInfo : public base::core::Object {
public:
    explicit WriteInfo(ModelObject const* root);

    // Gives the object the next index and records it.
    void startedWritingObject(ModelObject const* object);
    // The object's index in this write; -1 when it was not written (yet).
    int getObjectId(ModelObject const* object) const;
    // Every recorded object back to -1, so that the next write numbers afresh.
    void finishedWritingObjects();
    ModelObject* getRootObject() const { return const_cast<ModelObject*>(mRoot); }

private:
    ModelObject const* const mRoot;
    int32_t mNextIndex = 1;
    std::vector<ModelObject const*> mObjectsWritten;
};

} // namespace pindra::core
