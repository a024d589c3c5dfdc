/*
 * Sends the transport position as MIDI timecode. While playing, processf sends a quarter frame
 * message whenever the position enters a new quarter of a timecode frame, and a full frame message
 * first if the position is not where the last ones led. While stopped it sends full frames alone,
 * when the position has moved. mLastFrame, mLastQuarterFrame and mPiece carry the sequence across
 * chunks, and computeSysex restarts it at piece 0.
 */
#include "src/main/model-cpp/transport/MidiTimecodeComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/routing/SelectableNoteSource.h"
#include "src/main/model-cpp/transport/MidiTimecodeComponent.h"
#include "src/main/model-cpp/transport/PulledMidiSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// Drop-frame timecode skips frame numbers 0 and 1 of every minute but each tenth: 17982 frames in ten
// minutes, 1798 in each minute after the first of the ten.
constexpr int64_t DROP_FRAME_TEN_MINUTES = 17982;
constexpr int64_t DROP_FRAME_MINUTE = 1798;

} // namespace

// Two events per frame are enough room: one audio frame adds at most a full frame message and a
// quarter frame.
MidiTimecodeComponentNode::MidiTimecodeComponentNode(MidiTimecodeComponent const* component)
    : ComponentNode(component), mOutport(NOTE_EVENT_PORT_TYPE, 2 * MAX_CHUNK_FRAMES) {
    if (component == nullptr)
        return;
    mRateCode = component->getRateNumber();
    mFramesPerSecond = MidiTimecodeComponent::getFpsD(mRateCode);
    mFramesPerSecondInt = MidiTimecodeComponent::getFpsI(mRateCode);
    buildPulledSourceNode(mSourceNode, component->getSourceToPull(), &mOutport);
}

MidiTimecodeComponentNode::~MidiTimecodeComponentNode() = default;

void MidiTimecodeComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != MidiTimecodeComponent::SET_MIDI_TIMECODE_RATE || arguments == nullptr || arguments->getCount() < 3) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    mFramesPerSecond = arguments->getDouble(0);
    // At least 1, because fieldsOf takes the frame number modulo this value.
    mFramesPerSecondInt = std::max(arguments->getInt(1), 1);
    mRateCode = arguments->getInt(2);
}

engine::ProcessableAndProcessFunc MidiTimecodeComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MidiTimecodeComponentNode::processf);
}

void MidiTimecodeComponentNode::reset() {
    // With -1 as the last frame, frame 0 counts as the expected next one, so a start at zero goes
    // straight to quarter frames, while a start at frame 1 or later sends a full frame first.
    mLastFrame = -1;
    mLastQuarterFrame = -1;
    mPiece = 0;
}

MidiTimecodeComponentNode::Fields MidiTimecodeComponentNode::fieldsOf(double seconds, int frame) const {
    if (mRateCode == DROP_FRAME_RATE_CODE) {
        // Frame 1799 keeps its number and reads 0:00:59:29; frame 1800 becomes 1802 and reads
        // 0:01:00:02. Frame 17982 becomes 18000, exactly ten minutes. Negative positions read as
        // zero.
        int64_t const n = std::max(frame, 0);
        int64_t const tens = n / DROP_FRAME_TEN_MINUTES;
        int64_t const rest = n % DROP_FRAME_TEN_MINUTES;
        // The frame's number as 30-frame timecode counts it, with the dropped numbers skipped.
        int64_t const number = n + 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / DROP_FRAME_MINUTE) : 0);
        return Fields{int32_t(number / 108000 % 24), int32_t(number / 1800 % 60), int32_t(number / 30 % 60),
                      int32_t(number % 30)};
    }
    // Here the clock fields come from the time and the frame from the count: 61.5 s at 25 frames
    // per second is frame 1537, which gives 0:01:01 and frame 12.
    auto const whole = int64_t(std::floor(seconds));
    return Fields{int32_t(whole / 3600 % 24), int32_t(whole / 60 % 60), int32_t(whole % 60),
                  int32_t(frame % mFramesPerSecondInt)};
}

