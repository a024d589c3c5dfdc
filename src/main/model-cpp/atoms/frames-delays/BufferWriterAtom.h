// Writes its audio input into shared ring buffers, one per voice, that buffer readers linked to it read
// back. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BufferWriterAtomBase.h"

namespace mvr::common_atoms {

class BufferWriterAtom : public BufferWriterAtomBase {
public:
    BufferWriterAtom() = default;
    ~BufferWriterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Nothing to do after reading.
    void afterRead(pindra::core::ReadOptions* options) override;
};

} // namespace mvr::common_atoms
