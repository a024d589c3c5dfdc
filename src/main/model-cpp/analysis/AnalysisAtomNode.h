// Base of the nodes of analysis atoms (meters, scopes, spectra, LEDs, observers). The node owns the node
// of its atom's analysis helper, built in place when the node is built, and holds what the application
// asked of the readout: whether the engine updates it (the helper's "should_be_updated_by_engine", which
// the helper's node forwards here as message 0) and the delay of the input relative to the measured
// signal. While the readout is wanted the node keeps its modular root awake. Built on the object-manager
// thread, then audio thread only.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

class EngineAnalysisHelperNode;

class AnalysisAtomNode : public ComponentNode {
public:
    // Model to node: 0 whether the engine updates the readout (bool), 1 the delay relative to the input
    // (int32 samples); the voice count (0x10000000) is the component node's.
    enum Message : unsigned int { SET_UPDATED_BY_ENGINE = 0, SET_DELAY_RELATIVE_TO_INPUT = 1 };

    explicit AnalysisAtomNode(EngineObject const* atom);
    ~AnalysisAtomNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    EngineAnalysisHelperNode* getAnalysisHelperNode() const { return mHelper.get(); }
    bool isUpdatedByEngine() const { return mUpdatedByEngine; }
    // Also the prevents-sleeping flag; the node chooses its process function again.
    void setUpdatedByEngine(bool updated);
    int32_t getDelayRelativeToInput() const { return mDelayRelativeToInput; }

private:
    std::unique_ptr<EngineAnalysisHelperNode> mHelper;
    bool mUpdatedByEngine = false;
    int32_t mDelayRelativeToInput = 0;
};

} // namespace mvr::core
