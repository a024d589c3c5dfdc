/*
 * Plays the event records of one clip at a time, turning instrument records into note events on an
 * outport and audio records into calls on two audio players, whose output it scales with fades. A
 * start scans the records before its position to find what is held across it, and processing walks
 * on from the last record passed, rendering audio up to a record before acting on it. Stops can
 * queue releases, so that a start in the same block takes them back and the sound goes on. In a
 * block beforeProcess comes first, then the ranges in rising order, then afterProcess, which sends
 * the releases still queued.
 */
#include "src/main/model-cpp/sequencer/NoteSequencer.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

// Beat times are fixed point with 32 fractional bits, so dividing by this gives beats. Slopes are
// per beat: a change of 1 over a length of 2^33, two beats, is a slope of 0.5.
constexpr double TWO_POW_32 = 4294967296.0;

engine::NoteEvent noteEvent(engine::time_fx1616 time, int32_t type, int32_t channel, int32_t key, float value,
                            int32_t rampLength) {
    engine::NoteEvent event;
    event.time = time;
    event.type = type;
    event.channel = channel;
    event.key = key;
    event.transition.value = value;
    event.transition.transitionTimeInSamples = rampLength;
    return event;
}

void send(engine::EventOutport& outport, engine::NoteEvent const& event) {
    // The cast is unchecked, so the outport must hold a buffer of note events.
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(outport.getEventBuffer())->addEvent(event);
}

