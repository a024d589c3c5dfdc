/*
 * Measures peak and mean square of each block, lets them fall over time and publishes them on
 * polled blocks with a clip light and a peak hold. Once a written readout is all zero, processf
 * sets mSilent and requests a new choice; chooseProcessFunc then drops the function unless the
 * input has relevant data. clearReadout zeroes the levels but carries a positive peak hold over,
 * and RESET_PEAK_HOLD is what clears that.
 */
#include "src/main/model-cpp/analysis/VuMeterNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

// The order and sizes of these fields are the layout in shared memory: peaks at 0, RMS at 8, clip
// at 16, peak hold at 20, 24 bytes in all.
struct Record {
    float peak[2];
    float rms[2];
    int32_t clip;
    float peakHold;
};
static_assert(sizeof(Record) == VuMeterNode::RECORD_BYTES);

// A decaying level only approaches zero; turning small values into exact zeros lets the readout
// become all zero, the condition for mSilent.
float floored(float value) {
    return value <= VuMeterNode::FLOOR ? 0.0f : value;
}

} // namespace

VuMeterNode::VuMeterNode(VuMeterAtom const* atom)
    : SharedMemoryAnalysisAtomNode(atom), mChannelCount(atom->getNumChannels()) {}

void VuMeterNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case RESET_PEAK_HOLD:
        // The pending peak has to go too, or the next write would put it back into the hold.
        mPeakSinceWrite = 0.0f;
        if (auto* record = static_cast<Record*>(getRecord(RECORD_BYTES)))
            record->peakHold = 0.0f;
        break;
    case SET_CHANNEL_COUNT:
        if (arguments != nullptr && arguments->getCount() > 0)
            mChannelCount = arguments->getInt(0);
        break;
    default:
        SharedMemoryAnalysisAtomNode::onMessage(message, arguments);
    }
}

void VuMeterNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mInput = static_cast<engine::AudioOutport const*>(outport);
    reconfigureAndNotifyParent();
}

void VuMeterNode::setInputHasRelevantData(int port, bool hasData) {
    if (port != 0)
        return;
    mInputRelevant = hasData;
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc VuMeterNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // An input that has lost its relevant data is still processed until the readout has fallen to
    // zero, so the meter decays instead of dropping at once.
    if (isUpdatedByEngine() && mInput != nullptr && (mInputRelevant || !mSilent))
        return engine::ProcessableAndProcessFunc::of(this, &VuMeterNode::processf);
    clearReadout();
    mSilent = true;
    return {};
}

void VuMeterNode::clearBuffers() {
    clearReadout();
    if (getRecord(RECORD_BYTES) != nullptr) {
        mSilent = true;
        reconfigureAndNotifyParent();
    }
}

void VuMeterNode::stopProcessing() {
    SharedMemoryAnalysisAtomNode::stopProcessing();
    clearReadout();
}

bool VuMeterNode::isSilent() const {
    int const channels = std::min<int32_t>(mChannelCount, 8);
    for (int c = 0; c < channels; ++c)
        if (mPeak[c] != 0.0f && mMeanSquare[c] != 0.0f)
            return false;
    return true;
}

void VuMeterNode::clearReadout() {
    mPeak[0] = mPeak[1] = mMeanSquare[0] = mMeanSquare[1] = 0.0f;
    if (auto* record = static_cast<Record*>(getRecord(RECORD_BYTES))) {
        // The comparison also turns a negative or NaN hold into 0.
        float const hold = record->peakHold > 0.0f ? record->peakHold : 0.0f;
        *record = Record{{0.0f, 0.0f}, {0.0f, 0.0f}, 0, hold};
    }
}

