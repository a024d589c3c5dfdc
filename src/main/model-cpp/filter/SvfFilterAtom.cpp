#include "src/main/model-cpp/filter/SvfFilterAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/filter/SvfFilterAtomProcessor.h"

#include <cmath>

namespace mvr::common_atoms {

SvfFilterAtom::~SvfFilterAtom() = default;

engine::ProcessorCreator SvfFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<SvfFilterAtomProcessor>();
}

void SvfFilterAtom::doSetInternalOversampling(int32_t internalOversampling) {
    SvfFilterAtomBase::doSetInternalOversampling(internalOversampling);
    // The stored factor: one outside 1 to 4 is refused by the store, and the processors keep the model's.
    sendMessage(MESSAGE_INTERNAL_OVERSAMPLING, engine::Arguments::createWithInt(getInternalOversampling()));
}

void SvfFilterAtom::doSetNonlinearity(SvfFilterNonlinearity* nonlinearity) {
    SvfFilterAtomBase::doSetNonlinearity(nonlinearity);
    if (nonlinearity != nullptr)
        sendMessage(MESSAGE_NONLINEARITY, engine::Arguments::createWithInt(nonlinearity->getId()));
}

void SvfFilterAtom::doSetClipLevel(double clipLevel) {
    SvfFilterAtomBase::doSetClipLevel(clipLevel);
    // The stored level: a NaN is not stored, and the processors keep the level the model keeps.
    sendMessage(MESSAGE_CLIP_LEVEL, engine::Arguments::createWithFloat(float(std::pow(10.0, 0.05 * getClipLevel()))));
}

void SvfFilterAtom::doSetResonanceMode(SvfFilterResonanceMode* resonanceMode) {
    SvfFilterAtomBase::doSetResonanceMode(resonanceMode);
    if (resonanceMode != nullptr)
        sendMessage(MESSAGE_RESONANCE_MODE, engine::Arguments::createWithInt(resonanceMode->getId()));
}

} // namespace mvr::common_atoms