// S(x) = x^2 (3 - 2x) of x clamped to [0, 1].
float smoothStep(float x) {
    // The clamp lets a fade run past its end: a gain of -0.3 gives 0. In between, 0.25 gives
    // 0.0625 * 2.5 = 0.15625.
    float c = std::clamp(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// The options of an audio note-on, from its flag word.
struct AudioNoteOptions {
    // Bit 3 is ignored. Flags 0x0312 give reverse false, first true, third false,
    // preserveTransients 1, grainSize 0, warpMode 3 and transientRate 0.
    explicit AudioNoteOptions(uint16_t flags)
        : reverse((flags & 1u) != 0), first((flags & 2u) != 0), third((flags & 4u) != 0),
          preserveTransients(PreserveTransientsModeEnum((flags >> 4) & 3u)), grainSize(WarpGrainSizeEnum((flags >> 6) & 3u)),
          warpMode(WarpModeEnum((flags >> 8) & 15u)), transientRate(TransientRateEnum((flags >> 12) & 15u)) {}

    bool isWarped() const { return warpMode != WarpModeEnum(0); }

    bool reverse, first, third;
    PreserveTransientsModeEnum preserveTransients;
    WarpGrainSizeEnum grainSize;
    WarpModeEnum warpMode;
    TransientRateEnum transientRate;
};

// The empty entry of the release table. Its type alone marks it as empty, so readers must test the
// type before using the other fields.
engine::NoteEvent noPendingRelease() {
    engine::NoteEvent event;
    event.type = NoteSequencer::NO_EVENT;
    return event;
}

} // namespace

// An index outside 0 to 6 gives 9, a type that isExpressionValueValid rejects and
// clampExpressionValue passes through; index 5 gives 10.
int32_t getExpressionEventType(int index) {
    static constexpr int32_t TYPES[] = {2, 3, 4, 5, 6, 10, 12};
    return index >= 0 && index < 7 ? TYPES[index] : 9;
}

// The tolerance widens the range at both ends: type 3 accepts 2.05 with a tolerance of 0.1 but not
// with 0. A NaN fails both comparisons and is rejected.
bool isExpressionValueValid(int32_t type, float value, float tolerance) {
    auto within = [value, tolerance](float low, float high) { return value >= low - tolerance && value <= high + tolerance; };
    switch (type) {
    case 2:
    case 12:
        return within(-24.0f, 24.0f);
    case 3:
        return within(0.0f, 2.0f);
    case 4:
    case 5:
        return within(-1.0f, 1.0f);
    case 6:
    case 10:
        return within(0.0f, 1.0f);
    default:
        return false;
    }
}

// These limits are not those of isExpressionValueValid: type 2 may reach 128 here but 24 there.
// Types 10 and 12 are checked there yet pass through here unclamped.
float clampExpressionValue(int32_t type, float value) {
    switch (type) {
    case 2:
        return std::clamp(value, -128.0f, 128.0f);
    case 3:
        return std::clamp(value, 0.0f, 10.0f);
    case 4:
        return std::clamp(value, -1.0f, 1.0f);
    case 5:
        return std::clamp(value, -10.0f, 10.0f);
    case 6:
        return std::clamp(value, 0.0f, 1.0f);
    default:
        return value;
    }
}

// Expression slots (audio thread).

void NoteSequencer::ExpressionInterpolator::assignAndSend(engine::Context const* ctx, engine::time_fx1616 time,
                                                          engine::EventOutport& outport, int32_t newChannel,
                                                          int32_t newKey, float newValue, float newSlope,
                                                          int32_t newType) {
    channel = newChannel;
    key = newKey;
    type = newType;
    value = newValue;
    slope = newSlope;
    remaining = 0;
    // The start value goes out as a jump, with ramp length 0, so that the ramp sendRampValue adds
    // at the same time begins from it.
    send(outport, noteEvent(time, type, channel, key, clampExpressionValue(type, value), 0));
    sendRampValue(ctx, time, outport);
    // A flat expression needs no later updates, so its slot is given back at once and just the
    // sloped ones stay busy.
    if (slope == 0.0f)
        unassign();
}

// Sends the value expected one ramp step ahead together with the step length, so the receiver
// glides there while process counts the step down.
void NoteSequencer::ExpressionInterpolator::sendRampValue(engine::Context const* ctx, engine::time_fx1616 time,
                                                          engine::EventOutport& outport) {
    if (slope == 0.0f) {
        send(outport, noteEvent(time, type, channel, key, clampExpressionValue(type, value), 0));
        remaining = 0;
        return;
    }
    // The beat time that one sample lasts at this point; a chunk time has 8 fractional bits, so
    // the shift gives the sample index.
    double perSample = double(ctx->getBeatTimeDiffAt(int(time >> 8)));
    // The target assumes that the tempo holds for the whole step. The stored value is left alone
    // here and advanced in process by the beat time that really passed, so a tempo change does not
    // build up an error.
    float next = float(double(value) + double(slope) * perSample * RAMP_STEP / TWO_POW_32);
    send(outport, noteEvent(time, type, channel, key, clampExpressionValue(type, next), RAMP_STEP));
    remaining = RAMP_STEP;
}

// Advances the value through the range and sends a new ramp whenever the countdown reaches 0. The
// ranges of a block must follow each other without gaps, as the countdown is in samples.
void NoteSequencer::ExpressionInterpolator::process(engine::Context const* ctx, engine::EventOutport& outport,
                                                    unsigned start, unsigned end) {
    if (slope == 0.0f || isFree())
        return;
    unsigned const blockEnd = ctx->getLen();
    while (true) {
        while (remaining > 0 && start < end) {
            // A piece ends at the ramp's end or the range's end, whichever is nearer: 40 samples
            // left in a range from 0 to 32 give a piece of 32 and leave 8.
            unsigned c = std::min(end, start + unsigned(remaining)) - start;
            double passed = double(ctx->getBeatTimeDurationForRange(engine::time_fx1616(start << 8),
                                                                    engine::time_fx1616((start + c) << 8)));
            value = float(double(value) + passed * double(slope) / TWO_POW_32);
            remaining -= int32_t(c);
            start += c;
        }
        // A ramp that ends exactly at the block end waits, because its successor would be stamped
        // past the last sample; the next block finds 0 remaining and sends it at its first sample.
        // If the range ends earlier in the block, the successor goes out at once at that range
        // end.
        if (remaining != 0 || start > end || (start == end && start >= blockEnd))
            return;
        sendRampValue(ctx, engine::time_fx1616(start << 8), outport);
    }
}

// Sends the value reached so far with ramp length 0, so the receiver stops there instead of
// gliding on to the target already sent.
void NoteSequencer::ExpressionInterpolator::abortInterpolation(engine::time_fx1616 time,
                                                               engine::EventOutport& outport) {
    send(outport, noteEvent(time, type, channel, key, clampExpressionValue(type, value), 0));
    unassign();
}

void NoteSequencer::ExpressionInterpolator::unassign() {
    *this = ExpressionInterpolator();
}

// The outport gets at least one frame and two channels. The release table has to start out empty,
// because sendPendingReleaseEvents sends whatever entry is not marked NO_EVENT.
NoteSequencer::NoteSequencer(unsigned blockFrames) : mAudioOutport(std::max(1u, blockFrames), 2) {
    for (auto& channel : mPendingReleases)
        channel.fill(noPendingRelease());
}

// The index must be 0 or 1. A null player is accepted and leaves that place silent; a player set
// later still gets the delay chosen earlier.
void NoteSequencer::setAudioPlayer(size_t index, std::unique_ptr<AudioPlayerProcessor> player) {
    mPlayers[index] = std::move(player);
    if (mPlayers[index])
        mPlayers[index]->setAudioProcessingDelay(mAudioProcessingDelay);
}

// The empty line makes the other overload allocate a new one, and the replaced line is freed on
// return, so this form does not belong on the audio thread.
void NoteSequencer::setAudioProcessingDelay(int samples) {
    std::unique_ptr<engine::SampleDelay> none;
    setAudioProcessingDelay(samples, none);
}

// The line carries one channel because it delays the fade gain and not the audio. Its capacity is
// at least 1 even for a delay of 0, and negative delays count as 0.
std::unique_ptr<engine::SampleDelay> NoteSequencer::createFadeLine(int samples) {
    samples = std::max(0, samples);
    auto line = std::make_unique<engine::SampleDelay>(unsigned(std::max(1, samples)), 1);
    line->setDelayTime(unsigned(samples));
    return line;
}

void NoteSequencer::setAudioProcessingDelay(int samples, std::unique_ptr<engine::SampleDelay>& line) {
    samples = std::max(0, samples);
    for (auto& player : mPlayers)
        if (player)
            player->setAudioProcessingDelay(samples);
    mAudioProcessingDelay = samples;
    // A line is used as given if it has one channel and exactly this delay; otherwise a new one is
    // allocated here. To keep the audio thread free of allocation, pass one made by createFadeLine
    // with the same sample count. After the swap the caller owns the old line.
    if (!line || line->channels() != 1 || line->delayTime() != unsigned(samples))
        line = createFadeLine(samples);
    // A new delay starts from an empty line.
    mFadeDelay.swap(line);
    // Nothing is known to be in the new line, so the shortcut in processFadeSlice has to wait
    // until enough unity gains have been pushed.
    mUnityGainsInFadeDelay = 0;
}

NoteSequencer::ExpressionInterpolator* NoteSequencer::getInstrumentNoteInterpolator(int32_t channel, int32_t key,
                                                                                    int32_t type) {
    // A free slot below mSlotsInUse is only remembered, since a slot already serving this note and
    // type may still follow and must be reused rather than doubled.
    int32_t remembered = -1;
    for (int32_t i = 0; i < int32_t(EXPRESSION_SLOTS); ++i) {
        ExpressionInterpolator& slot = mSlots[size_t(i)];
        if (slot.channel == channel && slot.key == key && slot.type == type)
            return &slot;
        if (!slot.isFree())
            continue;
        // No busy slot lies at or above mSlotsInUse, so the search can end here. With mSlotsInUse
        // at 3 and slot 1 free, a new note takes slot 3; slot 1 gets its turn once no free slot is
        // left above.
        if (i >= mSlotsInUse) {
            mSlotsInUse = i + 1;
            return &slot;
        }
        if (remembered < 0)
            remembered = i;
    }
    // Every slot is busy with another note or type, and callers must cope with null.
    if (remembered < 0)
        return nullptr;
    mSlotsInUse = std::max(mSlotsInUse, remembered + 1);
    return &mSlots[size_t(remembered)];
}

void NoteSequencer::processInstrumentExpressions(engine::Context const* ctx, unsigned start, unsigned end) {
    while (start < end) {
        // The range is cut at the nearest end of a running ramp, so that the slots advance
        // together piece by piece. With 10 and 30 samples left in a range from 0 to 64, the first
        // piece ends at sample 10.
        unsigned pieceEnd = end;
        for (int32_t i = 0; i < mSlotsInUse; ++i) {
            ExpressionInterpolator const& slot = mSlots[size_t(i)];
            // A countdown of 0 must not count here, because it would make an empty piece and the
            // loop would stand still.
            if (!slot.isFree() && slot.remaining > 0)
                pieceEnd = std::min(pieceEnd, start + unsigned(slot.remaining));
        }
        int32_t highest = -1;
        for (int32_t i = 0; i < mSlotsInUse; ++i) {
            if (mSlots[size_t(i)].isFree())
                continue;
            mSlots[size_t(i)].process(ctx, mNoteOutport, start, pieceEnd);
            highest = i;
        }
        // Slots that became free at the top drop out of later scans. The bound has to stay above
        // the highest busy slot, or its ramp would no longer advance.
        mSlotsInUse = std::max(highest + 1, 1);
        start = pieceEnd;
    }
}

// Each busy slot sends the value it has reached before it is freed, so no receiver keeps gliding
// after a stop.
void NoteSequencer::abortInstrumentNoteInterpolators(engine::time_fx1616 time) {
    for (int32_t i = 0; i < mSlotsInUse; ++i)
        if (!mSlots[size_t(i)].isFree())
            mSlots[size_t(i)].abortInterpolation(time, mNoteOutport);
    mSlotsInUse = 0;
}

// Playback (audio thread).

void NoteSequencer::sendNote(engine::time_fx1616 time, int32_t type, int32_t channel, int32_t key, float value) {
    send(mNoteOutport, noteEvent(time, type, channel, key, value, 0));
}

bool NoteSequencer::hasSoundingNotes() const {
    for (auto const& channel : mPlayingNotes)
        if (channel.any())
            return true;
    return false;
}

// The gain then moves in processFadeSlice. Four beats give a slope of 0.25 per beat, and a length
// of 0 or less leaves the current fade as it is. Call this after startClip, which resets the inner
// fade.
void NoteSequencer::startInnerFadeIn(engine::BeatTime length) {
    if (length <= 0)
        return;
    mInnerFadeGain = 0.0f;
    mInnerFadeSlope = float(TWO_POW_32 / double(length));
}

void NoteSequencer::startInnerFadeOut(engine::BeatTime length) {
    if (length <= 0)
        return;
    // The gain is not stopped at 0: it runs on below, where smoothStep turns it into silence,
    // until the inner fade is set anew.
    mInnerFadeGain = 1.0f;
    mInnerFadeSlope = float(-TWO_POW_32 / double(length));
}

// The fade may have begun before now, in which case it is entered midway. A fade that is already
// over or has no length changes nothing.
void NoteSequencer::startLauncherFadeIn(engine::BeatTime start, engine::BeatTime length, engine::BeatTime now) {
    if (length <= 0 || now - start >= length)
        return;
    mLauncherFadeSlope = float(TWO_POW_32 / double(length));
    // One beat into a fade of four beats gives 0.25. If the start still lies ahead the gain is
    // negative, which smoothStep keeps silent until the start is reached.
    mLauncherFadeGain = float(double(now - start) / TWO_POW_32 * double(mLauncherFadeSlope));
}

void NoteSequencer::startLauncherFadeOut(engine::BeatTime start, engine::BeatTime length, engine::BeatTime now) {
    if (length <= 0 || now - start >= length)
        return;
    mLauncherFadeSlope = float(-TWO_POW_32 / double(length));
    // One beat into four gives 1 - 0.25 = 0.75. A start still ahead gives more than 1, which
    // smoothStep holds at full level until then.
    mLauncherFadeGain = float(double(now - start) / TWO_POW_32 * double(mLauncherFadeSlope) + 1.0);
}

// Goes on from the point the other sequencer's launcher fade has reached. It has to follow
// startClip, which resets both values; the inner and arranger fades are not taken over.
void NoteSequencer::takeOverFadeOutLauncherClip(NoteSequencer const& other) {
    mLauncherFadeGain = other.mLauncherFadeGain;
    mLauncherFadeSlope = other.mLauncherFadeSlope;
}

// The slope stays negative after the gain has passed 0, so this remains true in silence until the
// launcher fade is set anew.
bool NoteSequencer::isFadingOutLauncherClip() const {
    bool active = mLauncherFadeGain != 1.0f || mLauncherFadeSlope != 0.0f;
    return active && mLauncherFadeSlope < 0.0f;
}

bool NoteSequencer::isStillProcessing() const {
    // Pending releases still have to go out: an owner that stopped calling would leave notes hanging.
    return mClip != nullptr || mHasPendingReleases || hasSoundingNotes() || mPlayingAudio.any();
}

double NoteSequencer::getAccentAmount() const {
    return mContent ? mContent->getAccent() : 0.0;
}

PlaybackNoteEvent const* NoteSequencer::getNextEvent() const {
    // mEventIndex is the last record already passed, with -1 before the first, so the next one is
    // always one further on.
    size_t next = size_t(mEventIndex + 1);
    return mEvents && next < mEvents->size() ? &(*mEvents)[next] : nullptr;
}

engine::BeatTime NoteSequencer::getBeatTimeOfNextEvent() const {
    PlaybackNoteEvent const* next = getNextEvent();
    // INT64_MAX stands for no event, so a caller looking for the earliest time needs no special
    // case.
    return next ? next->getTime() : INT64_MAX;
}

engine::BeatTime NoteSequencer::applyPositionWarping(engine::Context const* ctx, engine::BeatTime t) const {
    // The no-event mark must come through unchanged, as shuffling it would turn it into an
    // ordinary time.
    if (t == INT64_MAX || mContent == nullptr || !mContent->getShuffle())
        return t;
    return ctx->applyShuffleToBeatTime(t);
}

// Stop the old clip before calling this: the playing notes are cleared here without note-offs, and
// it is the stop that queues their releases. A null clip is accepted and leaves the sequencer
// without events.
void NoteSequencer::startClip(engine::Context const* ctx, engine::time_fx1616 time, engine::BeatTime eventTime,
                              NoteClipEventNode* clip, engine::BeatTime contentPosition,
                              engine::BeatTime fadePosition, bool arrangerClip) {
    mClip = clip;
    // Content of another type gives null here, and the clip then plays no events.
    mContent = clip ? dynamic_cast<NoteClipContentTimelineNode*>(clip->getClipContentTimeline()) : nullptr;
    mIsInstrumentClip = clip != nullptr && clip->isInstrumentNoteClip();
    mIsAudioClip = clip != nullptr && !mIsInstrumentClip;
    mEvents = mContent ? mContent->getPlaybackEvents() : nullptr;
    mEffectiveEnd = INT64_MAX;
    mHasFadeEvents = arrangerClip && clip != nullptr;
    mFadeEvents = mHasFadeEvents ? clip->getFadeEventList() : nullptr;
    if (arrangerClip && clip != nullptr) {
        ClipCueMarkerTimelineNode const* cues = mContent ? mContent->getCueMarkerTimeline() : nullptr;
        // In content time: a play start at beat 1 and a duration of 4 beats give an end at beat 5.
        // Without an arranger clip the end stays at INT64_MAX.
        mEffectiveEnd = (cues ? cues->getPlayStartTime() : 0) + clip->getDuration();
    }
    for (auto& channel : mPlayingNotes)
        channel.reset();
    // Reset before startPlaying, which may enter an arranger fade midway and sets both values
    // itself.
    mArrangerFadeGain = 1.0f;
    mArrangerFadeSlope = 0.0f;
    // Stops the old audio voice before the start, so a launched audio clip begins with a new
    // voice. Other starts leave the stop pending, which lets startPlayingPartialAudioEvent carry
    // the voice on.
    if (!arrangerClip && mIsAudioClip)
        sendPendingReleaseEvents(ctx);
    startPlaying(ctx, time, eventTime, contentPosition, fadePosition);
    // The start drops the inner and launcher fades of the previous clip, so fades meant for this
    // one have to be set after startClip returns.
    mInnerFadeGain = 1.0f;
    mInnerFadeSlope = 0.0f;
    mLauncherFadeGain = 1.0f;
    mLauncherFadeSlope = 0.0f;
}

// Finds the state at the given position by running through the earlier records, takes back the
// releases of notes still held there, and then sends the remaining releases.
void NoteSequencer::startPlaying(engine::Context const* ctx, engine::time_fx1616 time, engine::BeatTime eventTime,
                                 engine::BeatTime contentPosition, engine::BeatTime fadePosition) {
    mContentPosition = contentPosition;
    mFadePosition = fadePosition;
    mEventIndex = -1;
    for (auto& channel : mStartNotes)
        channel.reset();
    mStartAudio.reset();
    size_t const count = mEvents ? mEvents->size() : 0;
    // The records must be sorted by time, as the scan ends at the first one not before the
    // position. A note from beat 0 to 2 is held at position 1; records at the position itself are
    // left for processTimelineIteration.
    for (size_t i = 0; i < count; ++i) {
        PlaybackNoteEvent const& record = (*mEvents)[i];
        if (record.getTime() >= contentPosition)
            break;
        // The masks keep the channel and key inside the note tables. Audio records use their key
        // as a player number and are tested for less than 2 instead.
        size_t channel = record.getChannel() & 15u;
        size_t key = record.getKey() & 127u;
        if (record.getKind() == PlaybackNoteEvent::INSTRUMENT_NOTE_ON) {
            mStartNotes[channel][key] = true;
            mStartNoteIndex[channel][key] = int32_t(i);
        } else if (record.getKind() == PlaybackNoteEvent::INSTRUMENT_NOTE_OFF) {
            mStartNotes[channel][key] = false;
        } else if (record.getKind() == PlaybackNoteEvent::AUDIO_NOTE_ON && record.getKey() < 2) {
            mStartAudio[record.getKey()] = true;
            mStartAudioIndex[record.getKey()] = int32_t(i);
        } else if (record.getKind() == PlaybackNoteEvent::AUDIO_NOTE_OFF && record.getKey() < 2) {
            mStartAudio[record.getKey()] = false;
        }
        mEventIndex = int32_t(i);
    }
    if (mHasFadeEvents) {
        mFadeEventIndex = -1;
        size_t const fades = mFadeEvents ? mFadeEvents->size() : 0;
        for (size_t i = 0; i < fades; ++i) {
            PlaybackNoteEvent const& record = (*mFadeEvents)[i];
            if (record.getTime() >= fadePosition)
                break;
            if (record.getKind() == PlaybackNoteEvent::SEQUENCER_VALUE) {
                mArrangerFadeSlope = record.getSecondValue();
                // The last fade record before the position is carried forward to it: a gain of 0
                // with slope 0.25, two beats earlier, gives 0.5.
                mArrangerFadeGain = float(double(record.getFirstValue()) +
                                          double(fadePosition - record.getTime()) * double(record.getSecondValue()) /
                                              TWO_POW_32);
            }
            mFadeEventIndex = int32_t(i);
        }
    }
    // A note that began before the position is normally not started late. It is when the setting
    // allows it and the transport has just started or jumped.
    bool const partial = mvr::engine_configuration::EngineConfiguration::playPartialNotes() &&
                         (ctx->isTransportStart() || ctx->hasTransportJumped());
    for (size_t channel = 0; channel < size_t(CHANNELS); ++channel) {
        if (mStartNotes[channel].none())
            continue;
        for (size_t key = 0; key < size_t(KEYS); ++key) {
            if (!mStartNotes[channel][key])
                continue;
            engine::NoteEvent& pending = mPendingReleases[channel][key];
            if (pending.type != NO_EVENT) {
                // Released by the stop before this start: it sounds on.
                pending = noPendingRelease();
                mPlayingNotes[channel][key] = true;
            } else if (partial) {
                startPlayingPartialNoteEvent(ctx, time, size_t(mStartNoteIndex[channel][key]));
            }
        }
    }
    // Held audio is entered midway whatever the setting for partial notes says. The record index
    // of the scan leads back to the stream and the flags.
    for (size_t player = 0; player < 2; ++player)
        if (mStartAudio[player])
            startPlayingPartialAudioEvent(ctx, time, size_t(mStartAudioIndex[player]));
    // This has to follow the loops above, which take back what sounds on; sent earlier, the
    // releases would cut off the very notes that continue.
    sendPendingReleaseEvents(ctx);
    // The given position belongs to eventTime, while playing goes on from the sample at `time`, so
    // the small difference is added. It comes last because the partial starts above work with the
    // position as given.
    mContentPosition += ctx->getBeatTimeAtTime(time) - eventTime;
}

void NoteSequencer::startPlayingPartialNoteEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index) {
    PlaybackNoteEvent const& noteOn = (*mEvents)[index];
    uint8_t const channel = noteOn.getChannel();
    uint8_t const key = noteOn.getKey();
    // Looks ahead for the note-off, since the note's whole length decides and not what is left of
    // it. A note of at most SHORTEST_PARTIAL_NOTE is left out; one without a note-off is started.
    for (size_t j = size_t(mEventIndex + 1); j < mEvents->size(); ++j) {
        PlaybackNoteEvent const& record = (*mEvents)[j];
        if (record.getKind() != PlaybackNoteEvent::INSTRUMENT_NOTE_OFF || record.getChannel() != channel ||
            record.getKey() != key)
            continue;
        if (record.getTime() - noteOn.getTime() <= SHORTEST_PARTIAL_NOTE)
            return;
        break;
    }
    processInstrumentNoteOnEvent(ctx, time, noteOn);
    // Expressions passed since the note-on are caught up after it, because they need a sounding
    // note.
    for (size_t j = index + 1; j <= size_t(mEventIndex); ++j) {
        PlaybackNoteEvent const& record = (*mEvents)[j];
        if (record.getKind() != PlaybackNoteEvent::NOTE_EXPRESSION || record.getChannel() != channel ||
            record.getKey() != key)
            continue;
        int32_t type = getExpressionEventType(record.getExpressionType());
        // The ramp is entered where it would be by now: 0.2 with slope 0.1, three beats later,
        // gives 0.5.
        float value = float(double(record.getFirstValue()) +
                            double(record.getSecondValue()) * double(mContentPosition - record.getTime()) / TWO_POW_32);
        // A ramp that would have left its range by now is skipped rather than clamped.
        if (!isExpressionValueValid(type, value, 0.0f) || !mPlayingNotes[channel][key])
            continue;
        // A later record of the same type finds the slot of the earlier one and replaces it, so
        // the last one passed wins.
        if (ExpressionInterpolator* slot = getInstrumentNoteInterpolator(channel, key, type))
            slot->assignAndSend(ctx, time, mNoteOutport, channel, key, value, record.getSecondValue(), type);
    }
}

