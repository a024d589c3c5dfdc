// Plays the content of one note clip on the audio thread: its playback records, in time order, become
// note events on the note outport (instrument notes and their expressions). Notes released by a stop
// wait as pending releases until the end of the block, so that a note the next start plays again sounds
// on without a gap. Expressions with a slope ramp in steps of 128 samples, each step one event that
// announces the value at its end. A plain class owned by the note lane chain; nothing allocates during
// playback except when the note outport's buffer doubles.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/AudioPlayerProcessor.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace engine {
class Context;
class SampleStream;
} // namespace engine

namespace mvr::core {

class NoteClipContentTimelineNode;
class NoteClipEventNode;
class PlaybackEventList;
class PlaybackNoteEvent;

// The note event type of expression index 0..6; 9 (none) for any other.
int32_t getExpressionEventType(int index);
// Whether value lies in the range of the expression type, widened by tolerance on both sides.
bool isExpressionValueValid(int32_t type, float value, float tolerance);
// The value as it is sent for the type.
float clampExpressionValue(int32_t type, float value);

class NoteSequencer {
public:
    static constexpr size_t EXPRESSION_SLOTS = 160;
    static constexpr int32_t RAMP_STEP = 128;
    static constexpr unsigned int NOTE_OUTPORT_CAPACITY = 32;
    static constexpr int CHANNELS = 16;
    static constexpr int KEYS = 128;
    static constexpr int32_t NO_EVENT = 9;
    // A note shorter than this (beat time) is not started from inside.
    static constexpr engine::BeatTime SHORTEST_PARTIAL_NOTE = (engine::BeatTime(1) << 31) - 1;

    // One running expression of one note: the value at the start of the current ramp step, its slope
    // (value units per quarter note; 0 means no ramp) and the samples left in the step.
    struct ExpressionInterpolator {
        int32_t channel = -1;
        int32_t key = -1;
        int32_t type = -1;
        float value = 0;
        float slope = 0;
        int32_t remaining = 0;

        bool isFree() const { return key == -1; }
        void assignAndSend(engine::Context const* ctx, engine::time_fx1616 time, engine::EventOutport& outport,
                           int32_t channel, int32_t key, float value, float slope, int32_t type);
        void sendRampValue(engine::Context const* ctx, engine::time_fx1616 time, engine::EventOutport& outport);
        void process(engine::Context const* ctx, engine::EventOutport& outport, unsigned start, unsigned end);
        void abortInterpolation(engine::time_fx1616 time, engine::EventOutport& outport);
        void unassign();
    };

    // blockFrames: the engine's block size, the length of the audio outport.
    explicit NoteSequencer(unsigned blockFrames);
    NoteSequencer(NoteSequencer const&) = delete;
    NoteSequencer& operator=(NoteSequencer const&) = delete;

    void startClip(engine::Context const* ctx, engine::time_fx1616 time, engine::BeatTime eventTime,
                   NoteClipEventNode* clip, engine::BeatTime contentPosition, engine::BeatTime fadePosition,
                   bool arrangerClip);
    void stopClip(engine::Context const* ctx, engine::time_fx1616 time, bool deferred);
    void stopPlaying(engine::Context const* ctx, engine::time_fx1616 time, bool deferred);
    // Samples [start, end) of the block.
    void process(engine::Context const* ctx, unsigned start, unsigned end);
    void beforeProcess(engine::Context const* ctx);
    void afterProcess(engine::Context const* ctx);
    void sendPendingReleaseEvents(engine::Context const* ctx);
    void killAllVoices(engine::Context const* ctx, engine::time_fx1616 time, bool deferred);

    // Expression slots.
    // The slot of the note's expression type, else the first free one; null when all are busy (the
    // expression is then dropped).
    ExpressionInterpolator* getInstrumentNoteInterpolator(int32_t channel, int32_t key, int32_t type);
    void processInstrumentExpressions(engine::Context const* ctx, unsigned start, unsigned end);
    void abortInstrumentNoteInterpolators(engine::time_fx1616 time);
    int32_t getExpressionSlotsInUse() const { return mSlotsInUse; }
    ExpressionInterpolator const& getExpressionSlot(size_t index) const { return mSlots[index]; }

    // Fades: gain 1 and slope 0 (per quarter note) is an inactive fade.
    void startInnerFadeIn(engine::BeatTime length);
    void startInnerFadeOut(engine::BeatTime length);
    // The fade began at start; now is the current beat time relative to the same origin.
    void startLauncherFadeIn(engine::BeatTime start, engine::BeatTime length, engine::BeatTime now);
    void startLauncherFadeOut(engine::BeatTime start, engine::BeatTime length, engine::BeatTime now);
    void takeOverFadeOutLauncherClip(NoteSequencer const& other);
    bool isFadingOutLauncherClip() const;
    float getInnerFadeGain() const { return mInnerFadeGain; }
    float getInnerFadeSlope() const { return mInnerFadeSlope; }
    float getLauncherFadeGain() const { return mLauncherFadeGain; }
    float getLauncherFadeSlope() const { return mLauncherFadeSlope; }

