#include "pindra/core/ReadInfo.h"

#include "pindra/core/BadObjectReferenceException.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/RelationshipDefinition.h"

#include <algorithm>

namespace pindra::core {

namespace {

constexpr size_t RESERVED_OBJECT_COUNT = 4096;

void releaseRelationships(ModelObject* object) {
    for (RelationshipDefinition* relationship : object->getDefinition()->getRelationshipDefinitions())
        relationship->releaseValues(object);
}

} // namespace

ReadInfo::ReadInfo() {
    mObjects.reserve(RESERVED_OBJECT_COUNT);
}

void ReadInfo::startedReadingObject(ModelObject* object, ClassDefinition* classDefinition) {
    ++mLevel;
    mObjects.emplace_back(object);
    mObjectsBeingRead.push_back(object);
    std::vector<PropertyDefinition*>& unread = getPropertiesNotReadAtThisStackLevelList();
    std::vector<PropertyDefinition*> const& all = classDefinition->getPropertyDefinitions();
    unread.assign(all.begin(), all.end());
    mUnreadHint = 0;
}

void ReadInfo::startedSkippingObject() {
    mObjects.emplace_back(nullptr);
}

ModelObject* ReadInfo::getObjectWithId(int index) const {
    if (index < 1 || static_cast<size_t>(index) > mObjects.size())
        return nullptr;
    return mObjects[static_cast<size_t>(index) - 1].get();
}

std::vector<PropertyDefinition*>& ReadInfo::growUnreadProperties(size_t level) {
    mUnreadProperties.resize(level + 1);
    return mUnreadProperties[level];
}

void ReadInfo::propertyOfObjectWasRead(PropertyDefinition* definition) {
    std::vector<PropertyDefinition*>& unread = getPropertiesNotReadAtThisStackLevelList();
    // A definition appears once in a class's list, so the entry at the hint is the first one when it
    // matches; otherwise the whole list is searched.
    size_t index = mUnreadHint;
    if (index >= unread.size() || unread[index] != definition) {
        auto found = std::find(unread.begin(), unread.end(), definition);
        if (found == unread.end())
            return;
        index = static_cast<size_t>(found - unread.begin());
    }
    unread[index] = nullptr;
    mUnreadHint = index + 1;
}

void ReadInfo::finishedReadingObject(ModelObject* object, ReadOptions* options) {
    std::vector<PropertyDefinition*>& unread = getPropertiesNotReadAtThisStackLevelList();
    for (PropertyDefinition* definition : unread) {
        if (!definition)
            continue;
        if (definition->isRequired() && options->shouldReadProperty(definition))
            throw MissingPropertyException(definition);
        definition->initWithDefaultInitialValue(object);
    }
    unread.clear();
    if (!mObjectsBeingRead.empty())
        mObjectsBeingRead.pop_back();
    --mLevel;
}

bool ReadInfo::isBeingRead(ModelObject const* object) const {
    return std::find(mObjectsBeingRead.begin(), mObjectsBeingRead.end(), object) != mObjectsBeingRead.end();
}

void ReadInfo::forgetObjectsFrom(int32_t count) {
    size_t first = count < 0 ? 0 : static_cast<size_t>(count);
    // Every one of them is still held here while the relationships go, so none is freed half way;
    // no object outside the range can hold one of them, since references only name objects begun
    // earlier.
    for (size_t i = first; i < mObjects.size(); ++i)
        if (mObjects[i])
            releaseRelationships(mObjects[i].get());
    for (size_t i = first; i < mObjects.size(); ++i)
        mObjects[i] = nullptr;
}

void ReadInfo::releaseObjects() {
    forgetObjectsFrom(0);
    mObjects.clear();
    mObjectsBeingRead.clear();
    mWeakReferences.clear();
}

void ReadInfo::objectWasReferencedWeakly(RelationshipDefinition const* definition, int32_t index) {
    mWeakReferences.push_back(WeakReference{definition, index});
}

void ReadInfo::checkWeakReferences(ModelObject const* root) const {
    for (WeakReference const& reference : mWeakReferences) {
        ModelObject const* object = getObjectWithId(reference.index);
        // The read's own reference is the only one left: the object goes with the read.
        if (object && object != root && object->getRefCount() == 1)
            throw BadObjectReferenceException(reference.definition, reference.index);
    }
}

} // namespace pindra::core
