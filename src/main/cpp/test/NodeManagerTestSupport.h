// Small engine objects and nodes for the node-manager and engine-object tests: a Thing holds a list of
// child Things and mirrors its edits into the open change set the way hand-written engine objects do;
// its ThingNode owns the child nodes it is given. Both write what happens to them into a Journal, one
// line per event, so that a test compares the order of events with one list.
#pragma once

#include "base/core/TemporaryAllocator.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nodetest {

// Written by one thread at a time (the test thread, which also applies the sets in these tests).
struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

// A list relationship without a class definition: the items are held here and counted.
class ThingList : public pindra::core::OneToManyRelationship {
public:
    explicit ThingList(pindra::core::ModelObject const* owner) { init(owner, nullptr); }
    uint64_t getCount() const override { return items.size(); }
    pindra::core::ModelObject* getItemAt(uint64_t index) const override {
        return index < items.size() ? items[index].get() : nullptr;
    }
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> items;
};

// A one-to-one relationship holding at most one object, likewise.
class ThingSlot : public pindra::core::OneToOneRelationship {
public:
    explicit ThingSlot(pindra::core::ModelObject const* owner) { init(owner, nullptr); }
    pindra::core::ModelObject* getValue() const override { return value.get(); }
    base::core::SmartPtr<pindra::core::ModelObject> value;
};

class Thing;

class ThingNode : public mvr::core::EngineObjectNode {
public:
    explicit ThingNode(Thing const* thing);
    ~ThingNode() override;

    void init() override;
    void afterInit() override { mJournal->add(mName + " afterInit"); }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->add(mName + " node message " + std::to_string(message) +
                      (arguments ? " " + std::to_string(arguments->getInt(0)) : ""));
    }
    void beforeDeletion() override { mJournal->add(mName + " beforeDeletion"); }
    void afterAddedToParent(EngineObjectNode* parent) override {
        mJournal->add(mName + " added to " + static_cast<ThingNode*>(parent)->mName);
    }
    void beforeRemovedFromParent(EngineObjectNode* parent) override {
        mJournal->add(mName + " removed from " + static_cast<ThingNode*>(parent)->mName);
    }
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override {
        if (childType > 1)
            unknownChildType();
        // The index is the position in the relationship, which may hold items without nodes.
        auto& children = mChildren[childType];
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())), child);
        added.push_back(static_cast<ThingNode*>(child)->mName + "@" + std::to_string(index));
        child->setParentProcessable(this);
        child->afterAddedToParent(this);
    }
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override {
        child->beforeRemovedFromParent(this);
        child->setParentProcessable(nullptr);
        auto& children = mChildren[childType];
        if (index < children.size() && children[index] == child)
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void clearChildNodes(unsigned int childType) override {
        auto& children = mChildren[childType];
        while (!children.empty()) {
            EngineObjectNode* child = children.back();
            child->beforeRemovedFromParent(this);
            child->setParentProcessable(nullptr);
            children.pop_back();
        }
    }

    // Child type 0 owns its nodes; child type 1 only refers to them (weak).
    std::vector<EngineObjectNode*> const& children(unsigned int childType = 0) const { return mChildren[childType]; }
    std::string const& name() const { return mName; }
    // Every child given to addChildNode, as "name@index".
    std::vector<std::string> added;

private:
    std::string const mName;
    Journal* const mJournal;
    std::vector<EngineObjectNode*> mChildren[2];
};

class Thing : public mvr::core::EngineObject {
public:
    // Without nodes: a class whose objects never have one.
    Thing(std::string name, Journal* journal, bool withNode = true)
        : name(std::move(name)), journal(journal), withNode(withNode) {}
    ~Thing() override {
        // As the generated storage does: the children no longer name this object as their parent.
        for (auto const& item : list.items) {
            if (item->getParentRelationship() == &list)
                item->setParentRelationship(nullptr);
        }
        journal->add("~" + name);
    }

    mvr::core::EngineObjectNode* doCreateNode() override {
        if (!withNode)
            return nullptr;
        journal->add(name + " doCreateNode");
        return new ThingNode(this);
    }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        journal->add(name + " message " + std::to_string(message) +
                     (arguments ? " " + std::to_string(arguments->getInt(0)) : ""));
    }
    void afterCreateNode(mvr::core::EngineObjectNode* /*node*/) override { journal->add(name + " afterCreateNode"); }
    bool mustHaveNodeWhenInObjectManager() const override {
        return !optionalNodes && EngineObject::mustHaveNodeWhenInObjectManager();
    }

    // The model edits, mirrored the way a hand-written class's relationship hooks do it.
    void insert(Thing* child, size_t index) {
        list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(index), child);
        child->setParentRelationship(&list);
        mvr::core::NodeManager* manager = nodeManager();
        if (!hasNode() || manager == nullptr)
            return;
        if (mvr::core::EngineObjectNode* childNode = child->createEngineObjectNode())
            manager->queueAddChildNode(getNode(), 0, childNode, index);
    }
    void append(Thing* child) { insert(child, list.items.size()); }
    // The remove record goes first; taking the item out may release its last reference.
    void remove(Thing* child) {
        auto found = std::find(list.items.begin(), list.items.end(), child);
        size_t const index = static_cast<size_t>(found - list.items.begin());
        mvr::core::NodeManager* manager = nodeManager();
        if (hasNode() && child->hasNode() && manager != nullptr)
            manager->queueRemoveChildNode(getNode(), 0, child->getNode(), index);
        child->setParentRelationship(nullptr);
        list.items.erase(found);
    }
    void clear() {
        if (mvr::core::NodeManager* manager = hasNode() ? nodeManager() : nullptr)
            manager->queueClearChildNodes(getNode(), 0);
        for (auto const& item : list.items)
            item->setParentRelationship(nullptr);
        list.items.clear();
    }

    std::string const name;
    Journal* const journal;
    bool const withNode;
    // When set, this object and the ones below it need no node.
    bool optionalNodes = false;
    // When set, the node builds its child nodes in init (child type 0).
    bool nodeBuildsChildren = true;
    ThingList list{this};
};

inline ThingNode::ThingNode(Thing const* thing)
    : EngineObjectNode(thing), mName(thing->name + "'"), mJournal(thing->journal) {}

inline ThingNode::~ThingNode() {
    for (EngineObjectNode* child : mChildren[0])
        delete child;
    mJournal->add("~" + mName);
}

inline void ThingNode::init() {
    auto const* thing = static_cast<Thing const*>(getModelObject());
    mJournal->add(mName + " init");
    if (thing->nodeBuildsChildren)
        initChildType(0, const_cast<ThingList*>(&thing->list));
}

// The pools the records come from; set up once for the process when nothing else did.
inline void ensurePools() {
    if (base::core::getAllocatorForSize(64) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(1024, 1024, 1024, 1024, 1024, 1024);
}

// Blocks in use over all six pools.
inline int poolBlocksInUse() {
    int inUse = 0;
    for (unsigned long size = 8; size <= 256; size *= 2) {
        if (base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(size))
            inUse += pool->getNumBlocksInUse();
    }
    return inUse;
}

inline engine::Arguments* intArgument(int value) {
    return engine::Arguments::createWithInt(value);
}

} // namespace nodetest
