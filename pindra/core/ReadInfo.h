#pragma once

#include "base/core/Object.h"

#include <cstdint>
#include <vector>

namespace pindra::core {

class ClassDefinition;
class ModelObject;
class PropertyDefinition;
class ReadOptions;
class RelationshipDefinition;

// The bookkeeping of one top-level read: the objects in the order their headers were read (so that
// object references, which count from 1, resolve across the whole tree), and per nesting level the
// properties of the object at that level that the input has not carried yet. One read, one thread.
class ReadInfo : public base::core::Object {
public:
    ReadInfo();

    // One level down: records the object (counted) and all the class's properties as not read yet.
    void startedReadingObject(ModelObject* object, ClassDefinition* classDefinition);
    // The same for an object the reader has just made, that no other thread can reach yet.
    void startedReadingNewObject(ModelObject* object, ClassDefinition* classDefinition);
    // A skipped object keeps its number but names nothing.
    void startedSkippingObject();
    // The index-th object begun, counting from 1; null below 1, beyond the objects begun, or for a
    // skipped object.
    ModelObject* getObjectWithId(int index) const;
    // The current level's unread properties as a list (null where read), which the level then keeps.
    std::vector<PropertyDefinition*>& getPropertiesNotReadAtThisStackLevelList();
    // Clears the definition's first entry in the current level's list.
    void propertyOfObjectWasRead(PropertyDefinition* definition);
    // The same for the definition at `index` of the class's property list, which the object being read
    // began with.
    void propertyAtIndexWasRead(size_t index) {
        Level& level = mCurrentLevel != nullptr ? *mCurrentLevel : currentLevel();
        if (!level.listed) [[likely]] {
            if (index < level.count)
                level.unread &= ~(uint64_t{1} << index);
        } else if (index < level.list.size()) {
            level.list[index] = nullptr;
        }
        mUnreadHint = index + 1;
    }
    // Defaults every property still unread, or throws MissingPropertyException for a required one that
    // the options would have read; then one level up.
    void finishedReadingObject(ModelObject* object, ReadOptions* options);

    // The number of objects begun so far, skipped ones included.
    int32_t getObjectCount() const { return static_cast<int32_t>(mObjects.size()); }
    // Whether the object is one whose reading has begun and not finished: the object at the current
    // level or one of its ancestors in the input.
    bool isBeingRead(ModelObject const* object) const;
    // Turns the objects from the given count on into skipped ones: what was read only to be dropped can
    // be named by no later reference. Their relationships are emptied first (see releaseObjects).
    void forgetObjectsFrom(int32_t count);
    // After a failed read: empties the relationships of every object the read made and still names, then
    // drops them. A shared reference back to an object whose reading had not finished (an enclosing
    // object, or the object itself) makes a reference cycle, which would keep the partly read graph
    // alive once the read is given up. Objects from outside (external references) only lose the
    // references the read took, and a parent relationship that the read gave them.
    void releaseObjects();
    // A weak relationship took the index-th object of this read. A weak relationship holds no
    // reference, so once the read is over something else must hold that object.
    void objectWasReferencedWeakly(RelationshipDefinition const* definition, int32_t index);
    // Throws BadObjectReferenceException for a weakly referenced object that nothing but this read holds
    // (input that puts an object only under weak relationships): the reference would outlive it.
    void checkWeakReferences(ModelObject const* root) const;
    // A relationship took an object from outside the read (an external reference).
    void externalObjectWasReferenced() noexcept { mExternalObjectsReferenced = true; }
    // Whether the added-to-ancestor walk after the read can reach an object that notifies its
    // descendants: the tree holds only objects of this read, unless an external object came in.
    bool mayNotifyDescendantsWhenAdded() const;

private:
    // One nesting level. A class of at most 64 properties keeps its unread ones as bits over its own
    // list; a longer one, or a level whose list was asked for, as a copy of the list.
    struct Level {
        PropertyDefinition* const* properties = nullptr;
        size_t count = 0;
        uint64_t unread = 0;
        bool listed = false;
        std::vector<PropertyDefinition*> list;
    };

    Level& currentLevel() {
        size_t const level = mLevel < 0 ? 0 : static_cast<size_t>(mLevel);
        if (level < mLevels.size()) [[likely]]
            return mLevels[level];
        return growLevels(level);
    }
    Level& growLevels(size_t level);
    void beginLevel(ModelObject* object, ClassDefinition* classDefinition);
    void findCurrentLevel() noexcept;

    struct WeakReference {
        RelationshipDefinition const* definition;
        int32_t index;
    };

    std::vector<WeakReference> mWeakReferences;
    std::vector<base::core::SmartPtr<ModelObject>> mObjects;
    // Per level, reused from one object to the next.
    std::vector<Level> mLevels;
    // The entry of mLevels for the object being read (null outside objects), set again whenever the level
    // changes, as mLevels may move when it grows.
    Level* mCurrentLevel = nullptr;
    // Where the entry after the last one cleared lies: readers that take the properties in their order
    // find each at once there. Only a hint (checked before use), so a nested object may move it.
    size_t mUnreadHint = 0;
    std::vector<ModelObject*> mObjectsBeingRead;
    int32_t mLevel = -1;
    bool mExternalObjectsReferenced = false;
};

} // namespace pindra::core
