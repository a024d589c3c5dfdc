// The node of a note observer: shows the application which keys of the note stream connected to its
// inport 0 sound, when the listener hears them. Events wait in a ring of 4096 until the engine's total
// processing delay less the atom's delay relative to the input has passed, then update the 2080-byte
// record: keys held (2 x uint64 at 0) and keys ended by a choke (at 16), key k as bit k mod 64 of word
// k / 64; per key the value of its last note-on (128 x float32 at 32) and of its last transpose (544),
// timbre (1056) and pressure (1568) event. A full ring drops the newest event and counts it.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/NoteAnalysisAtomNode.h"

#include <bitset>
#include <cstdint>
#include <memory>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) NoteObserverAtomNode final : public NoteAnalysisAtomNode {
public:
    static constexpr uint64_t RECORD_BYTES = 2080;
    static constexpr size_t RING_SIZE = 4096;

    explicit NoteObserverAtomNode(EngineObject const* atom);
    ~NoteObserverAtomNode() override;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;
    bool isHeld(int key) const { return key >= 0 && key < 128 && mHeld[size_t(key)]; }
    size_t getPendingCount() const { return (mWrite + RING_SIZE - mRead) % RING_SIZE; }
    uint64_t getDroppedCount() const { return mDropped; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    struct Pending {
        int32_t time; // 1/256 sample, relative to the current chunk's start
        int32_t type;
        int32_t key;
        float value;
    };

    void apply(Pending const& event, unsigned char* record);

    std::unique_ptr<Pending[]> mRing;
    size_t mRead = 0;
    size_t mWrite = 0;
    uint64_t mDropped = 0;
    std::bitset<128> mHeld;
};

} // namespace mvr::core
