// The engine node that plays a track's clip commands: four note sequencers, two per layer, so that an
// audio clip can crossfade from one sequencer of its layer to the other while the old one runs out on a
// countdown. Launcher fades go to the sequencers; the notes that leave the chain are those of the
// playback note sequencer (layer 0, slot 0). Built on the object-manager thread; audio thread
// afterwards, inside the track node's processing. Nothing allocates there.
//
// Inport 0: clip events. Outport 0: the chain's stereo audio; outport 1: the playback note sequencer's
// notes.
#pragma once

#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/NoteSequencer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mvr::core {

class NoteLaneSequencerChain : public engine::EngineNode {
public:
    static constexpr engine::BeatTime NO_STOP = INT64_MIN;

    // blockFrames: the engine's block size, the length of the audio outport.
    explicit NoteLaneSequencerChain(unsigned blockFrames);
    ~NoteLaneSequencerChain() override = default;

    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    NoteSequencer& getPlaybackNoteSequencer() { return mSequencers[0][0]; }
    NoteSequencer& getSequencer(int layer, int slot) { return mSequencers[size_t(layer)][size_t(slot)]; }
    int32_t getCurrentSequencer(int layer) const { return mCurrent[size_t(layer)]; }
    engine::BeatTime getStopCountdown(int layer, int slot) const { return mStopCountdown[size_t(layer)][size_t(slot)]; }
    static constexpr size_t SEQUENCERS = 4;
    using FadeLines = std::array<std::unique_ptr<engine::SampleDelay>, SEQUENCERS>;
    void setAudioProcessingDelay(int samples);
    // Every sequencer's fade line for a delay of `samples`, made off the audio thread.
    static FadeLines createFadeLines(int samples);
    // As setAudioProcessingDelay(samples), taking the lines from `lines` (made with createFadeLines) and
    // leaving the replaced ones there for the caller to free off the audio thread.
    void setAudioProcessingDelay(int samples, FadeLines& lines);

    void process(engine::Context const* ctx);
    void processInputEvents(engine::Context const* ctx) { process(ctx); }
    void startClip(engine::Context const* ctx, engine::ClipEvent const& event);
    void stopClip(engine::Context const* ctx, engine::ClipEvent const& event);
    void beginClipFadeOut(engine::Context const* ctx, engine::ClipEvent const& event);
    // Samples [start, end) of the block, as chunk times.
    void processRange(engine::Context const* ctx, engine::time_fx1616 start, engine::time_fx1616 end);

private:
    void processBlock(engine::Context const* ctx);
    void handle(engine::Context const* ctx, engine::ClipEvent const& event);

    engine::EventInport mInport;
    engine::AudioOutport mAudioOutport;
    std::array<int32_t, 2> mCurrent{};
    std::array<std::array<NoteSequencer, 2>, 2> mSequencers;
    unsigned mBlockFrames;
    std::array<std::array<engine::BeatTime, 2>, 2> mStopCountdown{{{NO_STOP, NO_STOP}, {NO_STOP, NO_STOP}}};
    std::array<engine::BeatTime, 2> mLaunchTime{};
};

} // namespace mvr::core
