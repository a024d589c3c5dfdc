#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtomNode.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

#include <algorithm>
#include <memory>

namespace mvr::common_atoms {

BufferReaderAtom::~BufferReaderAtom() = default;

engine::ProcessorCreator BufferReaderAtom::getProcessorCreator() const {
    return engine::processorCreator<BufferReaderAtomProcessor>();
}

mvr::core::EngineObjectNode* BufferReaderAtom::doCreateNode() {
    return new BufferReaderAtomNode(this);
}

void BufferReaderAtom::doSetBuffer(BufferWriterAtom* writer) {
    BufferReaderAtomBase::doSetBuffer(writer);
    if (writer == nullptr) {
        sendMessage(SET_BUFFER_MESSAGE, engine::Arguments::createWithPointer(nullptr));
        return;
    }
    // The processors only take references on the audio thread: every voice's ring exists before they hear,
    // and travels with a reference of the message's own, since the writer atom may be gone by then.
    int const voices = std::max(getEffeciveNumVoices(), writer->getEffeciveNumVoices());
    std::unique_ptr<SharedAudioBufferSet> rings = writer->shareBuffersUpTo(voices);
    sendMessage(SET_BUFFER_MESSAGE, (new engine::Arguments())->addOwnedPointer(rings.release()));
}

} // namespace mvr::common_atoms
