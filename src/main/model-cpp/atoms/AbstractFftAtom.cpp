/*
 * Links the FFT atom's model side to its processor: it supplies the creator for that processor and
 * passes window choices on as messages.
 */
#include "src/main/model-cpp/atoms/AbstractFftAtom.h"

#include "model-gen/mavro_core/WindowFunction.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/FftAtomProcessors.h"

namespace mvr::common_atoms {

AbstractFftAtom::~AbstractFftAtom() = default;

engine::ProcessorCreator AbstractFftAtom::getProcessorCreator() const {
    return engine::processorCreator<AbstractFftAtomProcessor>();
}

void AbstractFftAtom::doSetWindowFunction(mvr::core::WindowFunction* windowFunction) {
    if (windowFunction != getWindowFunction())
        AbstractFftAtomBase::doSetWindowFunction(windowFunction);
    // Sent even when the window is unchanged; a null window goes out as id 0.
    sendMessage(FftAtomProcessor::SET_WINDOW_MESSAGE,
                engine::Arguments::createWithInt(windowFunction ? windowFunction->getId() : 0));
}

} // namespace mvr::common_atoms