// Expression ends go out at once, while the note-offs wait in the release table for the next start
// or flush.
void NoteSequencer::stopPlaying(engine::Context const* ctx, engine::time_fx1616 time, bool deferred) {
    killAllVoices(ctx, time, deferred);
    abortInstrumentNoteInterpolators(time);
}

void NoteSequencer::stopClip(engine::Context const* ctx, engine::time_fx1616 time, bool deferred) {
    stopPlaying(ctx, time, deferred);
    // This has to happen before mContent is cleared below.
    if (mShouldSendPosition && mContent != nullptr)
        mContent->setSequencerPlaybackPosition(-engine::BEAT_TIME_ONE_QUARTER);
    // The fade gains and mPlayingAudio are left as they are, so an audio tail goes on sounding and
    // fading in process without a clip.
    mEvents = nullptr;
    mFadeEvents = nullptr;
    mHasFadeEvents = false;
    mClip = nullptr;
    mContent = nullptr;
    mEffectiveEnd = INT64_MAX;
    mIsAudioClip = false;
    mIsInstrumentClip = false;
}

// The player's playing bit stays set, so its tail is rendered until the player itself reports that
// it is done. Clearing the pending stop keeps a later flush from stopping it twice.
void NoteSequencer::stopAudioPlayerNow(engine::Context const* ctx, size_t player) {
    if (mPlayers[player])
        mPlayers[player]->stop(ctx, false);
    mPendingAudioStops[player] = nullptr;
}

