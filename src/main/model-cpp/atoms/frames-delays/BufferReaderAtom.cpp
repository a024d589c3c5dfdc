#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"

namespace mvr::common_atoms {

BufferReaderAtom::~BufferReaderAtom() = default;

engine::ProcessorCreator BufferReaderAtom::getProcessorCreator() const {
    return engine::processorCreator<BufferReaderAtomProcessor>();
}

void BufferReaderAtom::doSetBuffer(BufferWriterAtom* writer) {
    BufferReaderAtomBase::doSetBuffer(writer);
    sendMessage(SET_BUFFER_MESSAGE, engine::Arguments::createWithPointer(writer));
}

} // namespace mvr::common_atoms
