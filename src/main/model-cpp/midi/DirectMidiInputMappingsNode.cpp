/*
 * Passes MIDI events to a list of mappings and edits that list by message. Two vectors run in
 * parallel, with a mapping and its control node at the same index, so an add or a remove must
 * touch both. The node holds one reference per mapping: the constructor takes it, an added mapping
 * brings its own, and it is given back on removal or destruction. Just before a call into a
 * mapping, the control node stored here is written into it.
 */
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"

#include <algorithm>

namespace mvr::core {

DirectMidiInputMappingsNode::ReleasedMapping::~ReleasedMapping() {
    // Still null when the index of the removal was out of range; then there is nothing to drop.
    if (mapping != nullptr)
        mapping->decrementRefCount();
}

DirectMidiInputMappingsNode::DirectMidiInputMappingsNode(DirectMidiInputMappings* container, size_t capacity)
    : EngineObjectNode(container), mMidiInputId(container->getMidiInputId()) {
    uint64_t const count = container->getMappingCount();
    // The capacity asked for may be smaller than the current list, so the count is the lower
    // limit.
    mMappings.reserve(std::max<size_t>(capacity, count));
    mControls.reserve(mMappings.capacity());
    for (uint64_t i = 0; i < count; ++i) {
        if (DirectMidiInputMapping* mapping = container->getMappingAt(i)) {
            mapping->incrementRefCount();
            mMappings.push_back(mapping);
            mControls.push_back(mapping->findHardwareControlNode());
        }
    }
}

DirectMidiInputMappingsNode::~DirectMidiInputMappingsNode() {
    for (DirectMidiInputMapping* mapping : mMappings)
        mapping->decrementRefCount();
}

// Audio thread.
void DirectMidiInputMappingsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == ADD_MAPPING) {
        auto* mapping = static_cast<DirectMidiInputMapping*>(arguments->getPointer(0));
        if (arguments->getCount() >= 2) {
            auto* list = static_cast<MappingList*>(arguments->getPointer(1));
            // The new list is taken only if both vectors have room for one more entry: with 8
            // mappings a capacity of 8 is refused, 16 is used. The copies fit that room, so assign
            // does not allocate. After the swap the block carries the old storage away.
            if (list->mappings.capacity() > mMappings.size() && list->controls.capacity() > mControls.size()) {
                list->mappings.assign(mMappings.begin(), mMappings.end());
                mMappings.swap(list->mappings);
                list->mappings.clear();
                list->controls.assign(mControls.begin(), mControls.end());
                mControls.swap(list->controls);
                list->controls.clear();
            }
            // Retired also when its room was not needed, since the node owns the block either way.
            NodeManager::retire(list);
        }
        // The container made room before sending; should it not have, nothing is lost.
        if (mapping != nullptr) {
            mMappings.push_back(mapping);
            mControls.push_back(nullptr);
        }
    } else if (message == REMOVE_MAPPING) {
        int const index = arguments->getInt(0);
        auto* released = arguments->getCount() >= 2 ? static_cast<ReleasedMapping*>(arguments->getPointer(1)) : nullptr;
        // An index outside the list names nothing here.
        if (index >= 0 && static_cast<size_t>(index) < mMappings.size()) {
            // Read before the erase, which moves later entries down: removing index 1 of A, B, C
            // leaves C at index 1. Later messages must count by the new positions.
            DirectMidiInputMapping* mapping = mMappings[static_cast<size_t>(index)];
            mMappings.erase(mMappings.begin() + index);
            mControls.erase(mControls.begin() + index);
            if (released != nullptr)
                released->mapping = mapping;
            else
                mapping->decrementRefCount();
        }
        // The block goes back even when the index named nothing.
        if (released != nullptr)
            NodeManager::retire(released);
    } else if (message == SET_CONTROL_NODE) {
        int const index = arguments->getInt(0);
        if (arguments->getCount() >= 2 && index >= 0 && static_cast<size_t>(index) < mControls.size())
            mControls[static_cast<size_t>(index)] = static_cast<HardwareControlNode*>(arguments->getPointer(1));
    }
}

// Audio thread.
bool DirectMidiInputMappingsNode::processMidiEvent(engine::MidiEvent const& event) {
    // Fetched once per event, so all mappings work with the same matchers, which this pointer
    // keeps alive during the loop.
    base::core::SmartPtr<MidiSystem::MidiEventMatchers> matchers = ::getDirectMidiInputMatchers(mMidiInputId);
    if (!matchers)
        return true;
    size_t const count = mMappings.size();
    for (size_t i = 0; i < count; ++i) {
        mMappings[i]->mControlNode = mControls[i];
        mMappings[i]->processMidiEvent(*this, event, *matchers);
    }
    return true;
}

// Audio thread.
void DirectMidiInputMappingsNode::finishedProcessingMidiEvents() {
    size_t const count = mMappings.size();
    for (size_t i = 0; i < count; ++i) {
        // Written again here because the batch may have brought no event, or no matchers, since
        // the control node last changed.
        mMappings[i]->mControlNode = mControls[i];
        mMappings[i]->finishedProcessingMidiEvents();
    }
}

} // namespace mvr::core
