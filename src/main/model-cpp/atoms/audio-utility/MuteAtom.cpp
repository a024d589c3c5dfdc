/*
 * Keeps the inversion in step between atom and voices: a processor made later reads the stored
 * value, one that already runs gets it by message.
 */
#include "src/main/model-cpp/atoms/audio-utility/MuteAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/audio-utility/MuteAtomProcessor.h"

namespace mvr::common_atoms {

MuteAtom::~MuteAtom() = default;

engine::ProcessorCreator MuteAtom::getProcessorCreator() const {
    return engine::processorCreator<MuteAtomProcessor>();
}

void MuteAtom::doSetInvert(bool invert) {
    MuteAtomBase::doSetInvert(invert);
    sendMessage(INVERT_MESSAGE, engine::Arguments::createWithBool(invert));
}

} // namespace mvr::common_atoms
