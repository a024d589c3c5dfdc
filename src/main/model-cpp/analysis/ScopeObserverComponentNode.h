// The node of a scope observer: the envelope of the mono signal on its inport 0 as points of
// int(sample rate / 180) samples (the engine's rate when the node is made), each {float32 min, float32
// max}, in a ring of 1024 after the int32 index (at 0) of the slot the next point goes to: 8196 bytes.
// Its helper's node is embedded and tells it the application's switch as message 0. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class AudioOutport;
class Context;
} // namespace engine

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class ScopeObserverComponent;

class alignas(64) ScopeObserverComponentNode final : public ComponentNode {
public:
    static constexpr engine::PortType MONO_AUDIO = 0;
    static constexpr unsigned int SET_UPDATED_BY_ENGINE = 0;
    static constexpr uint32_t RING_POINTS = 1024;
    static constexpr uint64_t RECORD_BYTES = 4 + RING_POINTS * 8;
    static constexpr double POINTS_PER_SECOND = 180.0;

    explicit ScopeObserverComponentNode(ScopeObserverComponent const* component);
    ~ScopeObserverComponentNode() override;

    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int /*port*/) const override { return MONO_AUDIO; }
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void afterInit() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    EngineSharedMemoryHelperNode* getHelperNode() const { return mHelper.get(); }
    int32_t getPointLength() const { return mPointLength; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    bool isObserved() const;
    void switched(bool observed);

    std::unique_ptr<EngineSharedMemoryHelperNode> mHelper;
    engine::AudioOutport const* mInput = nullptr;
    int32_t const mPointLength;
    int32_t mCount = 0;
    float mMin = 0.0f;
    float mMax = 0.0f;
    // No sample seen yet: the first one opens the extremes.
    bool mFresh = true;
};

} // namespace mvr::core
