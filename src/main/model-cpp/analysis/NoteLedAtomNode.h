// The node of a note LED: lit (int32 1 in its shared-memory record) while any key of any MIDI channel of
// the note stream connected to its inport 0 is held, else 0, written every chunk. Runs while the
// application watches and an input is connected; stopping writes 0 and forgets the held keys.
// Built on the object-manager thread (also in place inside another node); audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/NoteAnalysisAtomNode.h"

#include <bitset>
#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class alignas(64) NoteLedAtomNode final : public NoteAnalysisAtomNode {
public:
    static constexpr uint64_t RECORD_BYTES = 4;

    explicit NoteLedAtomNode(EngineObject const* atom) : NoteAnalysisAtomNode(atom) {}

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;
    bool isLit() const;

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void write(bool lit);

    std::bitset<128> mHeld[16];
};

} // namespace mvr::core
