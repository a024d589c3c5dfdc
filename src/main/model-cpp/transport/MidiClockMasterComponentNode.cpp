/*
 * Turns the transport's delayed beat, playing and tempo values into MIDI clock events, frame by
 * frame. processf clears the outport, sends Stop, Start, Continue and song position where playback
 * changes or relocates, then moves a smoothed clock position towards a target and sends a Timing
 * Clock when its count of 24ths of a quarter note changes. Model messages set the offset and the
 * two switches that processf reads. The clock part also runs while playback is stopped, so clocks
 * go on at the delayed tempo.
 */
#include "src/main/model-cpp/transport/MidiClockMasterComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/model-cpp/transport/EngineSampleRate.h"
#include "src/main/model-cpp/transport/MidiClockMasterComponent.h"
#include "src/main/model-cpp/transport/PulledMidiSource.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mvr::core {

namespace {

// Beat times are fixed point with 2^32 units to a quarter note: 6442450944 divided by this is 1.5.
constexpr double ONE_QUARTER = 4294967296.0;

} // namespace

MidiClockMasterComponentNode::MidiClockMasterComponentNode(MidiClockMasterComponent const* component)
    : ComponentNode(component), mOutport(NOTE_EVENT_PORT_TYPE, MAX_CHUNK_FRAMES * EVENTS_PER_FRAME) {
    if (component == nullptr)
        return;
    setOffsetInMillseconds(component->getOffsetInMilliseconds());
    mSendSongPosition = component->getEnableSongPositionPointer();
    mSendStartStop = component->getEnableStartStop();
    buildPulledSourceNode(mSourceNode, component->getSourceToPull(), &mOutport);
}

MidiClockMasterComponentNode::~MidiClockMasterComponentNode() = default;

void MidiClockMasterComponentNode::setOffsetInMillseconds(double milliseconds) {
    mOffsetInMilliseconds = milliseconds;
    mOffsetFrames = int32_t(0.001 * engineSampleRate() * milliseconds);
}

void MidiClockMasterComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    switch (message) {
    case MidiClockMasterComponent::SET_OFFSET_IN_MILLISECONDS:
        setOffsetInMillseconds(arguments->getDouble(0));
        break;
    case MidiClockMasterComponent::SET_ENABLE_SONG_POSITION_POINTER:
        mSendSongPosition = arguments->getBool(0);
        break;
    case MidiClockMasterComponent::SET_ENABLE_START_STOP:
        mSendStartStop = arguments->getBool(0);
        break;
    default:
        ComponentNode::onMessage(message, arguments);
        break;
    }
}

engine::ProcessableAndProcessFunc MidiClockMasterComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MidiClockMasterComponentNode::processf);
}

void MidiClockMasterComponentNode::sendMidiClock(engine::EventOutport& outport, int frame, int32_t status) {
    engine::NoteEvent event;
    event.time = frameTime(frame);
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    event.channel = status >= 0xF0 ? 0 : (status & 0x0F);
    event.key = 0;
    event.midi = status & 0xFF;
    noteBufferOf(&outport)->addEvent(event);
}

void MidiClockMasterComponentNode::sendMidiSongPosition(engine::EventOutport& outport, int frame, double position) {
    // Sixteenth notes, halves away from zero.
    auto const value = int32_t(std::round(position * 4.0));
    engine::NoteEvent event;
    event.time = frameTime(frame);
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    event.channel = 0;
    // The value goes out as 14 bits, low seven first: position 100 is 400 sixteenths, so the data
    // bytes are 0x10 and 0x03 and the word is 0x0310F2. From 4096 quarter notes on, the value
    // wraps.
    event.midi = SONG_POSITION_POINTER | ((value & 0x7F) << 8) | (((value >> 7) & 0x7F) << 16);
    noteBufferOf(&outport)->addEvent(event);
}

