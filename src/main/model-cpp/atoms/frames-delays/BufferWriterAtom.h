// Writes its audio input into shared ring buffers, one per voice, that buffer readers linked to it read
// back. The rings are made here, on the object-manager thread (never on the audio thread): by the
// processor creators of the writer and its readers and by a reader's link change, before the reader's
// processors hear of it. Rings are never resized; the atom holds one reference to each and releases them
// when it goes.
#pragma once

#include "base/core/Object.h"
#include "model-gen/mavro_common_atoms/BufferWriterAtomBase.h"
#include "src/main/model-cpp/atoms/frames-delays/SharedAudioBuffer.h"

#include <memory>
#include <vector>

namespace mvr::common_atoms {

class BufferWriterAtom : public BufferWriterAtomBase {
public:
    // Room for this many voices is reserved with the first ring, so that the list the audio thread reads
    // (findBuffer) is not moved while it grows.
    static constexpr int RESERVED_VOICES = 256;

    BufferWriterAtom() = default;
    ~BufferWriterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Nothing to do after reading.
    void afterRead(pindra::core::ReadOptions* options) override;

    // Object-manager thread. Makes the ring of voice `index` (and every missing one below it) from the
    // atom's settings now: the engine's sample rate (times 4 with "oversample"), 2 channels for "stereo"
    // or "parent" ("octa" with "oversample"), else 1, the length doubled for 2 channels. Throws
    // std::bad_alloc.
    void createBuffer(int index);
    // Object-manager thread: a new counted reference, the ring made first when missing.
    base::core::SmartPtr<SharedAudioBuffer> getSharedBuffer(int index);
    // Object-manager thread: the ring without a reference, made first when missing.
    SharedAudioBuffer* getBuffer(int index);
    // Object-manager thread: the rings of every effective voice.
    void createBuffers();
    // Object-manager thread: the rings of voices 0 to count - 1.
    void createBuffersUpTo(int count);
    // Object-manager thread: the rings of voices 0 to count - 1, made where missing, each with a new
    // counted reference of the set's own.
    std::unique_ptr<SharedAudioBufferSet> shareBuffersUpTo(int count);
    // Any thread: the ring of voice `index` when it exists, else null; makes nothing.
    SharedAudioBuffer* findBuffer(int index) const;

private:
    std::vector<base::core::SmartPtr<SharedAudioBuffer>> mBuffers;
};

} // namespace mvr::common_atoms
