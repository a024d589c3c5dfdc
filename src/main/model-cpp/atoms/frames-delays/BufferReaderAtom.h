// Reads back the shared buffers of the writer its "buffer" link names. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BufferReaderAtomBase.h"

namespace mvr::common_atoms {

class BufferReaderAtom : public BufferReaderAtomBase {
public:
    static constexpr unsigned int SET_BUFFER_MESSAGE = 0;

    BufferReaderAtom() = default;
    ~BufferReaderAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different writer (not counted: the link is weak), makes the writer's ring of every voice
    // that is missing, then sends the writer, or null, on every call.
    void doSetBuffer(BufferWriterAtom* writer) override;
};

} // namespace mvr::common_atoms
