/*
 * Tracks one read of an object tree: it numbers objects as they begin, notes which properties the
 * input has supplied, and defaults or rejects the rest when an object ends. Each started object
 * opens a level that finishedReadingObject must close, innermost first; a skipped object takes a
 * number but opens no level. A level keeps its unread properties as bits or, beyond 64 properties
 * or on request, as a list. The references in mObjects keep objects alive until they are forgotten
 * or the read ends, so weak references must be checked before then.
 */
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

// Room a single request needs, in a block the allocator hands out from its small-block cache; a
// document's tree grows the list geometrically (the references move, they are not counted again).
constexpr size_t RESERVED_OBJECT_COUNT = 64;
constexpr size_t RESERVED_LEVEL_COUNT = 4;

void releaseRelationships(ModelObject* object) {
    for (RelationshipDefinition* relationship : object->getDefinition()->getRelationshipDefinitions())
        relationship->releaseValues(object);
}

} // namespace

ReadInfo::ReadInfo() {
    mObjects.reserve(RESERVED_OBJECT_COUNT);
    mLevels.reserve(RESERVED_LEVEL_COUNT);
}

void ReadInfo::startedReadingObject(ModelObject* object, ClassDefinition* classDefinition) {
    mObjects.emplace_back(object);
    beginLevel(object, classDefinition);
}

void ReadInfo::startedReadingNewObject(ModelObject* object, ClassDefinition* classDefinition) {
    mObjects.push_back(base::core::SmartPtr<ModelObject>::adoptUnshared(object));
    beginLevel(object, classDefinition);
}

// The object must already be in mObjects, because mObjectsBeingRead holds only a plain pointer.
// The level is fetched after the increment, and that call may grow mLevels and move its entries.
void ReadInfo::beginLevel(ModelObject* object, ClassDefinition* classDefinition) {
    ++mLevel;
    mObjectsBeingRead.push_back(object);
    Level& level = currentLevel();
    mCurrentLevel = &level;
    std::vector<PropertyDefinition*> const& all = classDefinition->getPropertyDefinitions();
    // The level points into the class's own list instead of copying it, so that list must not
    // change while the object is being read.
    level.properties = all.data();
    level.count = all.size();
    level.listed = level.count > 64;
    if (level.listed) {
        level.list.assign(all.begin(), all.end());
    } else {
        // Shifting a 64-bit value by 64 is undefined, hence the separate case. Three properties
        // give (1 << 3) - 1 = 7, that is, bits 0 to 2 set.
        level.unread = level.count == 64 ? ~uint64_t{0} : (uint64_t{1} << level.count) - 1;
        level.list.clear();
    }
    mUnreadHint = 0;
}

void ReadInfo::startedSkippingObject() {
    // The null entry keeps later numbers in step with the input: if the second object is skipped,
    // the third is still found under 3.
    mObjects.emplace_back(nullptr);
}

ModelObject* ReadInfo::getObjectWithId(int index) const {
    if (index < 1 || static_cast<size_t>(index) > mObjects.size())
        return nullptr;
    return mObjects[static_cast<size_t>(index) - 1].get();
}

void ReadInfo::findCurrentLevel() noexcept {
    mCurrentLevel = mLevel >= 0 && static_cast<size_t>(mLevel) < mLevels.size() ? &mLevels[static_cast<size_t>(mLevel)]
                                                                                 : nullptr;
}

ReadInfo::Level& ReadInfo::growLevels(size_t level) {
    mLevels.resize(level + 1);
    // The resize may have moved the entries, which would leave mCurrentLevel dangling.
    findCurrentLevel();
    return mLevels[level];
}

std::vector<PropertyDefinition*>& ReadInfo::getPropertiesNotReadAtThisStackLevelList() {
    Level& level = currentLevel();
    if (!level.listed) {
        level.list.clear();
        // Properties already read become null instead of being left out, so list positions still
        // match the class's property list and propertyAtIndexWasRead keeps working. From here on
        // the bits are ignored.
        for (size_t i = 0; i < level.count; ++i)
            level.list.push_back((level.unread >> i) & 1 ? level.properties[i] : nullptr);
        level.listed = true;
    }
    return level.list;
}

void ReadInfo::propertyOfObjectWasRead(PropertyDefinition* definition) {
    Level& level = currentLevel();
    if (!level.listed) {
        // A definition appears once in a class's list, so the entry at the hint is the first one when it
        // matches; otherwise the whole list is searched.
        size_t index = mUnreadHint;
        // The bounds test comes first, as it also keeps the shift below 64 when a nested object
        // has left the hint too high.
        auto const unreadAt = [&level, definition](size_t i) {
            return i < level.count && ((level.unread >> i) & 1) != 0 && level.properties[i] == definition;
        };
        if (!unreadAt(index)) {
            index = 0;
            while (index < level.count && !unreadAt(index))
                ++index;
            if (index == level.count)
                return;
        }
        // With three properties unread is 7; reading the one at index 1 leaves 5 and sets the hint
        // to 2, where the next property in order matches at once. A definition that is unknown or
        // already read has returned above without any change.
        level.unread &= ~(uint64_t{1} << index);
        mUnreadHint = index + 1;
        return;
    }
    std::vector<PropertyDefinition*>& unread = level.list;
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
    Level& level = currentLevel();
    auto const finish = [object, options](PropertyDefinition* definition) {
        if (definition->isRequired() && options->shouldReadProperty(definition))
            throw MissingPropertyException(definition);
        definition->initWithDefaultInitialValue(object);
    };
    if (!level.listed) {
        // Each round handles the lowest set bit and then clears it: 5 visits index 0, becomes 4,
        // visits index 2 and ends at 0. The zero test also matters because __builtin_ctzll is
        // undefined for 0.
        for (uint64_t unread = level.unread; unread != 0; unread &= unread - 1)
            finish(level.properties[static_cast<size_t>(__builtin_ctzll(unread))]);
        level.unread = 0;
    } else {
        for (PropertyDefinition* definition : level.list)
            if (definition)
                finish(definition);
        level.list.clear();
    }
    if (!mObjectsBeingRead.empty())
        mObjectsBeingRead.pop_back();
    --mLevel;
    // The enclosing object's level becomes current again with its unread state intact. The hint is
    // not restored, which costs at most one search.
    findCurrentLevel();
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
    // Entries are set to null, not erased, so getObjectCount stays the same and later objects keep
    // their numbers.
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

// Relies on exact counts: mObjects accounts for one reference, so a temporary smart pointer held
// elsewhere during this call would hide a lost object. Forgotten objects resolve to null and are
// passed over, and the root is exempt.
void ReadInfo::checkWeakReferences(ModelObject const* root) const {
    for (WeakReference const& reference : mWeakReferences) {
        ModelObject const* object = getObjectWithId(reference.index);
        // The read's own reference is the only one left: the object goes with the read.
        if (object && object != root && object->getRefCount() == 1)
            throw BadObjectReferenceException(reference.definition, reference.index);
    }
}

// External objects are not recorded in mObjects and cannot be asked here, so a single one is
// enough to answer true.
bool ReadInfo::mayNotifyDescendantsWhenAdded() const {
    if (mExternalObjectsReferenced)
        return true;
    for (base::core::SmartPtr<ModelObject> const& object : mObjects)
        if (object && object->shouldNotifyDescendantsWhenAddedOrRemoved())
            return true;
    return false;
}

} // namespace pindra::core
