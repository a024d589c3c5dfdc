// The point from which a modulator's signal leaves its patch. The atom owns the modulation mappings that
// carry the signal to the parameters it modulates; their nodes are the children of container 0 of the
// atom's node, in list order: an insertion stores, builds the mapping's node (once) and queues the add; a
// removal stores and then queues; clearing queues (also for an empty list) and then clears. A mapping
// deleted here leaves the lists of the value atoms that modulate with it first, so that none of them keeps
// a pointer to it or to its node. A change while the atom has no node only changes the list (and says so):
// a node built later takes the list. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ModulationSourceAtomBase.h"

namespace mvr::core {

class ModulationSourceAtom : public ModulationSourceAtomBase {
public:
    // The node's child container of the mappings' nodes.
    static constexpr unsigned int MAPPINGS = 0;

    ModulationSourceAtom() = default;
    ~ModulationSourceAtom() override;

    EngineObjectNode* doCreateNode() override;
    engine::ProcessorCreator getProcessorCreator() const override;
    void doAddMapping(DeviceModulationMapping* mapping, uint64_t index) override;
    void doRemoveMapping(DeviceModulationMapping* mapping, uint64_t index, bool deleted) override;
    void doClearMappings() override;

private:
    // Every value atom in this atom's model tree that lists the mapping drops it (model entry and node child).
    void unlistFromValueAtoms(DeviceModulationMapping* mapping);
};

} // namespace mvr::core
