/*
 * Folds two audio signals into {min, max} points in a pair of rings and copies captures of them to
 * a reader. In each block processf reads the control inputs, retries a capture still waiting for
 * delivery, then feeds the samples into points. Each closed point drives a state machine from
 * ARMED through CAPTURING and COMPLETE to an optional hold-off and back. sendToShm does both the
 * copy and the step out of COMPLETE, so a capture stays pending until the reader has released the
 * record. Changes of a signal or of the frozen flag go through chooseProcessFunc, which resets the
 * machine when it offers no process function.
 */
#include "src/main/model-cpp/analysis/OscilloscopeNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/OscilloscopeAtom.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

using readout::firstSample;
using readout::lastValue;

constexpr engine::PortType MONO_AUDIO = 0;
constexpr engine::PortType INTEGER_EVENTS = 24;
constexpr engine::PortType NOTE_EVENTS = 12;

} // namespace

OscilloscopeNode::OscilloscopeNode(OscilloscopeAtom const* atom)
    : SharedMemoryAnalysisAtomNode(atom), mFrozen(atom->getIsFrozen()) {}

engine::PortType OscilloscopeNode::getInPortType(unsigned int index) const {
    // The entries follow the order of the Inport enum, and processf and readInputs cast each port
    // accordingly, so the two must change together.
    static constexpr engine::PortType types[INPORTS] = {MONO_AUDIO,     MONO_AUDIO,     MONO_AUDIO, MONO_AUDIO,
                                                        MONO_AUDIO,     INTEGER_EVENTS, MONO_AUDIO, MONO_AUDIO,
                                                        INTEGER_EVENTS, INTEGER_EVENTS, NOTE_EVENTS};
    return index < INPORTS ? types[index] : NO_PORT_TYPE;
}

void OscilloscopeNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index >= INPORTS)
        return;
    mInputs[index] = outport;
    // Only the two signals decide whether there is a process function; the other ports are looked
    // up through mInputs in every block, null meaning that the last value stays.
    if (index == SIGNAL_A || index == SIGNAL_B)
        reconfigureAndNotifyParent();
}

void OscilloscopeNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A frozen message without an argument falls through to the base class and leaves mFrozen as
    // it was.
    if (message == SET_FROZEN && arguments != nullptr && arguments->getCount() > 0) {
        mFrozen = arguments->getBool(0);
        reconfigureAndNotifyParent();
        return;
    }
    SharedMemoryAnalysisAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc OscilloscopeNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (isUpdatedByEngine() && mInputs[SIGNAL_A] != nullptr && mInputs[SIGNAL_B] != nullptr && !mFrozen)
        return engine::ProcessableAndProcessFunc::of(this, &OscilloscopeNode::processf);
    reset();
    return {};
}

// The state is ARMED before the send, so the whole ring is offered rather than part of a capture.
// The points themselves are not cleared.
void OscilloscopeNode::reset() {
    mPosition = 0;
    mNextPoint = mStep;
    mSampleCounter = 0;
    mSyncStart = 0;
    mState = ARMED;
    mToCapture = 0;
    mHoldOffLength = 0;
    mHoldOffCountdown = 0;
    sendToShm();
}

void OscilloscopeNode::startProcessing() {
    SharedMemoryAnalysisAtomNode::startProcessing();
    reset();
}

// The step is the length of a point in 1/256 samples, chosen so that 675 points span two periods.
// At 48000 Hz a 20 Hz signal gives 1820, about 7.1 samples a point. A 440 Hz signal would give 82,
// so the lower bound of 256 applies: one sample a point, and more than two periods in view. Zero,
// negative or NaN frequencies also end at 256.
void OscilloscopeNode::setFreq(float hz, double sampleRate) {
    mFrequency = hz;
    double const step = hz > 0.0f ? sampleRate * 512.0 / (double(hz) * POINTS) : 0.0;
    mStep = std::max<int32_t>(256, step < 2147483647.0 ? int32_t(step) : 2147483647);
}

// A shorter hold-off also cuts a countdown already running, and one cut to zero re-arms at once; a
// longer one applies from the next trigger. 0.01 s at 48000 Hz is 480 samples.
void OscilloscopeNode::setHoldOff(float seconds, double sampleRate) {
    mHoldOffLength = std::max<int32_t>(0, int32_t(double(seconds) * sampleRate));
    if (mHoldOffLength < mHoldOffCountdown) {
        mHoldOffCountdown = mHoldOffLength;
        if (mHoldOffCountdown == 0 && mState == HOLD_OFF_STATE)
            mState = ARMED;
    }
}

