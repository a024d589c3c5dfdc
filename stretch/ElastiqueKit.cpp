#include "stretch/ElastiqueKit.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

std::atomic<CElastiqueProV3If::Factory> CElastiqueProV3If::sFactory{&CElastiqueProV3If::createRubberBandInstance};

namespace {

using Stretcher = RubberBand::RubberBandStretcher;

class RubberBandInstance final : public CElastiqueProV3If {
public:
    // Output frames kept ahead of the requests at first: more than the stretcher makes of one hop at the
    // usual ratios. A chunk that falls short raises it.
    static constexpr int FIRST_RESERVE = 1024;
    static constexpr int MAX_RESERVE = 16384;
    // The scratch the start delay is dropped into, and the silence of the start pad, per channel.
    static constexpr int SCRATCH_FRAMES = 4096;

    RubberBandInstance(int channels, float sampleRate, int mode)
        : mChannels(channels), mSampleRate(size_t(std::lround(sampleRate))), mMode(mode),
          mScratch(new float[size_t(SCRATCH_FRAMES) * 2]()) {
        build();
    }

    int Reset() override {
        mStretcher->reset();
        mStarted = false;
        mHold = false;
        mToDrop = 0;
        mSourcePosition = 0.0;
        mReserve = FIRST_RESERVE;
        return 0;
    }
    int SetStereoInputMode(int mode) override {
        if (mode != mStereoInputMode) {
            mStereoInputMode = mode;
            build();
        }
        return 0;
    }
    int SetEnvelopeOrder(int order) override {
        mEnvelopeOrder = order;
        mStretcher->setFormantOption(order > 0 ? Stretcher::OptionFormantPreserved : Stretcher::OptionFormantShifted);
        applyFormantScale();
        return 0;
    }
    int GetCurrentTimePos() override { return int(std::floor(mSourcePosition)); }
    int SetStretchPitchQFactor(float stretch, float& pitch, bool) override {
        mHold = false;
        // The stretcher wants a finite, positive ratio.
        float const s = std::isfinite(stretch) ? std::clamp(stretch, 0.01f, 100.0f) : 100.0f;
        if (s != mStretchFactor) {
            mStretchFactor = s;
            mStretcher->setTimeRatio(double(s));
        }
        if (pitch > 0.0f && std::isfinite(pitch) && pitch != mPitch) {
            mPitch = pitch;
            mStretcher->setPitchScale(double(pitch));
            applyFormantScale();
        }
        return 0;
    }
    int SetHold(bool hold, bool) override {
        mHold = hold;
        return 0;
    }
    int SetEnvelopeFactor(float factor) override {
        if (factor > 0.0f && std::isfinite(factor) && factor != mEnvelopeFactor) {
            mEnvelopeFactor = factor;
            applyFormantScale();
        }
        return 0;
    }
    int GetFramesNeeded(int outputFrames) override {
        mRequested = std::clamp(outputFrames, 0, int(MAX_OUTPUT_FRAMES));
        if (mHold)
            return 0;
        int extra = 0;
        if (!mStarted) {
            // The ratios are set by now, as the stretcher wants them for its pad and delay.
            mStarted = true;
            pad();
            mToDrop = int(mStretcher->getStartDelay());
            // The first output comes only once the stretcher's window is full, and at first at less than
            // the ratio: twice the estimate is taken now, and the surplus only delays later requests.
            extra = int(mStretcher->getSamplesRequired()) +
                    2 * int(std::ceil(double(mToDrop + mRequested + mReserve) / double(mStretchFactor)));
        }
        int const ready = std::max(0, mStretcher->available() - mToDrop);
        int const deficit = mRequested + mReserve - ready;
        if (deficit <= 0)
            return 0;
        double const input = std::ceil(double(deficit) / double(mStretchFactor));
        int const take =
            std::max(int(std::min(input, double(MAX_INPUT_FRAMES))) + extra, int(mStretcher->getSamplesRequired()));
        return std::min(take, int(MAX_INPUT_FRAMES));
    }
    int ProcessData(float** input, int inputFrames, float** output) override {
        if (inputFrames < 0 || inputFrames > MAX_INPUT_FRAMES)
            return -1;
        if (inputFrames > 0)
            mStretcher->process(input, size_t(inputFrames), false);
        drop();
        int const n = mRequested;
        int const ready = std::min(n, std::max(0, mStretcher->available()));
        int const got = ready > 0 ? int(mStretcher->retrieve(output, size_t(ready))) : 0;
        for (int c = 0; c < mChannels; ++c)
            std::fill(output[c] + got, output[c] + n, 0.0f);
        if (got < n && !mHold && inputFrames > 0)
            mReserve = std::min(mReserve + (n - got), int(MAX_RESERVE));
        mSourcePosition += double(got) / double(mStretchFactor);
        return 0;
    }

private:
    // The stretcher of the mode and stereo input mode, with the current settings; allocates.
    void build() {
        Stretcher::Options options =
            Stretcher::OptionProcessRealTime | Stretcher::OptionThreadingNever | Stretcher::OptionEngineFiner;
        options |= mMode == 0 ? Stretcher::OptionWindowStandard : Stretcher::OptionWindowShort;
        options |= mStereoInputMode == 0 ? Stretcher::OptionChannelsTogether : Stretcher::OptionChannelsApart;
        options |= mEnvelopeOrder > 0 ? Stretcher::OptionFormantPreserved : Stretcher::OptionFormantShifted;
        mStretcher = std::make_unique<Stretcher>(mSampleRate, size_t(mChannels), options, double(mStretchFactor),
                                                 double(mPitch));
        mStretcher->setMaxProcessSize(size_t(MAX_INPUT_FRAMES));
        prime();
        mFormantScale = -1.0;
        applyFormantScale();
        Reset();
    }
    // The stretcher sizes some of its buffers on first use of a pitch or ratio range: silence at the
    // extremes the engine passes, here, so that no later change allocates on a stretch task.
    void prime() {
        std::fill(mScratch.get(), mScratch.get() + size_t(SCRATCH_FRAMES) * 2, 0.0f);
        float* scratch[2] = {mScratch.get(), mScratch.get() + SCRATCH_FRAMES};
        // The resampler in front of the stretcher sizes its buffer by the frames of one call: the largest
        // call the engine makes, at both ends of the pitch.
        std::vector<float> silence(size_t(MAX_INPUT_FRAMES) * 2, 0.0f);
        float* large[2] = {silence.data(), silence.data() + MAX_INPUT_FRAMES};
        for (double pitch : {4.0, 0.25}) {
            mStretcher->setTimeRatio(0.125 / std::min(pitch, 1.0));
            mStretcher->setPitchScale(pitch);
            mStretcher->process(large, size_t(pitch > 1.0 ? MAX_INPUT_FRAMES : SCRATCH_FRAMES), false);
            while (mStretcher->available() > 0)
                mStretcher->retrieve(scratch, size_t(std::min(mStretcher->available(), SCRATCH_FRAMES / 2)));
        }
        mStretcher->setTimeRatio(double(mStretchFactor));
        mStretcher->setPitchScale(double(mPitch));
    }
    // The envelope is read at mEnvelopeFactor of the source's frequencies: relative to the pitch-shifted
    // signal the stretcher scales, that is 1 / (factor x pitch).
    void applyFormantScale() {
        double const scale = mEnvelopeOrder > 0 ? 1.0 / (double(mEnvelopeFactor) * double(mPitch)) : 0.0;
        if (scale != mFormantScale) {
            mFormantScale = scale;
            mStretcher->setFormantScale(scale);
        }
    }
    // The silent start the stretcher asks for, in pieces of the scratch.
    void pad() {
        std::fill(mScratch.get(), mScratch.get() + size_t(SCRATCH_FRAMES) * 2, 0.0f);
        float* silence[2] = {mScratch.get(), mScratch.get() + SCRATCH_FRAMES};
        for (size_t left = mStretcher->getPreferredStartPad(); left > 0;) {
            size_t const n = std::min(left, size_t(SCRATCH_FRAMES));
            mStretcher->process(silence, n, false);
            left -= n;
        }
    }
    // Drops what is ready of the start delay.
    void drop() {
        float* scratch[2] = {mScratch.get(), mScratch.get() + SCRATCH_FRAMES};
        while (mToDrop > 0) {
            int const n = std::min({mToDrop, mStretcher->available(), int(SCRATCH_FRAMES)});
            if (n <= 0)
                break;
            mToDrop -= int(mStretcher->retrieve(scratch, size_t(n)));
        }
    }

