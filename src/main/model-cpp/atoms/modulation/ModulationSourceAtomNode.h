// The node of a modulation source atom. It owns the nodes of the atom's mappings (container 0, in list
// order; other child types are ignored) and offers the modulation signal at outport 0: the first voice's
// outport while the outputs are not polyphonic, else a mono buffer of its own that holds the average of
// the voices the voice mask has awake, recomputed once per engine iteration. Built on the object-manager
// thread; child changes and processing on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <cstdint>

namespace mvr::core {

class DeviceModulationMappingNode;
class ModulationSourceAtom;

class alignas(64) ModulationSourceAtomNode : public AbstractAtomNode {
public:
    // The average's buffer: one channel of the largest chunk.
    static constexpr uint32_t AVERAGE_FRAMES = 1024;

    explicit ModulationSourceAtomNode(ModulationSourceAtom const* atom);
    ~ModulationSourceAtomNode() override;

    void init() override;
    void afterInit() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    engine::Outport* getOutport(unsigned int port) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    // Audio thread: the average of the awake voices for the context's chunk, once per iteration.
    void updateAverage(engine::Context const* context);
    NodeChildContainer<DeviceModulationMappingNode> const& getMappingChildren() const { return mMappings; }

private:
    void processAverage(engine::Context const* context) { updateAverage(context); }

    engine::AudioOutport mAverage{AVERAGE_FRAMES, 1};
    int64_t mAveragedIteration = -1;
    mutable NodeChildContainer<DeviceModulationMappingNode> mMappings;
};

} // namespace mvr::core