// `deferred` concerns the audio players alone; note-offs are queued in either case. Until the next
// start or flush the queued notes go on sounding, although their playing bits are already cleared.
void NoteSequencer::killAllVoices(engine::Context const* ctx, engine::time_fx1616 time, bool deferred) {
    mKillingVoices = true;
    for (size_t channel = 0; channel < size_t(CHANNELS); ++channel) {
        if (mPlayingNotes[channel].none())
            continue;
        for (size_t key = 0; key < size_t(KEYS); ++key) {
            if (!mPlayingNotes[channel][key])
                continue;
            // The event keeps the time of the stop, whenever it is sent later in the block.
            mPendingReleases[channel][key] =
                noteEvent(time, engine::NoteEvent::NOTE_OFF, int32_t(channel), int32_t(key), 0.5f, 0);
            mHasPendingReleases = true;
        }
        mPlayingNotes[channel].reset();
    }
    for (size_t player = 0; player < 2; ++player) {
        if (!mPlayingAudio[player] || !mPlayers[player])
            continue;
        if (deferred) {
            // The stream is remembered so that a start in the same block can tell whether it would
            // play the same one and may keep the voice.
            mPendingAudioStops[player] = mPlayers[player]->getSampleStream();
            mHasPendingReleases = true;
        } else {
            stopAudioPlayerNow(ctx, player);
        }
    }
    mKillingVoices = false;
}

