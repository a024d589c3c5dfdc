/*
 * Stores each setting through the base class first and then posts it as a message: an existing
 * node follows the change, while a node made later reads the stored values in its constructor.
 */
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponentNode.h"

namespace mvr::core {

SpectrumAnalyserComponent::~SpectrumAnalyserComponent() = default;

void SpectrumAnalyserComponent::doSetOverlap(double overlap) {
    SpectrumAnalyserComponentBase::doSetOverlap(overlap);
    sendMessage(SpectrumAnalyserComponentNode::SET_OVERLAP, engine::Arguments::createWithDouble(overlap));
}

void SpectrumAnalyserComponent::doSetWindowFunction(WindowFunction* windowFunction) {
    SpectrumAnalyserComponentBase::doSetWindowFunction(windowFunction);
    // Read back after the base has stored it, so the id sent is that of the window now in force;
    // with none set, 0 goes out.
    WindowFunction const* window = getWindowFunction();
    sendMessage(SpectrumAnalyserComponentNode::SET_WINDOW,
                engine::Arguments::createWithInt(window != nullptr ? window->get() : 0));
}

EngineObjectNode* SpectrumAnalyserComponent::doCreateNode() {
    return new SpectrumAnalyserComponentNode(this);
}

} // namespace mvr::core