void OscilloscopeNode::readInputs(engine::Context const* context) {
    double const rate = context->getSampleRate();
    if (mInputs[FREQUENCY] != nullptr) {
        float const hz = firstSample(mInputs[FREQUENCY]);
        if (hz != mFrequency)
            setFreq(hz, rate);
    }
    if (mInputs[TRIGGER_MODE] != nullptr)
        mMode = lastValue(mInputs[TRIGGER_MODE]);
    if (mInputs[TRIGGER_SLOPE] != nullptr)
        mSlope = lastValue(mInputs[TRIGGER_SLOPE]);
    if (mInputs[TRIGGER_LEVEL] != nullptr)
        mLevel = firstSample(mInputs[TRIGGER_LEVEL]);
    if (mInputs[HOLD_OFF] != nullptr)
        setHoldOff(firstSample(mInputs[HOLD_OFF]), rate);
    // The flag is taken over only in a block with events; otherwise mFlag keeps its value.
    if (auto const* flag = static_cast<engine::DiscreteParameterOutport const*>(mInputs[FLAG]))
        if (flag->hasEventsInThisBlock())
            mFlag = lastValue(flag) != 0 ? 1 : 0;
    if (mInputs[VALUE_A] != nullptr)
        mValueA = firstSample(mInputs[VALUE_A]);
    if (mInputs[VALUE_B] != nullptr)
        mValueB = firstSample(mInputs[VALUE_B]);
}

bool OscilloscopeNode::checkTrigger(bool noteAtFrame) const {
    // After a restart the two newest points must both be new, or the comparison would span a gap
    // in the signal. Free running has no trigger.
    if (mPosition < 2 * int64_t(mStep) || mMode == FREE_RUNNING)
        return false;
    // Besides the note itself, each later multiple of the period since mSyncStart fires, provided
    // that a point closes within that very sample, since this is asked only when points close.
    if (mMode == NOTE_SYNC)
        return noteAtFrame || std::fmod(double(mSampleCounter - mSyncStart), mSyncPeriod) < 1.0;
    Point const* ring = mRing[mMode == TRIGGER_A ? 0 : 1];
    // Adding POINTS before subtracting keeps the index from going negative when mWriteIndex is 0
    // or 1.
    Point const& last = ring[(mWriteIndex + POINTS - 1) % POINTS];
    Point const& before = ring[(mWriteIndex + POINTS - 2) % POINTS];
    float const v = mLevel;
    // With the level strictly inside both points the signal swings across it within each of them,
    // so no direction can be told and the slope is ignored.
    if (before.min < v && v < before.max && last.min < v && v < last.max)
        return true;
    // A rise needs the whole earlier point at or below the level and the whole latest one above
    // it: for level 0, {-0.3, -0.1} followed by {0.05, 0.2}. The fall below is the mirror image.
    if (mSlope == 0)
        return before.max <= v && v < last.min;
    return before.min >= v && v > last.max;
}

bool OscilloscopeNode::sendToShm() {
    auto* record = static_cast<unsigned char*>(getRecord(RECORD_BYTES));
    if (record == nullptr)
        return false;
    record[1] = mFlag;
    std::memcpy(record + 8, &mValueA, sizeof mValueA);
    std::memcpy(record + 12, &mValueB, sizeof mValueB);
    // The reader's release of the last capture (its store of 0) before anything is copied over it.
    if (__atomic_load_n(record, __ATOMIC_ACQUIRE) != 0)
        return false;
    record[2] = uint8_t(mMode & 0xFF);
    std::memcpy(record + 4, &mLevel, sizeof mLevel);
    // During a capture only its points so far are sent. With 600 still to come and mWriteIndex
    // 100, n is 75 and start is 700 % 675 = 25, so slots 25 to 99 go out. In the other states
    // mWriteIndex is the oldest slot, and the full ring goes out from there in time order.
    int32_t const n = mState == CAPTURING ? POINTS - mToCapture : POINTS;
    int const start = mState == CAPTURING ? (mWriteIndex + mToCapture) % POINTS : mWriteIndex;
    std::memcpy(record + 16, &n, sizeof n);
    for (int i = 0; i < n; ++i) {
        int const at = (start + i) % POINTS;
        std::memcpy(record + 20 + size_t(i) * sizeof(Point), &mRing[0][at], sizeof(Point));
        // Signal B starts at 20 + 675 x 8 = 5420 however few points are sent.
        std::memcpy(record + 5420 + size_t(i) * sizeof(Point), &mRing[1][at], sizeof(Point));
    }
    // Everything above is visible to a reader that sees the 2.
    __atomic_store_n(record, uint8_t(2), __ATOMIC_RELEASE);
    // Delivery, not the last captured point, ends COMPLETE, so the hold-off begins to count only
    // now.
    if (mState == COMPLETE)
        mState = mHoldOffCountdown > 0 ? HOLD_OFF_STATE : ARMED;
    return true;
}