void NoteSequencer::sendPendingReleaseEvents(engine::Context const* ctx) {
    // The flag spares the walk over the whole table in the blocks where nothing was stopped.
    if (!mHasPendingReleases)
        return;
    for (size_t channel = 0; channel < size_t(CHANNELS); ++channel) {
        for (size_t key = 0; key < size_t(KEYS); ++key) {
            engine::NoteEvent& pending = mPendingReleases[channel][key];
            if (pending.type == NO_EVENT)
                continue;
            // A start that wanted this note to go on has emptied its entry already, so what is
            // found here really ends.
            send(mNoteOutport, pending);
            pending = noPendingRelease();
            mPlayingNotes[channel][key] = false;
        }
    }
    for (size_t player = 0; player < 2; ++player)
        if (mPendingAudioStops[player] != nullptr)
            stopAudioPlayerNow(ctx, player);
    mHasPendingReleases = false;
}

// Runs once before the ranges of a block; later it would wipe note events already written.
void NoteSequencer::beforeProcess(engine::Context const* ctx) {
    mNoteOutport.getEventBuffer()->clear();
    if (mContent == nullptr)
        return;
    PlaybackEventList const* fades = mHasFadeEvents && mClip ? mClip->getFadeEventList() : nullptr;
    // The lists are compared by address, so new content is noticed by its new list and an
    // unchanged one costs just this test.
    if (mContent->getPlaybackEvents() == mEvents && fades == mFadeEvents)
        return;
    // New content or fades (even the same bytes): play on from the same position.
    mEvents = mContent->getPlaybackEvents();
    mFadeEvents = fades;
    // The deferred stop and the restart belong together: notes and audio that the new list still
    // holds at this position are taken back from the queue and sound on, while the others are
    // released.
    killAllVoices(ctx, 0, true);
    abortInstrumentNoteInterpolators(0);
    startPlaying(ctx, 0, ctx->getBeatTimeAt(0), mContentPosition, mFadePosition);
}

// Runs once after the last range. A stop in this block that no start followed is sent here, so no
// note is left hanging.
void NoteSequencer::afterProcess(engine::Context const* ctx) {
    sendPendingReleaseEvents(ctx);
    // No player rendered in this block, so the buffer can be handed on as cleared.
    if (!mProducedAudio)
        mAudioOutport.getBuffer()->clear();
}

void NoteSequencer::process(engine::Context const* ctx, unsigned start, unsigned end) {
    if (ctx->isTransportStop())
        mAudioOutport.getBuffer()->clear();
    // For part of a block the tail path is taken even without audio, because it silences just that
    // range, whereas clearing the buffer would also wipe what other ranges rendered.
    if (mClip == nullptr) {
        // Audio tails and fades go on.
        if (start != 0 || end != ctx->getLen() || mPlayingAudio.any())
            processTimeBetweenEvents(ctx, start, end);
        else
            mAudioOutport.getBuffer()->clear();
        return;
    }
    // While the transport stands still no record is passed and the content position does not move.
    if (!ctx->isPlaying())
        return;
    // Reported once per block, from its first range, with the position at the block start.
    if (start == 0 && mShouldSendPosition && mContent != nullptr)
        mContent->setSequencerPlaybackPosition(mContentPosition);
    processTimelineIteration(ctx, start, end);
}

