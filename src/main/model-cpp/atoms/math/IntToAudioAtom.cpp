/*
 * Connects the atom to IntToAudioAtomProcessor and pushes its three settings to existing
 * processors. Each setter goes through the base first, then sends the value under an id that has
 * to equal the processor's matching MESSAGE_SET constant.
 */
#include "src/main/model-cpp/atoms/math/IntToAudioAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"

#include <cmath>

namespace mvr::common_atoms {

IntToAudioAtom::~IntToAudioAtom() = default;

engine::ProcessorCreator IntToAudioAtom::getProcessorCreator() const {
    return engine::processorCreator<IntToAudioAtomProcessor>();
}

void IntToAudioAtom::doSetMultiplier(double multiplier) {
    // A NaN factor would pass through value x multiplier + offset into the smoother's target, so
    // it is dropped before being stored or sent.
    if (std::isnan(multiplier))
        return;
    IntToAudioAtomBase::doSetMultiplier(multiplier);
    sendMessage(MULTIPLIER_VALUE_MESSAGE, engine::Arguments::createWithDouble(multiplier));
}

void IntToAudioAtom::doSetOffset(double offset) {
    if (std::isnan(offset))
        return;
    IntToAudioAtomBase::doSetOffset(offset);
    sendMessage(OFFSET_VALUE_MESSAGE, engine::Arguments::createWithDouble(offset));
}

void IntToAudioAtom::doSetSmoothing(bool smoothing) {
    IntToAudioAtomBase::doSetSmoothing(smoothing);
    sendMessage(SMOOTHING_VALUE_MESSAGE, engine::Arguments::createWithBool(smoothing));
}

} // namespace mvr::common_atoms
