// The node of a timeline: its content mirrored as owned child nodes, one ordered list per child type,
// so that the sequencers can read it by index while they play. A node in a list is destroyed with the
// list. Built on the object-manager thread (constructor, init); child changes and everything else on
// the audio thread. The lists never grow there: the node manager plans their room (NodeChildContainer).
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace mvr::core {

class Timeline;

class TimelineNode : public EngineObjectNode {
public:
    explicit TimelineNode(Timeline const* timeline);
    ~TimelineNode() override;

    void init() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    // Takes every node out (last first, each reported through onRemoveChildNode); destroys none.
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    EngineObjectNode* doGetParent() const override { return mParent; }

    virtual void onAddChildNode(unsigned int /*childType*/, EngineObjectNode* /*child*/, size_t /*index*/) {}
    virtual void onRemoveChildNode(unsigned int /*childType*/, EngineObjectNode* /*child*/, size_t /*index*/) {}
    virtual void onClearChildNodes(unsigned int /*childType*/) {}
    virtual unsigned int getNumChildTypes() const = 0;

    // As many lists as count: empty ones added, surplus ones destroyed with their nodes.
    void createChildContainers(unsigned int count);
    // Null for a child type without a list; an index past the list's end throws std::out_of_range.
    // Inline: the sequencers ask them for every span they play.
    EngineObjectNode* getChildNode(unsigned int childType, size_t index) const {
        if (childType >= mContainers.size())
            return nullptr;
        return mContainers[childType]->getChildren().at(index);
    }
    size_t getChildNodeCount(unsigned int childType) const {
        return childType < mContainers.size() ? mContainers[childType]->getChildCount() : 0;
    }
    unsigned int getChildContainerCount() const { return unsigned(mContainers.size()); }

    // The parent that timeline and event nodes answer; set by the timeline node that holds them.
    static void setParentOf(EngineObjectNode* child, EngineObjectNode* parent);

private:
    std::vector<std::unique_ptr<NodeChildContainer<EngineObjectNode>>> mContainers;
    EngineObjectNode* mParent = nullptr;
};

} // namespace mvr::core
