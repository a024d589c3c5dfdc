/*
 * Stores the mix law and passes changes on to running voices; a new processor reads the law from
 * the atom in its constructor.
 */
#include "src/main/model-cpp/atoms/audio-utility/MixAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

MixAtom::~MixAtom() = default;

engine::ProcessorCreator MixAtom::getProcessorCreator() const {
    return engine::processorCreator<MixAtomProcessor>();
}

void MixAtom::doSetMixMode(MixMode* mixMode) {
    MixAtomBase::doSetMixMode(mixMode);
    // A null mode has no id to send.
    if (mixMode != nullptr)
        sendMessage(MIX_MODE_MESSAGE, engine::Arguments::createWithInt(mixMode->getId()));
}

} // namespace mvr::common_atoms