// Splits the range at its records, so that a record acts from its own sample on and the audio
// before it is rendered with the old state.
void NoteSequencer::processTimelineIteration(engine::Context const* ctx, unsigned start, unsigned end) {
    if (start >= end)
        return;
    auto const from = engine::time_fx1616(start << 8);
    auto const to = engine::time_fx1616(end << 8);
    engine::BeatTime const whole = ctx->getBeatTimeDurationForRange(from, to);
    // A record must lie before the last sample to be taken. In 64 samples of length d, one at
    // 63.5d stays for the next range, where it is late and plays on the first sample.
    engine::BeatTime const toLastSample = ctx->getBeatTimeDurationForRange(from, to - 256);
    unsigned previous = start;
    while (PlaybackNoteEvent const* next = getNextEvent()) {
        engine::BeatTime const time = next->getTime();
        if (time == INT64_MAX || applyPositionWarping(ctx, time) >= mContentPosition + toLastSample)
            break;
        // A record that is already late gets offset 0 and plays at the start of the range instead
        // of being lost.
        engine::BeatTime offset = std::max(time, mContentPosition) - mContentPosition;
        unsigned s = unsigned(ctx->getTimeFromBeatTime(offset, from, to) >> 8);
        if (s > previous) {
            processTimeBetweenEvents(ctx, previous, s);
            previous = s;
        }
        // Records on the same sample are handled in list order with no audio between them. The
        // index moves on afterwards, so during the call mEventIndex still names the record before.
        processEvent(ctx, engine::time_fx1616(s << 8), size_t(mEventIndex + 1));
        ++mEventIndex;
    }
    if (end > previous)
        processTimeBetweenEvents(ctx, previous, end);
    // Moved once at the end, since the offsets in the loop count from the start of the range.
    mContentPosition += whole;
}

void NoteSequencer::processTimeBetweenEvents(engine::Context const* ctx, unsigned start, unsigned end) {
    engine::AudioBuffer* buffer = mAudioOutport.getBuffer();
    unsigned const frames = std::min(end, buffer->getFrames());
    // A range from sample 0 opens a new block. The flag then gathers over its ranges until
    // afterProcess reads it.
    if (start == 0)
        mProducedAudio = false;
    if (start < frames) {
        float* samples = buffer->data();
        if (buffer->isCompressed()) {
            buffer->state = 2;
            // This range renders nothing before `start`, so those frames are silenced to keep old
            // samples from showing through.
            std::fill(samples, samples + size_t(start) * 2, 0.0f);
        }
        // Silence comes first, as both players render into the same samples and there may be no
        // player at all.
        std::fill(samples + size_t(start) * 2, samples + size_t(frames) * 2, 0.0f);
        // Taken before the loop, which clears the bit of a player that finishes here; its last
        // samples still need the fade.
        bool const anyPlayer = mPlayingAudio.any();
        for (size_t player = 0; player < 2; ++player) {
            if (!mPlayingAudio[player])
                continue;
            AudioPlayerProcessor* audio = mPlayers[player].get();
            if (audio != nullptr && audio->isStillProcessing()) {
                audio->processRange(ctx, start, frames, samples);
                mProducedAudio = true;
            }
            // Asked again after rendering, so a player that has just run out is not called for the
            // next range.
            if (audio == nullptr || !audio->isStillProcessing())
                mPlayingAudio[player] = false;
        }
        // An audio clip runs its fades even while no player sounds, so that the fade position
        // keeps up with the content.
        if (anyPlayer || mIsAudioClip)
            processFade(ctx, start, frames);
    }
    if (mIsInstrumentClip)
        processInstrumentExpressions(ctx, start, end);
}

void NoteSequencer::processFade(engine::Context const* ctx, unsigned start, unsigned end) {
    auto const from = engine::time_fx1616(start << 8);
    auto const to = engine::time_fx1616(end << 8);
    engine::BeatTime const whole = ctx->getBeatTimeDurationForRange(from, to);
    engine::BeatTime const toLastSample = ctx->getBeatTimeDurationForRange(from, to - 256);
    unsigned previous = start;
    // Walks the fade list by the same rules as processTimelineIteration, with its own position and
    // index.
    while (mFadeEvents != nullptr && size_t(mFadeEventIndex + 1) < mFadeEvents->size()) {
        PlaybackNoteEvent const& next = (*mFadeEvents)[size_t(mFadeEventIndex + 1)];
        if (next.getTime() == INT64_MAX || next.getTime() >= mFadePosition + toLastSample)
            break;
        engine::BeatTime offset = std::max(next.getTime(), mFadePosition) - mFadePosition;
        unsigned s = std::min(end, unsigned(ctx->getTimeFromBeatTime(offset, from, to) >> 8));
        if (s > previous) {
            processFadeSlice(ctx, previous, s);
            previous = s;
        }
        // Only fade records act here: any other kind in the fade list is no note of this clip.
        if (next.getKind() == PlaybackNoteEvent::SEQUENCER_VALUE) {
            // A fade record sets level and slope together, so the level may jump here; the slice
            // before it was finished with the old values.
            mArrangerFadeGain = next.getFirstValue();
            mArrangerFadeSlope = next.getSecondValue();
        }
        ++mFadeEventIndex;
    }
    if (end > previous)
        processFadeSlice(ctx, previous, end);
    mFadePosition += whole;
}