    int mChannels;
    size_t mSampleRate;
    int mMode;
    std::unique_ptr<float[]> mScratch;
    std::unique_ptr<Stretcher> mStretcher;
    float mStretchFactor = 1.0f;
    float mPitch = 1.0f;
    float mEnvelopeFactor = 1.0f;
    double mFormantScale = -1.0;
    int mEnvelopeOrder = 1;
    int mStereoInputMode = 0;
    bool mHold = false;
    bool mStarted = false;
    int mRequested = 0;
    int mToDrop = 0;
    int mReserve = FIRST_RESERVE;
    double mSourcePosition = 0.0;
};

} // namespace

int CElastiqueProV3If::createRubberBandInstance(CElastiqueProV3If*& instance, int, int channels, float sampleRate,
                                                int mode, float) {
    instance = nullptr;
    if ((channels != 1 && channels != 2) || mode < 0 || mode > 3 || !(sampleRate > 0.0f))
        return -1;
    instance = new (std::nothrow) RubberBandInstance(channels, sampleRate, mode);
    return instance != nullptr ? 0 : -1;
}

int CElastiqueProV3If::CreateInstance(CElastiqueProV3If*& instance, int blockSize, int channels, float sampleRate,
                                      int mode, float quality) {
    instance = nullptr;
    int const result = sFactory.load()(instance, blockSize, channels, sampleRate, mode, quality);
    if (result != 0) {
        delete instance;
        instance = nullptr;
    }
    return instance != nullptr ? result : (result != 0 ? result : -1);
}

int CElastiqueProV3If::DestroyInstance(CElastiqueProV3If* instance) {
    delete instance;
    return 0;
}

CElastiqueProV3If::Factory CElastiqueProV3If::setFactory(Factory factory) {
    return sFactory.exchange(factory != nullptr ? factory : &CElastiqueProV3If::createRubberBandInstance);
}
