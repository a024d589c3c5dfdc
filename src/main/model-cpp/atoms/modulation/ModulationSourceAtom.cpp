/*
 * Keeps a modulation source's list of mappings and its node's children in step. Each change goes
 * to the generated base class, which holds the list, and as a queued request to the node manager,
 * which works on the nodes. Without a manager only the list changes; with a manager but no node, a
 * line on the error stream says so as well. Deleting a mapping also reaches out to the value atoms
 * of the whole model tree.
 */
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtom.h"

#include "base/core/OutputStream.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomNode.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomProcessor.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"

#include <vector>

namespace mvr::core {

namespace {

// An early or malformed request: the list changes, the node follows when it is built.
void noteMappingChangeWithoutNode() {
    base::core::getError()->writeLine(
        "A modulation source's mappings changed while the source or the mapping had no node: only the list "
        "changed");
}

} // namespace

ModulationSourceAtom::~ModulationSourceAtom() = default;

EngineObjectNode* ModulationSourceAtom::doCreateNode() {
    return new ModulationSourceAtomNode(this);
}

engine::ProcessorCreator ModulationSourceAtom::getProcessorCreator() const {
    return engine::processorCreator<ModulationSourceAtomProcessor>();
}

void ModulationSourceAtom::doAddMapping(DeviceModulationMapping* mapping, uint64_t index) {
    ModulationSourceAtomBase::doAddMapping(mapping, index);
    NodeManager* manager = nodeManager();
    if (manager == nullptr || mapping == nullptr)
        return;
    if (!hasNode()) {
        noteMappingChangeWithoutNode();
        return;
    }
    // Builds the mapping's node only now that the parent node is known to exist; a null result
    // queues nothing.
    if (EngineObjectNode* node = mapping->createEngineObjectNode())
        manager->queueAddChildNode(getNode(), MAPPINGS, node, index);
}

void ModulationSourceAtom::doRemoveMapping(DeviceModulationMapping* mapping, uint64_t index, bool deleted) {
    // The caller's index is only a hint: if another mapping stands there, the list is searched by
    // pointer, and a mapping that is not listed ends the call.
    if (index >= getMappingCount() || getMappingAt(index) != mapping)
        index = getMappingIndex(mapping);
    if (index >= getMappingCount())
        return;
    // Done while the mapping is still listed and alive, since the value atoms are searched by its
    // pointer.
    if (deleted)
        unlistFromValueAtoms(mapping);
    // Held through the call, so that the deletion of the mapping's node (when the list held the last
    // reference) is queued after its removal.
    EngineObjectNode* node = mapping != nullptr ? mapping->getNode() : nullptr;
    base::core::SmartPtr<DeviceModulationMapping> keep(mapping);
    ModulationSourceAtomBase::doRemoveMapping(mapping, index, deleted);
    NodeManager* manager = nodeManager();
    if (manager == nullptr)
        return;
    if (!hasNode() || node == nullptr) {
        noteMappingChangeWithoutNode();
        return;
    }
    manager->queueRemoveChildNode(getNode(), MAPPINGS, node, index);
}

// The reverse order of a removal: the request is queued while the list still holds the mappings,
// so whatever their release queues comes after it.
void ModulationSourceAtom::doClearMappings() {
    if (NodeManager* manager = nodeManager()) {
        if (hasNode())
            manager->queueClearChildNodes(getNode(), MAPPINGS);
        else
            noteMappingChangeWithoutNode();
    }
    ModulationSourceAtomBase::doClearMappings();
}

void ModulationSourceAtom::unlistFromValueAtoms(DeviceModulationMapping* mapping) {
    // A mapping modulates a parameter of the device that holds its modulator: both lie in one model tree.
    pindra::core::ModelObject* top = this;
    while (top->getParent() != nullptr)
        top = top->getParent();
    // Collected once before the removals start; these shorten the value atoms' lists, not this
    // vector.
    std::vector<pindra::core::ModelObject*> objects;
    top->getDescendants(objects, false);
    for (pindra::core::ModelObject* object : objects) {
        auto* valueAtom = dynamic_cast<ValueAtom*>(object);
        if (valueAtom == nullptr)
            continue;
        // Every entry of it, each removal shortening the list.
        for (uint64_t count = valueAtom->getModulationMappingCount(); count > 0;) {
            uint64_t const at = valueAtom->getModulationMappingIndex(mapping);
            if (at >= count)
                break;
            valueAtom->doRemoveModulationMapping(mapping, at, false);
            uint64_t const left = valueAtom->getModulationMappingCount();
            // A removal that did not shorten the list would otherwise repeat forever.
            if (left >= count)
                break;
            count = left;
        }
    }
}

} // namespace mvr::core