void NoteSequencer::processFadeSlice(engine::Context const* ctx, unsigned start, unsigned end) {
    if (end <= start)
        return;
    // No fade moves and the delay line gives back only unity: every sample keeps its value, so the
    // slice costs this test and the line's writes instead of a gain per sample.
    bool const atRest = mLauncherFadeGain == 1.0f && mLauncherFadeSlope == 0.0f && mInnerFadeGain == 1.0f &&
                        mInnerFadeSlope == 0.0f && mArrangerFadeGain == 1.0f && mArrangerFadeSlope == 0.0f;
    // Counting the unity gains shows what the line will give back: with a delay of 256 and 200 of
    // them pushed since a fade, older gains are still inside and the samples must go through the
    // loop.
    if (atRest && (!mFadeDelay || mUnityGainsInFadeDelay >= mFadeDelay->delayTime())) {
        if (mFadeDelay) {
            mFadeDelay->pushRepeated(1.0f, end - start);
            // The cap at the line's size is enough for the test above and keeps the count from
            // overflowing in a long rest.
            mUnityGainsInFadeDelay = std::min(mUnityGainsInFadeDelay + (end - start), mFadeDelay->ringFrames());
        }
        return;
    }
    float* samples = mAudioOutport.getBuffer()->data();
    unsigned const unityLimit = mFadeDelay ? mFadeDelay->ringFrames() : 0;
    for (unsigned i = start; i < end; ++i) {
        float const p = float(double(ctx->getBeatTimeDiffAt(int(i))) / TWO_POW_32);
        // The launcher fade takes precedence: while it is active the arranger gain is neither
        // applied nor moved. The inner fade takes part in both of the first two cases.
        bool const launcher = mLauncherFadeGain != 1.0f || mLauncherFadeSlope != 0.0f;
        bool const inner = mInnerFadeGain != 1.0f || mInnerFadeSlope != 0.0f;
        bool const arranger = mArrangerFadeGain != 1.0f || mArrangerFadeSlope != 0.0f;
        float gain = 1.0f;
        if (launcher) {
            // The gain is read before it moves, so the first sample gets the fade's starting
            // level.
            gain = smoothStep(mLauncherFadeGain) * smoothStep(mInnerFadeGain);
            mLauncherFadeGain += mLauncherFadeSlope * p;
            mInnerFadeGain += mInnerFadeSlope * p;
            // A finished fade-in is set to exactly 1 with no slope, which lets the at-rest test
            // succeed again. A fade-out has no such end and stays at silence.
            if (mLauncherFadeSlope > 0.0f && mLauncherFadeGain >= 1.0f) {
                mLauncherFadeGain = 1.0f;
                mLauncherFadeSlope = 0.0f;
            }
        } else if (inner) {
            // The arranger gain acts linearly here, unlike the inner fade, which is shaped by
            // smoothStep.
            gain = mArrangerFadeGain * smoothStep(mInnerFadeGain);
            mArrangerFadeGain += mArrangerFadeSlope * p;
            mInnerFadeGain += mInnerFadeSlope * p;
        } else if (arranger) {
            gain = mArrangerFadeGain;
            mArrangerFadeGain += mArrangerFadeSlope * p;
        }
        // The line has the same delay as the players, so a gain meets the audio it was computed
        // for.
        float const delayed = mFadeDelay ? mFadeDelay->pushAndRead(gain) : gain;
        // Counts the unity gains in a row; a single other gain starts it again from 0.
        mUnityGainsInFadeDelay = gain != 1.0f ? 0 : std::min(mUnityGainsInFadeDelay + 1, unityLimit);
        samples[size_t(i) * 2] *= delayed;
        samples[size_t(i) * 2 + 1] *= delayed;
    }
}

void NoteSequencer::processEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index) {
    PlaybackNoteEvent const& record = (*mEvents)[index];
    // Audio records use the key as the player number. It is checked before use, since instrument
    // keys reach far beyond 1.
    size_t const player = record.getKey();
    switch (record.getKind()) {
    case PlaybackNoteEvent::AUDIO_NOTE_ON:
        processAudioNoteOnEvent(ctx, time, index);
        break;
    case PlaybackNoteEvent::AUDIO_NOTE_OFF:
        // The playing bit is left set, so that the player's tail is still rendered.
        if (player < 2 && mPlayers[player])
            mPlayers[player]->stop(ctx, false);
        break;
    case PlaybackNoteEvent::AUDIO_WARP:
        processAudioWarpEvent(ctx, record);
        break;
    case PlaybackNoteEvent::FORMANT_RESOLUTION:
        if (player < 2 && mPlayingAudio[player] && mPlayers[player])
            mPlayers[player]->setFormantEnvelopeResolution(int(std::lround(record.getFirstValue())));
        break;
    case PlaybackNoteEvent::INSTRUMENT_NOTE_ON:
        processInstrumentNoteOnEvent(ctx, time, record);
        break;
    case PlaybackNoteEvent::INSTRUMENT_NOTE_OFF:
        processInstrumentNoteOffEvent(time, record);
        break;
    case PlaybackNoteEvent::NOTE_EXPRESSION:
        processNoteExpressionEvent(ctx, time, record);
        break;
    case PlaybackNoteEvent::SEQUENCER_VALUE:
        mArrangerFadeGain = record.getFirstValue();
        mArrangerFadeSlope = record.getSecondValue();
        break;
    default:
        break;
    }
}

void NoteSequencer::processInstrumentNoteOnEvent(engine::Context const* ctx, engine::time_fx1616 time,
                                                 PlaybackNoteEvent const& record) {
    size_t const channel = record.getChannel() & 15u;
    size_t const key = record.getKey() & 127u;
    engine::NoteEvent& pending = mPendingReleases[channel][key];
    // The note was stopped earlier in this block and its note-off is not out yet. Dropping it lets
    // the note sound on, with no new note-on and with its old velocity.
    if (pending.type == engine::NoteEvent::NOTE_OFF) {
        pending = noPendingRelease();
        mPlayingNotes[channel][key] = true;
        return;
    }
    // The same key struck again is released first, so that every note-on gets its own note-off.
    if (mPlayingNotes[channel][key])
        sendNote(time, engine::NoteEvent::NOTE_OFF, int32_t(channel), int32_t(key), 0.5f);
    double velocity = record.getFirstValue();
    if (mContent != nullptr)
        velocity += double(ctx->getAccentAt(int(time >> 8))) * mContent->getAccent();
    // An accent of 0.5 at this sample and a content amount of 0.4 add 0.2, so a velocity of 0.9
    // would be 1.1 and is held at 1.
    sendNote(time, engine::NoteEvent::NOTE_ON, int32_t(channel), int32_t(key), float(std::clamp(velocity, 0.0, 1.0)));
    mPlayingNotes[channel][key] = true;
}

void NoteSequencer::processInstrumentNoteOffEvent(engine::time_fx1616 time, PlaybackNoteEvent const& record) {
    size_t const channel = record.getChannel() & 15u;
    size_t const key = record.getKey() & 127u;
    // A note-off whose note was not started here, such as one that began before the clip's start,
    // is dropped.
    if (!mPlayingNotes[channel][key])
        return;
    sendNote(time, engine::NoteEvent::NOTE_OFF, int32_t(channel), int32_t(key), record.getFirstValue());
    mPlayingNotes[channel][key] = false;
}

