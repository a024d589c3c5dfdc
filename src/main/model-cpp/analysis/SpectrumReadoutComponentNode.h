// The node of a spectrum readout: publishes the power of spectra of 2^order points into its record, the
// int32 number of spectra written before (at 0) and the power of bins 0 to N/2 - 1 (float32 from 4):
// 4 + 2 N bytes. The readout takes them from events on its inport 0, each pointing to a spectrum of
// N/2 + 1 complex bins (re, im). The order is the atom's, or for "parent" the enclosing module's
// effective one, fixed when the node is made. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class SpectrumReadoutComponent;

class alignas(64) SpectrumReadoutComponentNode : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr int MIN_ORDER = 2;
    static constexpr int MAX_ORDER = 16;

    explicit SpectrumReadoutComponentNode(SpectrumReadoutComponent const* component);
    ~SpectrumReadoutComponentNode() override;

    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int port) const override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int getOrder() const { return mOrder; }
    uint32_t getSize() const { return uint32_t(1) << mOrder; }
    uint64_t getRecordBytes() const { return 4 + uint64_t(getSize() / 2) * 4; }
    int32_t getSpectrumCounter() const { return mCounter; }

    // Audio thread: one spectrum of N/2 + 1 interleaved complex bins; nothing without a record.
    void sendSpectrumMagnitudeToSharedMemory(float const* spectrum);
    // Audio thread.
    void processFromSpectrumEvents(engine::Context const* context);

protected:
    engine::Outport const* input() const { return mInput; }
    // The record with the counter written and advanced; null (nothing written) without one.
    float* beginSpectrum();

private:
    int const mOrder;
    engine::Outport const* mInput = nullptr;
    int32_t mCounter = 0;
};

} // namespace mvr::core
