// The engine side of the Link component: follows the Link session and turns its timeline, once a chunk,
// into the beat time and tempo of every frame, which the transport reads while Link is its sync source.
// It places beat 0 on the session's quantum grid when the transport starts, carries tempo requests and the
// start/stop state to the session, and reports the peer count and the session's starts and stops.
//
// The session object belongs to the component, which makes and enables it on the object-manager thread;
// messages 3 and 4 only swap in and give back the node's reference (a dropped one goes back on the node
// manager's deletion ring). Per chunk the node uses only the library's real-time calls (audio session
// state capture and commit, the peer count). Fixed arrays; nothing allocates or locks.
//
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class AbletonLinkComponent;
class EngineObjectNode;
struct HeldLinkSession;
struct LinkInstanceHolder;

class alignas(64) AbletonLinkComponentNode : public ComponentNode {
public:
    static constexpr unsigned int MAX_CHUNK_FRAMES = 1024;
    // The reset value of the beat times: one quarter note before 0.
    static constexpr engine::BeatTime BEAT_TIME_AT_RESET = -(engine::BeatTime(1) << 32);
    enum LinkSyncState : int32_t { IDLE = 0, START_REQUESTED = 1, COUNT_IN = 2, RUNNING = 3 };

    explicit AbletonLinkComponentNode(AbletonLinkComponent const* component);
    ~AbletonLinkComponentNode() override;

    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Once a chunk while the transport follows Link; with no session, or a disabled one, nothing changes.
    void processf(engine::Context const* context, int frameOffset, engine::TimeSignature const& signature);

    // A session is held and enabled.
    bool isOnline() const;
    int32_t getSyncState() const { return mSyncState; }
    // The transport's side of the start: it requests one (then waits for RUNNING) and ends it (IDLE).
    void setSyncState(int32_t state) { mSyncState = state; }
    // The arrays to their reset values and the state to IDLE.
    void reset();
    double getLastTempo() const { return mLastTempo; }
    // Chunk length entries.
    double const* getTempos() const { return mTempos; }
    // Chunk length + 1 entries: the last is the beat time at the chunk's end.
    engine::BeatTime const* getBeatTimes() const { return mBeatTimes; }
    engine::BeatTime getBlockStartBeatTime() const { return mBlockStartBeatTime; }
    bool useStartStopSync() const { return mStartStopSyncEnabled; }
    double getDrift() const { return mDrift; }
    LinkInstanceHolder* getHolder() const { return mHolder; }
    EngineObjectNode* getTempoNode() const { return mTempoNode; }

    // The Link quantum in quarter notes for the document's launch quantisation, from one bar (4 *
    // numerator / denominator quarter notes); a bar shorter than a quarter note gives a quantum below one.
    // Always above zero (a signature without a positive numerator and denominator counts as 4/4).
    static double calculateQuantum(int numerator, int denominator);
    static double calculateQuantum(engine::TimeSignature const& signature);
    static double calculateQuantum(int numerator, int denominator, int32_t launchQuantization);

    // One chunk's beats from the session's: where the chunk starts (B0), where the session puts its end
    // (E_link) and where the session tempo alone would (E_free), in 32.32 quarter notes; the drift
    // carried in. Writes frames + 1 beat times and frames tempos; returns the new drift. A chunk of no
    // frames changes nothing.
    struct ChunkBeats {
        engine::BeatTime end;
        double drift;
        double tempo;
    };
    static ChunkBeats stepChunk(engine::BeatTime start, engine::BeatTime linkEnd, engine::BeatTime freeEnd,
                                double carriedDrift, unsigned int frames, double sampleRate,
                                engine::BeatTime* beatTimes, double* tempos);

private:
    void activate(HeldLinkSession* session);
    void deactivate();
    void resetArrays();

    LinkInstanceHolder* mHolder = nullptr;
    EngineObjectNode* mTempoNode = nullptr;
    engine::BeatTime mBeatTimes[MAX_CHUNK_FRAMES + 1];
    double mTempos[MAX_CHUNK_FRAMES];
    double mLastTempo = 110.0;
    engine::BeatTime mBlockStartBeatTime = 0;
    int64_t mReportedPeerCount = 0;
    bool mTempoRequestPending = false;
    bool mStartStopSyncEnabled = false;
    bool mSessionWasPlaying = false;
    double mRequestedTempo = 110.0;
    double mDrift = 0.0;
    int32_t mSyncState = IDLE;
    // Where the last chunk ended: a running chunk starts there, whatever the last chunk's length.
    engine::BeatTime mChunkEndBeatTime = 0;
    // This node's reference to the component's session; null while Link is not active.
    HeldLinkSession* mSession = nullptr;
};

} // namespace mvr::core