// Audio thread.
void VuMeterNode::processf(engine::Context const* context) {
    engine::AudioBuffer const* buffer = mInput->getBuffer();
    if (buffer == nullptr)
        return;
    uint32_t const frames = context->getLen();
    if (frames != mCachedLength) {
        mCachedLength = frames;
        float const seconds = float(frames) / float(context->getSampleRate());
        // The peak falls to a tenth in 0.4 seconds, whatever the block length: 480 frames at 48000
        // Hz last 0.01 s and give 0.1^0.025, about 0.944. The power is recomputed only when the
        // length changes.
        mDecay = std::pow(0.1f, 2.5f * seconds);
        mDecaySquared = mDecay * mDecay;
    }
    uint32_t const channels = buffer->getChannels();
    bool const stereo = channels == 2;
    float blockPeak[2] = {0.0f, 0.0f};
    float blockSquare[2] = {0.0f, 0.0f};
    float const* data = buffer->data();
    // A compressed buffer has one constant value per channel, so its magnitude is the block's peak
    // and its square already the mean square.
    if (buffer->isCompressed()) {
        bool allZero = true;
        for (uint32_t c = 0; c < channels; ++c)
            allZero = allZero && data[c] == 0.0f;
        if (allZero && isSilent())
            return;
        for (uint32_t c = 0; c < channels; ++c) {
            int const slot = stereo ? int(c) : 0;
            blockPeak[slot] = std::max(blockPeak[slot], std::fabs(data[c]));
            blockSquare[slot] = std::max(blockSquare[slot], data[c] * data[c]);
        }
    } else {
        size_t const samples = size_t(frames) * channels;
        for (size_t i = 0; i < samples; ++i) {
            // Samples are interleaved: with two channels the lowest bit of the index picks the
            // channel, and any other count shares slot 0.
            int const slot = stereo ? int(i & 1) : 0;
            float const x = data[i];
            blockPeak[slot] = std::max(blockPeak[slot], std::fabs(x));
            blockSquare[slot] += x * x;
        }
        blockSquare[0] *= context->getInvLen();
        blockSquare[1] *= context->getInvLen();
    }
    // Gathered on every block, because writes happen on few of them and a peak in between would
    // otherwise miss the hold.
    mPeakSinceWrite = std::max({mPeakSinceWrite, blockPeak[0], blockPeak[1]});
    int const slots = stereo ? 2 : 1;
    for (int c = 0; c < slots; ++c) {
        if (mHasHistory) {
            // The peak rises at once and falls by mDecay, while the mean square moves gradually
            // both ways. The squared factor keeps their fall alike: with mDecay 0.9, silence after
            // 1.0 gives a peak of 0.9 and a mean square of 0.81, whose root is 0.9.
            mPeak[c] = std::max(blockPeak[c], mDecay * mPeak[c]);
            mMeanSquare[c] = mDecaySquared * mMeanSquare[c] + (1.0f - mDecaySquared) * blockSquare[c];
        } else {
            // The first block sets the levels outright, with nothing to decay from.
            mPeak[c] = blockPeak[c];
            mMeanSquare[c] = blockSquare[c];
        }
    }
    bool const clipped = mPeak[0] > 1.0f || (stereo && mPeak[1] > 1.0f);
    // Five, since the next unclipped poll counts down before it tests: a clip between polls lights
    // 4, 3, 2 and 1, then goes dark at 0. A clip on a poll lights that one and, from 4, three
    // more.
    if (clipped)
        mClipCountdown = 5;
    if (context->shouldPoll() || !mHasHistory) {
        int32_t indicator = 0;
        if (clipped) {
            mClipCountdown = 4;
            indicator = 1;
        } else if (mClipCountdown > 0) {
            --mClipCountdown;
            indicator = mClipCountdown > 0 ? 1 : 0;
        }
        if (auto* record = static_cast<Record*>(getRecord(RECORD_BYTES))) {
            // The hold is merged with the one in the record, so a write can raise it but not lower
            // it.
            Record out{{floored(mPeak[0]), floored(mPeak[1])},
                       {floored(std::sqrt(mMeanSquare[0])), floored(std::sqrt(mMeanSquare[1]))},
                       indicator,
                       std::max(mPeakSinceWrite, record->peakHold)};
            std::memcpy(record, &out, sizeof out);
            bool const silent = out.peak[0] == 0.0f && out.peak[1] == 0.0f && out.rms[0] == 0.0f && out.rms[1] == 0.0f;
            mSilent = silent;
            // Lets chooseProcessFunc drop this function if the input has no relevant data;
            // otherwise it is chosen again.
            if (silent)
                reconfigureAndNotifyParent();
            // Cleared only after a write, so without a record the peak goes on gathering.
            mPeakSinceWrite = 0.0f;
        }
    }
    mHasHistory = true;
}

} // namespace mvr::core
