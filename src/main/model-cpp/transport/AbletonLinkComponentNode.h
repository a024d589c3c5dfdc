// The engine side of the Link component. The Link session itself is not part of this engine yet: the node
// stays offline (no peers, no session beats) and keeps the start state that the transport drives, with
// the tempo it was given as its tempo. A test (or the session's own code, when it comes) can put it online
// with a session tempo and beat position; the node then steps the session's beats per sample exactly as the
// transport steps its own.
//
// Built on the object-manager thread; audio thread afterwards. Fixed arrays; nothing allocates.
#pragma once

#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/component/ComponentNode.h"

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class AbletonLinkComponent;

class alignas(64) AbletonLinkComponentNode : public ComponentNode {
public:
    static constexpr unsigned int MAX_CHUNK_FRAMES = 1024;
    enum StartState : int32_t { IDLE = 0, START_REQUESTED = 1, READY = 3 };

    explicit AbletonLinkComponentNode(AbletonLinkComponent const* component);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context, int totalProcessingDelay, engine::TimeSignature const& signature);

    bool isOnline() const { return mOnline; }
    int32_t getStartState() const { return mStartState; }
    // An online session with start/stop sync answers a start request at the next chunk; otherwise the
    // request is answered at once.
    void setStartState(int32_t state);
    double getSessionTempo() const { return mSessionTempo; }
    double getTempo(unsigned int i) const { return mTempos[i < MAX_CHUNK_FRAMES ? i : 0]; }
    // Chunk length + 1 entries.
    engine::BeatTime const* getBeatTimes() const { return mBeatTimes; }
    bool useStartStopSync() const { return mStartStopSync; }

    // The Link quantum in quarter notes for the document's launch quantisation, from one bar (4 *
    // numerator / denominator quarter notes); at least one quarter note, so nothing divides by zero.
    static double calculateQuantum(int numerator, int denominator);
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

    // The session as it stands (online with this tempo, its beat at the next chunk's first sample).
    void setSession(bool online, double tempo, engine::BeatTime beatAtNextChunk);

private:
    bool mOnline = false;
    bool mJoined = false;
    bool mStartStopSync = false;
    int32_t mStartState = IDLE;
    double mSessionTempo = 120.0;
    engine::BeatTime mSessionBeat = 0;
    int64_t mRemainder = 0;
    double mTempos[MAX_CHUNK_FRAMES];
    engine::BeatTime mBeatTimes[MAX_CHUNK_FRAMES + 1] = {};
};

} // namespace mvr::core
