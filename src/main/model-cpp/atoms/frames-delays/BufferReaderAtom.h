// Reads back the shared buffers of the writer its "buffer" link names. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BufferReaderAtomBase.h"

namespace mvr::common_atoms {

class BufferReaderAtom : public BufferReaderAtomBase {
public:
    // One pointer argument: a SharedAudioBufferSet of the writer's rings, which the message owns, or null.
    static constexpr unsigned int SET_BUFFER_MESSAGE = 0;

    BufferReaderAtom() = default;
    ~BufferReaderAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different writer (not counted: the link is weak), makes the writer's ring of every voice
    // that is missing, then sends those rings with references of their own, or null, on every call.
    void doSetBuffer(BufferWriterAtom* writer) override;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
