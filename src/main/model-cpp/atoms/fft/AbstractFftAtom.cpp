/*
 * Settles the FFT order and window that the spectral atoms share. The order is worked out on
 * request from the atom's own setting or its enclosing module, while a window change is stored and
 * then sent to the processors.
 */
#include "src/main/model-cpp/atoms/fft/AbstractFftAtom.h"

#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/WindowFunction.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/component/GenericModule.h"

#include <algorithm>

namespace mvr::common_atoms {

AbstractFftAtom::~AbstractFftAtom() = default;

engine::ProcessorCreator AbstractFftAtom::getProcessorCreator() const {
    return engine::processorCreator<AbstractFftAtomProcessor>();
}

int AbstractFftAtom::getEffectiveFFTOrder() const {
    // Id 0, like a missing order, defers to the enclosing module. The clamp applies to both
    // sources.
    mvr::core::FftOrder const* order = getFftOrder();
    int const own = order != nullptr && order->getId() != 0 ? int(order->getId())
                                                            : mvr::core::GenericModule::getEnclosingFFTOrder(this);
    return std::clamp(own, MIN_WINDOW_ORDER, MAX_WINDOW_ORDER);
}

void AbstractFftAtom::doSetWindowFunction(mvr::core::WindowFunction* windowFunction) {
    if (windowFunction != getWindowFunction())
        AbstractFftAtomBase::doSetWindowFunction(windowFunction);
    // A null window is sent as ordinal 0, the same fallback that processors use when they are
    // built.
    sendMessage(FftAtomProcessor::SET_WINDOW_MESSAGE,
                engine::Arguments::createWithInt(windowFunction ? windowFunction->getId() : 0));
}

} // namespace mvr::common_atoms
