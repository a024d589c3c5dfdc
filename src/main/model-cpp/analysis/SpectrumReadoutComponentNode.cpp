/*
 * Turns incoming spectra into power values in the shared record. Connecting the inport triggers a
 * new choice of process function; the chosen one walks the block's events and passes each spectrum
 * on to be written. beginSpectrum stamps the counter and hands out the bins, also for derived
 * nodes that compute their own.
 */
#include "src/main/model-cpp/analysis/SpectrumReadoutComponentNode.h"

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/SpectrumReadoutComponent.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

SpectrumReadoutComponentNode::SpectrumReadoutComponentNode(SpectrumReadoutComponent const* component)
    : SharedMemoryAnalysisAtomNode(component),
      mOrder(std::clamp(component->getEffectiveFftOrder(), MIN_ORDER, MAX_ORDER)) {}

SpectrumReadoutComponentNode::~SpectrumReadoutComponentNode() = default;

engine::PortType SpectrumReadoutComponentNode::getInPortType(unsigned int) const {
    return common_atoms::SPECTRUM_PORT_TYPE;
}

void SpectrumReadoutComponentNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mInput = outport;
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc SpectrumReadoutComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // processFromSpectrumEvents uses mInput unchecked and depends on this test.
    if (!isUpdatedByEngine() || mInput == nullptr)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &SpectrumReadoutComponentNode::processFromSpectrumEvents);
}

float* SpectrumReadoutComponentNode::beginSpectrum() {
    auto* record = static_cast<unsigned char*>(getRecord(getRecordBytes()));
    if (record == nullptr || !isUpdatedByEngine())
        return nullptr;
    // The first spectrum stores 0, the second 1. The number goes in before the caller fills the
    // bins, and a call that returns null uses none up.
    std::memcpy(record, &mCounter, sizeof mCounter);
    ++mCounter;
    return reinterpret_cast<float*>(record + 4);
}

// Audio thread.
void SpectrumReadoutComponentNode::sendSpectrumMagnitudeToSharedMemory(float const* spectrum) {
    // A null spectrum is dropped before beginSpectrum, so it does not advance the counter.
    float* bins = spectrum != nullptr ? beginSpectrum() : nullptr;
    if (bins == nullptr)
        return;
    for (uint32_t k = 0, half = getSize() / 2; k < half; ++k) {
        // Squared magnitude without a root: re = 3 and im = 4 give 25.
        float const power = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
        std::memcpy(bins + k, &power, sizeof power);
    }
}

// Audio thread.
void SpectrumReadoutComponentNode::processFromSpectrumEvents(engine::Context const*) {
    auto const* events = static_cast<engine::EventOutport const*>(mInput)->getEventBuffer();
    // Smaller records cannot hold the pointer that the cast below reads.
    if (events == nullptr || events->getRecordSize() < sizeof(engine::PointerEvent<float const>))
        return;
    // Several spectra in one block overwrite each other's bins; the last remains, while the
    // counter has advanced for each.
    for (unsigned i = 0; i < events->getCount(); ++i)
        sendSpectrumMagnitudeToSharedMemory(
            static_cast<engine::PointerEvent<float const> const*>(events->getRecord(i))->pointer);
}

} // namespace mvr::core
