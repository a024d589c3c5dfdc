// The clip launchers of 64 tracks at 48 kHz, 120 beats per minute, 1024 frames per chunk, each playing a
// clip whose follow action is pending: the countdown runs sample by sample and, every few chunks, the
// follow action relaunches the clip ("play_next" answers the clip itself), which arms the next one.
// Against the same launchers with nothing queued. Not run by CI.
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/sequencer/TrackSequencerHost.h"
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Drives one launcher per track along a shared song position and times the runs. Launchers builds
// a clip, a host and a processor for each track, and the host answers requests for another clip
// with that same clip, so playback can go on without end. Each call to chunk() writes the beat
// times into one context, runs the launchers on it in turn and moves the position on. The two
// benchmarks differ only in whether the clips are queued during construction, so the gap between
// their times is the cost of that queueing's consequences.
constexpr unsigned FRAMES = 1024;
constexpr int TRACKS = 64;
constexpr engine::BeatTime QUARTER = engine::BEAT_TIME_ONE_QUARTER;
// Two quarters pass each second, so a quarter lasts 24000 samples. The 48000 has to match the rate
// that Launchers sets on the context.
constexpr engine::BeatTime PER_SAMPLE = QUARTER * 2 / 48000;

using mvr::core::NoteClipEventNode;

// A track that answers every clip choice with its one clip and ignores the reports.
class LoopingTrack : public mvr::core::TrackSequencerHost {
public:
    explicit LoopingTrack(NoteClipEventNode* clip) : mClip(clip) {}
    void sendQueuedClip(NoteClipEventNode*) override {}
    void sendQueuedStop(bool) override {}
    void sendQueuedReturnToArrangement(bool) override {}
    void sendQueuedActionLaunched() override {}
    void matrixClipWasLaunchedOnEngine(NoteClipEventNode*) override {}
    void matrixSlotRecordedWasStartedOnEngine() override {}
    void goBackToArrangement() override {}
    void setLauncherClipPlayStarted(engine::BeatTime) override {}
    void setLauncherClipStopped() override {}
    void setLauncherClipRecordStarted(engine::BeatTime) override {}
    void setLauncherClipTimeUntilFollowAction(engine::BeatTime) override {}
    void clearLauncherClipFollowAction() override {}
    mvr::core::MatrixSlotNode* getNextFreeSlot(mvr::core::MatrixSlotNode*) override { return nullptr; }
    NoteClipEventNode* getClipFromSlot(mvr::core::MatrixSlotNode*) override { return mClip; }
    NoteClipEventNode* getNextClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getPreviousClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getFirstClip() override { return mClip; }
    NoteClipEventNode* getLastClip() override { return mClip; }
    NoteClipEventNode* getRandomClip() override { return mClip; }
    NoteClipEventNode* getOtherClip(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getRoundRobinClip(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getFirstClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getLastClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getRandomClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getOtherClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getRoundRobinClipInBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getFirstClipInPreviousBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getRandomClipInPreviousBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getFirstClipInNextBlock(NoteClipEventNode*) override { return mClip; }
    NoteClipEventNode* getFirstClipInOtherBlock(NoteClipEventNode*) override { return mClip; }

private:
    // Not owned: the clip belongs to Launchers::clips.
    NoteClipEventNode* mClip;
};

struct Launchers {
    // The diffs are filled once, since the tempo is constant; beats is rewritten for each chunk.
    explicit Launchers(bool followActions) : beats(FRAMES), diffs(FRAMES, PER_SAMPLE) {
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
        context.setIsPlaying(true);
        for (int t = 0; t < TRACKS; ++t) {
            auto clip = std::make_unique<mvr::core::InstrumentNoteClipEventNode>(nullptr);
            // Takes ownership of the arguments and frees them when onMessage returns, so each call
            // needs a fresh object. It captures clip by reference and may be used only before clip
            // is moved into the vector below.
            auto send = [&](unsigned int message, engine::Arguments* arguments) {
                std::unique_ptr<engine::Arguments> owned(arguments);
                clip->onMessage(message, owned.get());
            };
            send(mvr::core::ClipEventNode::SET_LAUNCH_QUANTIZATION, engine::Arguments::createWithInt(1));
            send(mvr::core::ClipEventNode::SET_FOLLOW_ACTION, engine::Arguments::createWithInt(3));
            tracks.push_back(std::make_unique<LoopingTrack>(clip.get()));
            auto launcher = std::make_unique<mvr::core::TrackSequencerProcessor>(specification(), environment);
            launcher->setInitialState(tracks.back().get(), false, nullptr);
            // Has to come before the move below, which empties the unique_ptr. The move leaves the
            // clip at its address, so the host's pointer stays valid.
            if (followActions)
                launcher->queueMatrixClipPlayback(clip.get());
            clips.push_back(std::move(clip));
            launchers.push_back(std::move(launcher));
        }
    }
    static engine::ProcessorSpecification const& specification() {
        static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(),
                                                         engine::PortList(), 0);
        return spec;
    }
    void chunk() {
        // With start at 0 the last sample lies at 1023 steps and the next chunk begins at 1024, so
        // the beat line has no gap or repeat. This refill is timed, but in both benchmarks alike.
        for (unsigned s = 0; s < FRAMES; ++s)
            beats[s] = start + engine::BeatTime(s) * PER_SAMPLE;
        context.setBeatTime(start, start);
        // These are bare pointers into the vectors, which therefore must not be resized.
        context.setBeatTimeArray(beats.data(), beats.data(), beats.data());
        context.setBeatTimeDiffArray(diffs.data(), engine::BeatTime(FRAMES) * PER_SAMPLE);
        for (auto& launcher : launchers)
            launcher->processf(&context);
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
    }

    engine::ProcessorEnvironment environment;
    engine::Context context;
    std::vector<engine::BeatTime> beats, diffs;
    engine::BeatTime start = 0;
    std::vector<std::unique_ptr<NoteClipEventNode>> clips;
    std::vector<std::unique_ptr<LoopingTrack>> tracks;
    // Declared last and so destroyed first, while the clips and hosts given to the launchers still
    // exist.
    std::vector<std::unique_ptr<mvr::core::TrackSequencerProcessor>> launchers;
};

void BM_LaunchersWithFollowActionsPending(benchmark::State& state) {
    Launchers launchers(true);
    for (auto _ : state)
        launchers.chunk();
    // An item is one track's chunk. Real time needs 46.875 chunks per second (48000 / 1024), so
    // items per second divided by that gives the number of tracks one core could carry.
    state.SetItemsProcessed(int64_t(state.iterations()) * TRACKS);
}
BENCHMARK(BM_LaunchersWithFollowActionsPending);

void BM_LaunchersIdle(benchmark::State& state) {
    Launchers launchers(false);
    for (auto _ : state)
        launchers.chunk();
    state.SetItemsProcessed(int64_t(state.iterations()) * TRACKS);
}
BENCHMARK(BM_LaunchersIdle);

} // namespace