void NoteSequencer::processNoteExpressionEvent(engine::Context const* ctx, engine::time_fx1616 time,
                                               PlaybackNoteEvent const& record) {
    size_t const channel = record.getChannel() & 15u;
    size_t const key = record.getKey() & 127u;
    int32_t type = getExpressionEventType(record.getExpressionType());
    // Key 0 or 1 can also mean a player, so the expression goes to a sounding player of that
    // number and, further down, to a sounding note of that key.
    if (record.getKey() < 2 && mPlayingAudio[record.getKey()] && mPlayers[record.getKey()])
        mPlayers[record.getKey()]->setExpression(type, record.getFirstValue(), record.getSecondValue());
    if (!mPlayingNotes[channel][key])
        return;
    // With every slot busy the expression is dropped.
    if (ExpressionInterpolator* slot = getInstrumentNoteInterpolator(int32_t(channel), int32_t(key), type))
        slot->assignAndSend(ctx, time, mNoteOutport, int32_t(channel), int32_t(key), record.getFirstValue(),
                            record.getSecondValue(), type);
}

} // namespace mvr::core

namespace mvr::core {

void NoteSequencer::processAudioNoteOnEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index) {
    PlaybackNoteEvent const& record = (*mEvents)[index];
    size_t const player = record.getKey();
    if (player > 1)
        return;
    // The waiting stop must be carried out before the new start, or the flush at the end of the
    // block would stop the new voice instead.
    if (mPendingAudioStops[player] != nullptr)
        stopAudioPlayerNow(ctx, player);
    engine::SampleMediaItem* item = mEvents->getSampleMediaItem(index);
    engine::SampleStream* stream = item ? item->getSampleStream() : nullptr;
    // With no stream or no player nothing starts, and the flags and the playing bit stay as they
    // were.
    if (stream == nullptr || !mPlayers[player])
        return;
    AudioNoteOptions const options(record.getFlags());
    // A warped clip passes zeros, as its first and second values are not used for the start.
    float const a = options.isWarped() ? 0.0f : record.getFirstValue();
    float const b = options.isWarped() ? 0.0f : record.getSecondValue();
    mPlayers[player]->start(stream, mEvents->getOnsetTimeline(index), false, options.warpMode, options.preserveTransients,
                            options.transientRate, options.grainSize, options.first, options.reverse, options.third,
                            time, a, b);
    // Kept for processAudioWarpEvent, which takes the warp mode of the running voice from here.
    mAudioFlags[player] = record.getFlags();
    mPlayingAudio[player] = true;
}

void NoteSequencer::processAudioWarpEvent(engine::Context const* ctx, PlaybackNoteEvent const& record) {
    size_t const player = record.getKey();
    if (player > 1 || !mPlayingAudio[player] || !mPlayers[player])
        return;
    if (AudioNoteOptions(mAudioFlags[player]).isWarped())
        mPlayers[player]->setWarpMarker(record.getFirstValue(), record.getSecondValue());
    else
        mPlayers[player]->setWarpMarker(record.getFirstValue() + record.getSecondValue() * ctx->getSecondsPerBeat(), 0.0);
}

// Works out where the voice would be by now and then either carries on the voice that was about to
// stop or starts a new one there.
void NoteSequencer::startPlayingPartialAudioEvent(engine::Context const* ctx, engine::time_fx1616 time, size_t index) {
    PlaybackNoteEvent const& noteOn = (*mEvents)[index];
    size_t const player = noteOn.getKey();
    if (player > 1)
        return;
    AudioNoteOptions const options(noteOn.getFlags());
    double position = 0.0;
    double rate = 0.0;
    // Each warp record passed since the note-on overwrites the result, so the last one before the
    // position counts.
    for (size_t j = index + 1; j <= size_t(mEventIndex); ++j) {
        PlaybackNoteEvent const& warp = (*mEvents)[j];
        if (warp.getKind() != PlaybackNoteEvent::AUDIO_WARP || warp.getKey() != player)
            continue;
        double const a = warp.getFirstValue();
        double const b = warp.getSecondValue();
        if (options.isWarped()) {
            // A position of 2 with rate 0.5, four beats later, gives 4.
            position = a + double(mContentPosition - warp.getTime()) * b / TWO_POW_32;
            rate = b;
        } else {
            // The second value is a lead in beats. With the marker one beat back and a lead of 1,
            // two beats have elapsed; at 0.5 seconds per beat a first value of 3 gives 4, or 2 in
            // reverse.
            double const elapsed = (double(mContentPosition) + b * TWO_POW_32 - double(warp.getTime())) / TWO_POW_32;
            position = options.reverse ? a - elapsed * ctx->getSecondsPerBeat() : a + elapsed * ctx->getSecondsPerBeat();
            rate = 0.0;
        }
    }
    AudioPlayerProcessor* audio = mPlayers[player].get();
    engine::SampleMediaItem* item = mEvents->getSampleMediaItem(index);
    engine::SampleStream* stream = item ? item->getSampleStream() : nullptr;
    // The old voice goes on if its stop is still pending, the stream is the same one and the
    // player accepts the new options, position and rate.
    bool const continues = audio != nullptr && mPendingAudioStops[player] != nullptr &&
                           stream == mPendingAudioStops[player] &&
                           audio->shouldContinueOldVoice(options.warpMode, options.preserveTransients,
                                                         options.transientRate, options.grainSize, options.first,
                                                         options.reverse, options.third, position, rate);
    if (continues) {
        audio->setSampleStopTime(options.isWarped() ? 0.0f : noteOn.getFirstValue());
        // Without this the next flush would stop the voice that was just kept.
        mPendingAudioStops[player] = nullptr;
        mPlayingAudio[player] = true;
        mAudioFlags[player] = noteOn.getFlags();
    } else {
        processAudioNoteOnEvent(ctx, time, index);
    }
    if (audio == nullptr || !mPlayingAudio[player])
        return;
    // Follows the start or the take-over, because the marker places the voice that is now running.
    audio->setWarpMarker(position, rate);
    if (item == nullptr)
        return;
    // Settings passed since the note-on are caught up in list order, so the last of a kind stands.
    // Expressions are carried forward along their slope; the formant resolution is taken as it is.
    for (size_t j = index + 1; j <= size_t(mEventIndex); ++j) {
        PlaybackNoteEvent const& record = (*mEvents)[j];
        if (record.getKey() != player)
            continue;
        if (record.getKind() == PlaybackNoteEvent::NOTE_EXPRESSION) {
            double value = double(record.getFirstValue()) +
                           double(record.getSecondValue()) * double(mContentPosition - record.getTime()) / TWO_POW_32;
            audio->setExpression(getExpressionEventType(record.getExpressionType()), value, record.getSecondValue());
        } else if (record.getKind() == PlaybackNoteEvent::FORMANT_RESOLUTION) {
            audio->setFormantEnvelopeResolution(int(std::lround(record.getFirstValue())));
        }
    }
}

} // namespace mvr::core