    // The players of audio notes 0 and 1 (owner's thread, before processing); without one, audio notes
    // of that index play nothing.
    void setAudioPlayer(size_t index, std::unique_ptr<AudioPlayerProcessor> player);
    AudioPlayerProcessor* getAudioPlayer(size_t index) const { return mPlayers[index].get(); }
    // The fade gain is delayed by as much as the players deliver their audio late (owner's thread).
    void setAudioProcessingDelay(int samples);
    // The fade gain's delay line for a delay of `samples`, made off the audio thread.
    static std::unique_ptr<engine::SampleDelay> createFadeLine(int samples);
    // As setAudioProcessingDelay(samples), taking the line from `line` (made with createFadeLine) and
    // leaving the replaced one there, so that the audio thread may call it; a missing or unfitting line
    // is made here.
    void setAudioProcessingDelay(int samples, std::unique_ptr<engine::SampleDelay>& line);
    engine::AudioOutport* getAudioOutport() { return &mAudioOutport; }
    bool isPlayingAudio(size_t player) const { return mPlayingAudio[player]; }
    bool producedAudio() const { return mProducedAudio; }

    void setShouldSendPosition(bool send) { mShouldSendPosition = send; }
    bool shouldSendPosition() const { return mShouldSendPosition; }
    bool hasSoundingNotes() const;
    engine::EventOutport* getNoteOutport() { return &mNoteOutport; }
    bool isPlayingClip() const { return mClip != nullptr; }
    bool isStillProcessing() const;
    bool isKillingVoices() const { return mKillingVoices; }
    bool isPlayingNote(int channel, int key) const { return mPlayingNotes[size_t(channel)][size_t(key)]; }
    double getAccentAmount() const;
    engine::BeatTime getContentPosition() const { return mContentPosition; }
    PlaybackNoteEvent const* getNextEvent() const;
    engine::BeatTime getBeatTimeOfNextEvent() const;
    engine::BeatTime computeEffectiveEndPosition(engine::BeatTime t) const { return t < mEffectiveEnd ? t : mEffectiveEnd; }

private:
    void startPlaying(engine::Context const* ctx, engine::time_fx1616 time, engine::BeatTime eventTime,
                      engine::BeatTime contentPosition, engine::BeatTime fadePosition);
    void processTimelineIteration(engine::Context const* ctx, unsigned start, unsigned end);
    void processTimeBetweenEvents(engine::Context const* ctx, unsigned start, unsigned end);
    void processEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index);
    void processAudioNoteOnEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index);
    void processAudioWarpEvent(engine::Context const* ctx, PlaybackNoteEvent const& record);
    void startPlayingPartialAudioEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index);
    void processFade(engine::Context const* ctx, unsigned start, unsigned end);
    void processFadeSlice(engine::Context const* ctx, unsigned start, unsigned end);
    void stopAudioPlayerNow(engine::Context const* ctx, size_t player);
    void processInstrumentNoteOnEvent(engine::Context const* ctx, engine::time_fx1616 time,
                                      PlaybackNoteEvent const& record);
    void processInstrumentNoteOffEvent(engine::time_fx1616 time, PlaybackNoteEvent const& record);
    void processNoteExpressionEvent(engine::Context const* ctx, engine::time_fx1616 time,
                                    PlaybackNoteEvent const& record);
    void startPlayingPartialNoteEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index);
    engine::BeatTime applyPositionWarping(engine::Context const* ctx, engine::BeatTime t) const;
    void sendNote(engine::time_fx1616 time, int32_t type, int32_t channel, int32_t key, float value);

    bool mShouldSendPosition = false;
    std::array<std::unique_ptr<AudioPlayerProcessor>, 2> mPlayers;
    engine::EventOutport mNoteOutport{12, NOTE_OUTPORT_CAPACITY};
    engine::AudioOutport mAudioOutport;
    NoteClipEventNode* mClip = nullptr;
    NoteClipContentTimelineNode* mContent = nullptr;
    bool mIsAudioClip = false;
    bool mIsInstrumentClip = false;
    PlaybackEventList const* mEvents = nullptr;
    PlaybackEventList const* mFadeEvents = nullptr;
    bool mHasFadeEvents = false;
    int32_t mFadeEventIndex = -1;
    engine::BeatTime mContentPosition = 0;
    engine::BeatTime mFadePosition = 0;
    engine::BeatTime mEffectiveEnd = INT64_MAX;
    std::array<std::bitset<KEYS>, CHANNELS> mPlayingNotes{};
    std::bitset<2> mPlayingAudio;
    bool mHasPendingReleases = false;
    std::array<std::array<engine::NoteEvent, KEYS>, CHANNELS> mPendingReleases{};
    std::array<engine::SampleStream*, 2> mPendingAudioStops{};
    // The flags of the note each player plays.
    std::array<uint16_t, 2> mAudioFlags{};
    float mArrangerFadeGain = 1.0f;
    float mArrangerFadeSlope = 0.0f;
    float mInnerFadeGain = 1.0f;
    float mInnerFadeSlope = 0.0f;
    float mLauncherFadeGain = 1.0f;
    float mLauncherFadeSlope = 0.0f;
    int32_t mEventIndex = -1;
    bool mKillingVoices = false;
    bool mProducedAudio = false;
    int32_t mSlotsInUse = 0;
    int32_t mAudioProcessingDelay = 0;
    std::unique_ptr<engine::SampleDelay> mFadeDelay;
    // How many of the gains written last into mFadeDelay were exactly 1 (it stops counting at the ring's
    // length): from the delay time on, the line gives back only 1.
    unsigned mUnityGainsInFadeDelay = 0;
    std::array<ExpressionInterpolator, EXPRESSION_SLOTS> mSlots{};
    // The state at a start position, built while walking the records before it.
    std::array<std::bitset<KEYS>, CHANNELS> mStartNotes{};
    std::array<std::array<int32_t, KEYS>, CHANNELS> mStartNoteIndex{};
    std::bitset<2> mStartAudio;
    std::array<int32_t, 2> mStartAudioIndex{};
};

} // namespace mvr::core