// Audio thread.
void OscilloscopeNode::processf(engine::Context const* context) {
    readInputs(context);
    auto restartPoints = [this] {
        mStartNewPoint = true;
        mPosition = 0;
        mNextPoint = mStep;
    };
    uint32_t const frames = context->getLen();
    // Until the reader takes the finished capture the block is skipped, which keeps the ring from
    // being overwritten. Points restart because the skipped samples leave a gap, while the sample
    // counter moves on to keep the note period in phase.
    if (mState == COMPLETE && !sendToShm()) {
        restartPoints();
        mSampleCounter += frames;
        return;
    }
    // Both casts rely on chooseProcessFunc, which installs this function only with both signals
    // connected.
    engine::AudioBuffer const* signals[2] = {static_cast<engine::AudioOutport const*>(mInputs[SIGNAL_A])->getBuffer(),
                                             static_cast<engine::AudioOutport const*>(mInputs[SIGNAL_B])->getBuffer()};
    if (signals[0] == nullptr || signals[1] == nullptr)
        return;
    auto const* notes = mInputs[NOTES] != nullptr
                            ? static_cast<engine::EventOutport const*>(mInputs[NOTES])->getEventBuffer()
                            : nullptr;
    unsigned nextNote = 0;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        ++mSampleCounter;
        if (mState == HOLD_OFF_STATE && --mHoldOffCountdown <= 0) {
            mHoldOffCountdown = 0;
            mState = ARMED;
        }
        for (int s = 0; s < 2; ++s) {
            // A compressed buffer holds one constant, so stride 0 reads data()[0] for each frame.
            size_t const stride = signals[s]->isCompressed() ? 0 : size_t(signals[s]->state);
            float const sample = signals[s]->data()[frame * stride];
            mPoint[s].take(sample, mStartNewPoint);
        }
        mStartNewPoint = false;
        bool noteAtFrame = false;
        bool afterNoteOn = false;
        // Event times are in 1/256 samples, hence the shift. nextNote persists across frames, so
        // each event is consumed once, by the first frame that is not before it.
        for (; notes != nullptr && nextNote < notes->getCount() && (notes->getTimeAt(nextNote) >> 8) <= int(frame);
             ++nextNote) {
            auto const* note = static_cast<engine::NoteEvent const*>(notes->getRecord(nextNote));
            bool const noteOn = note->type == engine::NoteEvent::NOTE_ON;
            if (noteOn || afterNoteOn) {
                // Key 81 gives 55 Hz, a period of 872.7 samples at 48000 Hz; twelve keys higher
                // halves it.
                mSyncPeriod = context->getSampleRate() / (55.0 * std::pow(2.0, (note->key - 81) / 12.0));
                mSyncStart = mSampleCounter;
                noteAtFrame = (note->time >> 8) == int(frame);
            }
            afterNoteOn = afterNoteOn || noteOn;
        }
        mPosition += 256;
        if (mPosition < mNextPoint)
            continue;
        // Adding the step to the old target, not to mPosition, carries the fraction along: with
        // step 1820 the first points close after 8 and 15 samples, so lengths of 7 and 8 mix to
        // the right average.
        mNextPoint += mStep;
        for (int s = 0; s < 2; ++s)
            mRing[s][mWriteIndex] = Point{mPoint[s].min, mPoint[s].max};
        mWriteIndex = (mWriteIndex + 1) % POINTS;
        // A capture in progress is shown once it spans more points than half the frequency.
        auto showable = [this] { return float(POINTS - mToCapture) > mFrequency * 0.5f; };
        bool completeWriteFailed = false;
        switch (mState) {
        case ARMED:
            if (checkTrigger(noteAtFrame)) {
                mState = CAPTURING;
                // The point just stored is not counted: the capture is the 675 points after it,
                // which by its end have replaced the entire ring.
                mToCapture = POINTS;
                mHoldOffCountdown = mHoldOffLength;
                if (showable())
                    sendToShm();
            } else if (mMode == FREE_RUNNING) {
                sendToShm();
            }
            break;
        case CAPTURING:
            if (--mToCapture == 0) {
                mState = COMPLETE;
                completeWriteFailed = !sendToShm();
            } else if (showable()) {
                // A refusal can be ignored here, since the next point tries again with more of the
                // capture.
                sendToShm();
            }
            break;
        case COMPLETE:
            completeWriteFailed = !sendToShm();
            break;
        default:
            break;
        }
        mStartNewPoint = true;
        // Leaving the block at once protects the undelivered capture from new points; the next
        // block starts by retrying it. Free running carries on and lets newer points replace the
        // oldest.
        if (completeWriteFailed && mMode != FREE_RUNNING) {
            mPosition = 0;
            mNextPoint = mStep;
            return;
        }
    }
}

} // namespace mvr::core