void MidiTimecodeComponentNode::computeSysex(double seconds, int frame, int frameIndex) {
    mLastFrame = frame;
    mLastQuarterFrame = -1;
    mPiece = 0;
    Fields const fields = fieldsOf(seconds, frame);
    // The hours byte also carries the rate in bits 5 and 6: rate 1 at hour 10 gives 0x2A.
    uint8_t const message[10] = {0xF0,
                                 0x7F,
                                 0x7F,
                                 0x01,
                                 0x01,
                                 uint8_t(((mRateCode << 5) & 0x60) | fields.hours),
                                 uint8_t(fields.minutes),
                                 uint8_t(fields.seconds),
                                 uint8_t(fields.frames),
                                 0xF7};
    engine::NoteEvent event;
    event.time = frameTime(frameIndex);
    event.type = engine::NoteEvent::SYSEX;
    event.midi = int32_t(sizeof message);
    std::memcpy(event.reserved, message, sizeof message);
    noteBufferOf(&mOutport)->addEvent(event);
}

void MidiTimecodeComponentNode::sendQuarterFrame(int frameIndex) {
    int32_t nibble = 0;
    switch (mPiece) {
    case 0:
        nibble = mFrames & 0x0F;
        break;
    case 1:
        nibble = mFrames >> 4;
        break;
    case 2:
        nibble = mSeconds & 0x0F;
        break;
    case 3:
        nibble = mSeconds >> 4;
        break;
    case 4:
        nibble = mMinutes & 0x0F;
        break;
    case 5:
        nibble = mMinutes >> 4;
        break;
    case 6:
        nibble = mHours & 0x0F;
        break;
    default:
        // The last piece holds the rate above the top bit of the hours: rate 3 at hour 20 gives
        // nibble 7, so the data byte is 0x77.
        nibble = ((mRateCode * 2) & 6) | (mHours >> 4);
        break;
    }
    engine::NoteEvent event;
    event.time = frameTime(frameIndex);
    event.type = engine::NoteEvent::WRAPPED_MIDI;
    event.channel = 0;
    event.midi = 0xF1 | (((mPiece << 4) | nibble) << 8);
    noteBufferOf(&mOutport)->addEvent(event);
}

// Real-time.
void MidiTimecodeComponentNode::processf(engine::Context const* context) {
    noteBufferOf(&mOutport)->clear();
    double t = context->getTimeInSeconds();
    if (!context->isPlaying()) {
        mRunning = false;
        auto const f = int(std::floor(mFramesPerSecond * t));
        // Standing still or moving on by a single frame sends nothing. mLastFrame keeps the frame
        // last sent, so a second single step is then two frames away and does send.
        if (f < mLastFrame || f > mLastFrame + 1)
            computeSysex(t, f, 0);
        return;
    }
    if (!mRunning) {
        mRunning = true;
        reset();
    }
    unsigned int const len = std::min(context->getLen(), MAX_CHUNK_FRAMES);
    double const frameDuration = context->getInvSampleRate();
    for (unsigned int i = 0; i < len; ++i) {
        auto const f = int(std::floor(mFramesPerSecond * t));
        auto const q = int(std::floor(4.0 * mFramesPerSecond * t));
        if (f < mLastFrame || f > mLastFrame + 1) {
            computeSysex(t, f, int(i));
            // The quarter frames that follow step the expected frame on after their pieces 3 and 7; it
            // starts where piece 3 lands one frame later, as after a start at zero. Counted from this
            // frame, piece 3 would expect the next frame while the position may still be in this one,
            // and a full frame would go out again every other frame.
            mLastFrame = int32_t(std::floor((q + 3) / 4.0)) - 1;
        }
        // A full frame sets mLastQuarterFrame back to -1, so piece 0 follows it in the same audio
        // frame.
        if (q != mLastQuarterFrame) {
            mLastQuarterFrame = q;
            // The fields are taken once for all eight pieces. A set of eight lasts two timecode
            // frames, and reading the time anew for each piece could mix digits of different
            // frames.
            if (mPiece == 0) {
                Fields const fields = fieldsOf(t, f);
                mHours = uint8_t(fields.hours);
                mMinutes = uint8_t(fields.minutes);
                mSeconds = uint8_t(fields.seconds);
                mFrames = uint8_t(fields.frames);
            }
            sendQuarterFrame(int(i));
            // Four pieces span one timecode frame, so the expected frame moves on twice in each
            // set of eight.
            if (mPiece == 3 || mPiece == 7)
                ++mLastFrame;
            mPiece = (mPiece + 1) & 7;
        }
        // The time is summed within the chunk and read from the context again at the next one, so
        // rounding errors do not build up over a long playback.
        t += frameDuration;
    }
}

} // namespace mvr::core