// Real-time.
void MidiClockMasterComponentNode::processf(engine::Context const* context) {
    noteBufferOf(&mOutport)->clear();
    engine::TypedDelay<engine::BeatTime> const* beats = context->getDelayedBeatTimesA();
    engine::TypedDelay<char> const* flags = context->getDelayedPlaying();
    engine::TypedDelay<double> const* tempos = context->getDelayedDoubles();
    if (beats == nullptr || flags == nullptr || tempos == nullptr)
        return;
    int const len = int(std::min(context->getLen(), MAX_CHUNK_FRAMES));
    int const delay = context->getTotalProcessingDelay();
    // INT32_MIN stands for no pre-roll end and is passed on without the delay, so no frame index
    // lies before it or matches it.
    int64_t const startFrame =
        context->preRollEndedAt == INT32_MIN ? int64_t(INT32_MIN) : int64_t(context->preRollEndedAt) + delay;
    double const q = context->getInvSampleRate() / 60.0;
    double const block = double(context->getFullLen());
    for (int i = 0; i < len; ++i) {
        // Delays count back from the chunk's last frame: with len 256 and delay 100, frame 0 reads
        // 355 back and frame 255 reads 100 back.
        int64_t const k = std::max(0, delay + len - 1 - i);
        double const beat = double(beats->getDelayed(k)) / ONE_QUARTER;
        bool const playing = (flags->getDelayed(k) & 1) != 0;
        bool rebased = false;
        if (!playing) {
            if (mWasPlaying) {
                if (mSendStartStop)
                    sendMidiClock(mOutport, i, STOP);
                mStopPosition = double(context->getBeatTimeAt(i)) / ONE_QUARTER;
            }
        } else if (!(i < startFrame || context->isInPreRoll)) {
            if (!mWasPlaying) {
                if (mSendSongPosition) {
                    if (mSendStartStop)
                        sendMidiClock(mOutport, i, STOP);
                    sendMidiSongPosition(mOutport, i, beat);
                }
                // After a song position the receiver resumes from there, hence Continue. Without
                // one, Continue is kept for a restart within 0.1 quarter note of the last stop:
                // after a stop at 8.0, beat 8.05 gives Continue and beat 0 gives Start.
                if (mSendStartStop)
                    sendMidiClock(mOutport, i,
                                  std::abs(mStopPosition - beat) >= 0.1 && !mSendSongPosition ? START : CONTINUE);
                mWasPlaying = true;
                rebased = true;
            } else if (mSendSongPosition && context->hasTransportJumped() && context->getTransportJumpedAt() == i) {
                if (mSendStartStop)
                    sendMidiClock(mOutport, i, STOP);
                sendMidiSongPosition(mOutport, i, beat);
                if (mSendStartStop)
                    sendMidiClock(mOutport, i, CONTINUE);
                rebased = true;
            }
        }
        if (rebased) {
            mPosition = beat;
            mTarget = beat;
            mClockPosition = beat;
        } else if (playing && i == startFrame) {
            // Pre-roll frames set mWasPlaying without sending a Start, so it goes out here, at the
            // frame where the pre-roll ends.
            if (mSendStartStop)
                sendMidiClock(mOutport, i, START);
            mPosition = beat;
            mTarget = beat;
            mClockPosition = beat;
        }
        double const step = q * tempos->getDelayed(k);
        mPosition += step;
        // The target trails the position by one full block, less the offset, so a positive offset
        // makes the clocks come earlier.
        mTarget = mPosition + (mOffsetFrames - block) * step;
        double const hi = std::min(2.0 * step, 300.0 * q);
        double const lo = std::max(0.5 * step, 20.0 * q);
        // The speed stays between half and twice the tempo and between 20 and 300 beats per
        // minute: at 120 it may run from 60 to 240. The lower limit is applied last and wins if
        // the two cross, so outside a rebase the clock position moves forward.
        mClockPosition += std::max(lo, std::min(mTarget - mClockPosition, hi));
        double const n = std::floor(24.0 * mClockPosition);
        // A rebase can move the count either way, hence the absolute value. A leap over many
        // counts sends one clock, not the ones in between.
        if (std::abs(n - mLastClockCount) >= 1.0) {
            mLastClockCount = n;
            sendMidiClock(mOutport, i, TIMING_CLOCK);
        }
        mWasPlaying = playing;
    }
}

} // namespace mvr::core
