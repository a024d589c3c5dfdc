// Publishes a track's launcher state every block into the 14-byte record the application reads in
// shared memory (packed, little-endian): u8 state at 0 (0 stopped, 1 playing, 2 recording), int32 loop
// count at 1, float32 beats since the clip started at 5 (0 while stopped), u8 follow action pending at
// 9, float32 beats until the follow action at 10. The clip launcher sets the fields; without a record
// nothing is written.
//
// Threads: built on the "Object Manager" thread, the record attached there; setters and processing on
// the audio thread.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace mvr::core {

class alignas(64) TrackFeedbackNode : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr size_t RECORD_SIZE = 14;
    enum State : uint8_t { STOPPED = 0, PLAYING = 1, RECORDING = 2 };

    explicit TrackFeedbackNode(EngineObject const* atom) : SharedMemoryAnalysisAtomNode(atom) {}

    // Where the record goes (RECORD_SIZE bytes), or null.
    void attachRecord(void* record) { setSharedMemory(record); }

    void setLauncherClipPlayStarted(engine::BeatTime beatTime);
    void setLauncherClipRecordStarted(engine::BeatTime beatTime);
    void setLauncherClipStopped();
    void setLauncherClipTimeUntilFollowAction(engine::BeatTime beatTime);
    void clearLauncherClipFollowAction();
    void setLoopCount(int32_t count) { mLoopCount = count; }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

private:
    uint8_t mState = STOPPED;
    engine::BeatTime mStart = 0;
    int32_t mLoopCount = 0;
    bool mFollowActionPending = false;
    engine::BeatTime mTimeUntilFollowAction = 0;
};

} // namespace mvr::core
