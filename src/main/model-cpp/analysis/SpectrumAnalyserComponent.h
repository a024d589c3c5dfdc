// Computes spectra of its audio input with a window and an overlap that go to the node as they change.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SpectrumAnalyserComponentBase.h"

namespace mvr::core {

class SpectrumAnalyserComponent : public SpectrumAnalyserComponentBase {
public:
    SpectrumAnalyserComponent() = default;
    ~SpectrumAnalyserComponent() override;

    // Both sent also when unchanged; dropped without a node. The window goes by its enumeration id.
    void doSetOverlap(double overlap) override;
    void doSetWindowFunction(WindowFunction* windowFunction) override;
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
