/*
 * Numbers objects by storing an index in each one and listing it, so that the list can later undo
 * the marks.
 */
#include "pindra/core/WriteInfo.h"

#include "pindra/core/ModelObject.h"

namespace pindra::core {

namespace {

constexpr size_t RESERVED_OBJECT_COUNT = 4096;

} // namespace

WriteInfo::WriteInfo(ModelObject const* root) : mRoot(root) {
    mObjectsWritten.reserve(RESERVED_OBJECT_COUNT);
}

void WriteInfo::startedWritingObject(ModelObject const* object) {
    object->setWriteInfoId(mNextIndex);
    ++mNextIndex;
    mObjectsWritten.push_back(object);
}

int WriteInfo::getObjectId(ModelObject const* object) const {
    return object->getWriteInfoId();
}

// The list holds plain pointers, so recorded objects must still be alive here. mNextIndex is not
// reset: numbering from 1 again takes a new WriteInfo.
void WriteInfo::finishedWritingObjects() {
    for (ModelObject const* object : mObjectsWritten)
        object->setWriteInfoId(-1);
    mObjectsWritten.clear();
}

} // namespace pindra::core
