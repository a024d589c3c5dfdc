/*
 * Holds a track's launcher state in plain fields and writes it out in each processed block. The
 * setters only store state, start time, loop count and follow-action time; processf turns beat
 * times into beats and lays the values down byte by byte.
 */
#include "src/main/model-cpp/track/TrackFeedbackNode.h"

#include "src/main/cpp/core/Context.h"

#include <cstring>

namespace mvr::core {

namespace {

constexpr double BEAT = 4294967296.0; // 2^32 beat-time units

// Little-endian whatever the host: the application reads the bytes as they stand.
void putLittleEndian(unsigned char* at, uint32_t value) {
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void putFloat(unsigned char* at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putLittleEndian(at, bits);
}

} // namespace

void TrackFeedbackNode::setLauncherClipPlayStarted(engine::BeatTime beatTime) {
    mState = PLAYING;
    mStart = beatTime;
    mLoopCount = 0;
    mTimeUntilFollowAction = 0;
}

void TrackFeedbackNode::setLauncherClipRecordStarted(engine::BeatTime beatTime) {
    mState = RECORDING;
    mStart = beatTime;
    mLoopCount = 0;
    mTimeUntilFollowAction = 0;
}

void TrackFeedbackNode::setLauncherClipStopped() {
    mState = STOPPED;
    mStart = 0;
    mLoopCount = 0;
    mTimeUntilFollowAction = 0;
}

void TrackFeedbackNode::setLauncherClipTimeUntilFollowAction(engine::BeatTime beatTime) {
    mFollowActionPending = true;
    mTimeUntilFollowAction = beatTime;
}

void TrackFeedbackNode::clearLauncherClipFollowAction() {
    mFollowActionPending = false;
    mTimeUntilFollowAction = 0;
}

engine::ProcessableAndProcessFunc TrackFeedbackNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &TrackFeedbackNode::processf);
}

// Audio thread.
void TrackFeedbackNode::processf(engine::Context const* context) {
    auto* record = static_cast<unsigned char*>(getSharedMemory());
    if (record == nullptr)
        return;
    record[0] = mState;
    // The offsets 1, 5 and 10 are not multiples of four, so the values are written as bytes, not
    // through wider pointers.
    putLittleEndian(record + 1, static_cast<uint32_t>(mLoopCount));
    // The difference is in 2^32 units per beat: a clip started at beat 8 and read at beat 10.5
    // gives 2.5.
    double const sinceStart =
            mState == STOPPED ? 0.0 : double(context->getBeatTimeSteadyAt(0) - mStart) / BEAT;
    putFloat(record + 5, float(sinceStart));
    record[9] = mFollowActionPending ? 1 : 0;
    putFloat(record + 10, float(double(mTimeUntilFollowAction) / BEAT));
}

} // namespace mvr::core
