#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"

#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"

namespace mvr::common_atoms {

BufferWriterAtom::~BufferWriterAtom() = default;

engine::ProcessorCreator BufferWriterAtom::getProcessorCreator() const {
    return engine::processorCreator<BufferWriterAtomProcessor>();
}

void BufferWriterAtom::afterRead(pindra::core::ReadOptions*) {}

} // namespace mvr::common_atoms
