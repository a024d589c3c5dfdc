#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

BufferReaderAtom::~BufferReaderAtom() = default;

engine::ProcessorCreator BufferReaderAtom::getProcessorCreator() const {
    return engine::processorCreator<BufferReaderAtomProcessor>();
}

void BufferReaderAtom::doSetBuffer(BufferWriterAtom* writer) {
    BufferReaderAtomBase::doSetBuffer(writer);
    // The processors only take references on the audio thread: every voice's ring exists before they hear.
    if (writer != nullptr)
        writer->createBuffersUpTo(std::max(getEffeciveNumVoices(), writer->getEffeciveNumVoices()));
    sendMessage(SET_BUFFER_MESSAGE, engine::Arguments::createWithPointer(writer));
}

} // namespace mvr::common_atoms
