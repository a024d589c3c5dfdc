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
    // What the stretcher has put out and the requests have not taken yet, per channel: above the largest
    // reserve with the first call's surplus.
    static constexpr int HELD_FRAMES = 65536;
    // Runs of output frames (one per call that made any) not all handed out yet.
    static constexpr int MAX_RUNS = 4096;
    // Output frames over which an error of the output still to be made is worked off.
    static constexpr double CATCH_UP_FRAMES = 2048.0;
    // The delay of the stretcher's resampler, in frames of its input, measured on a sine sweep whose
    // frequency names the source frame heard; the stretcher does not tell it.
    static constexpr double RESAMPLER_DELAY = 135.0;
    // Above a pitch of 1: source frames the output must be off before it is steered. The engine's own slow
    // correction moves the ratio asked for by a step of its integer position now and then, which leaves the
    // output about a frame either way; steering that away at once turned the stretcher's ratio on and off
    // the one asked for every few calls, and that too changes its sound (a 96 kHz voice at its own speed
    // lost 7 % of its spectral centroid in the short-window modes).
    static constexpr double RESAMPLED_START = 8.0;

    RubberBandInstance(int channels, float sampleRate, int mode)
        : mChannels(channels), mSampleRate(size_t(std::lround(sampleRate))), mMode(mode),
          mScratch(new float[size_t(SCRATCH_FRAMES) * 2]()), mHeld(new float[size_t(HELD_FRAMES) * 2]()),
          mRuns(new Run[size_t(MAX_RUNS)]()) {
        build();
    }

    int Reset() override {
        mStretcher->reset();
        mStarted = false;
        mHold = false;
        mToDrop = 0;
        mReserve = FIRST_RESERVE;
        mHeldFirst = 0;
        mHeldCount = 0;
        mWritten = 0;
        mHandedOut = 0;
        mFed = 0;
        mConsumed = 0.0;
        mTarget = 0.0;
        mMadeError = 0.0;
        mSteering = false;
        mRunFirst = 0;
        mRunCount = 0;
        setApplied(double(mStretchFactor));
        mLongest = int(mStretcher->getSamplesRequired());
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
    int GetCurrentTimePos() override { return int(std::floor(sourceAt(mHandedOut - lateBy(), true))); }
    int SetStretchPitchQFactor(float stretch, float& pitch, bool) override {
        if (mHold) {
            // What the stretcher made before the hold plays at the ratios it was made at; the output of the
            // new ratio is counted from where that ends.
            mHold = false;
            mTarget = mConsumed - double(mWritten - mHandedOut) / double(mStretchFactor);
            mMadeError = 0.0;
        }
        // The stretcher wants a finite, positive ratio.
        float const s = std::isfinite(stretch) ? std::clamp(stretch, 0.01f, 100.0f) : 100.0f;
        if (s != mStretchFactor) {
            // The output made and not handed out (and what the stretcher still puts out of the hops it
            // analysed) now counts at the new ratio: where it should end moves by the difference.
            mMadeError -= double(mWritten - mHandedOut + lateBy()) * (1.0 / double(s) - 1.0 / double(mStretchFactor));
            mStretchFactor = s;
            setApplied(double(s));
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
        catchUp();
        int extra = 0;
        if (!mStarted) {
            // The ratios are set by now, as the stretcher wants them for its pad and delay.
            mStarted = true;
            pad();
            mToDrop = int(mStretcher->getStartDelay());
            mDropped = mToDrop;
            // The first output comes only once the stretcher's window is full. Where the input is resampled
            // ahead of the stretcher (a pitch above 1) it comes at first at less than the ratio: twice the
            // estimate is taken then, and the surplus only delays later requests. Otherwise the estimate is
            // enough, and the first task of a voice, which makes all of it, costs less.
            int const times = mPitch > 1.0f ? 2 : 1;
            extra = int(mStretcher->getSamplesRequired()) +
                    times * int(std::ceil(double(mToDrop + mRequested + mReserve) / mApplied));
        }
        int const deficit = mRequested + mReserve - mHeldCount;
        if (deficit <= 0)
            return 0;
        double const input = std::ceil(double(deficit) / mApplied);
        int const take =
            std::max(int(std::min(input, double(MAX_INPUT_FRAMES))) + extra, int(mStretcher->getSamplesRequired()));
        return std::min(take, int(MAX_INPUT_FRAMES));
    }
    int ProcessData(float** input, int inputFrames, float** output) override {
        if (inputFrames < 0 || inputFrames > MAX_INPUT_FRAMES)
            return -1;
        if (inputFrames > 0) {
            int64_t const before = mWritten;
            double const from = mConsumed;
            double const applied = mApplied;
            mStretcher->process(input, size_t(inputFrames), false);
            mFed += inputFrames;
            collect();
            account(before, from);
            // Each frame made moves the output's end in the source by 1 / the ratio it was made at, and where
            // it should end by 1 / the ratio asked for.
            mMadeError += double(mWritten - before) * (1.0 / applied - 1.0 / double(mStretchFactor));
        }
        int const n = mRequested;
        int const got = std::min(n, mHeldCount);
        for (int c = 0; c < mChannels; ++c) {
            float const* held = mHeld.get() + size_t(c) * HELD_FRAMES;
            for (int i = 0; i < got; ++i)
                output[c][i] = held[(mHeldFirst + i) % HELD_FRAMES];
            std::fill(output[c] + got, output[c] + n, 0.0f);
        }
        mHeldFirst = (mHeldFirst + got) % HELD_FRAMES;
        mHeldCount -= got;
        if (got < n && !mHold && inputFrames > 0)
            mReserve = std::min(mReserve + (n - got), int(MAX_RESERVE));
        mHandedOut += got;
        mTarget += double(got) / double(mStretchFactor);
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
        mApplied = double(mStretchFactor);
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
        size_t const frames = mStretcher->getPreferredStartPad();
        for (size_t left = frames; left > 0;) {
            size_t const n = std::min(left, size_t(SCRATCH_FRAMES));
            mStretcher->process(silence, n, false);
            left -= n;
        }
        mPad = int(frames);
        mFed = 0;
        collect();
    }
    // Takes everything the stretcher has put out: the start delay into the scratch, the rest into the
    // held frames. With nothing left in it the stretcher tells how far its input is analysed.
    void collect() {
        float* scratch[2] = {mScratch.get(), mScratch.get() + SCRATCH_FRAMES};
        for (;;) {
            int const available = mStretcher->available();
            if (available <= 0)
                break;
            int got = 0;
            if (mToDrop > 0) {
                got = int(mStretcher->retrieve(scratch, size_t(std::min({mToDrop, available, SCRATCH_FRAMES}))));
                mToDrop -= got;
            } else {
                int const at = (mHeldFirst + mHeldCount) % HELD_FRAMES;
                int const n = std::min({available, HELD_FRAMES - mHeldCount, HELD_FRAMES - at});
                if (n <= 0)
                    break;
                float* into[2] = {mHeld.get() + at, mHeld.get() + HELD_FRAMES + at};
                got = int(mStretcher->retrieve(into, size_t(n)));
                mHeldCount += got;
            }
            if (got <= 0)
                break;
            mWritten += got;
        }
    }

    // Where the output is in the source. The stretcher analyses its input one hop at a time, each window
    // centred on the frame its hop starts at, and all hops of one call take the same output length, of
    // the time ratio in force; what a hop puts out leaves the stretcher one start delay later, and that
    // delay is what the start drops. So output frame k (counted from the first frame handed out) is made by
    // the hop that wrote the stretcher's output frame k (counted from its first, dropped ones included),
    // and within one call's output the source moves on evenly. Each call that made output leaves a run:
    // the written frame it starts at, the source frame there and the source frames per output frame.
    struct Run {
        int64_t written;
        double source;
        double slope;
    };

    // After a call: how far the stretcher has analysed its input, and the run of the call's output. With
    // nothing left in it (all collected) the stretcher tells how many frames its next hop lacks, which
    // gives the frames it holds unanalysed. Those are frames of its own input: above a pitch of 1 the
    // source is resampled ahead of it (pitch source frames to one of its frames, behind the resampler's
    // delay). Where that count is not to be had, the output counts at the ratio it was made at.
    void account(int64_t before, double from) {
        int const required = mStretcher->available() == 0 ? int(mStretcher->getSamplesRequired()) : 0;
        double consumed = from + double(mWritten - before) / mApplied;
        if (required > 0 && mLongest > 0) {
            double const pitch = double(mPitch);
            double const perFrame = std::max(1.0, pitch);
            consumed = double(mFed) - perFrame * (0.5 * double(mLongest) - double(required)) -
                       (pitch > 1.0 ? RESAMPLER_DELAY : 0.0);
        }
        if (consumed < from)
            consumed = from;
        mConsumed = consumed;
        if (mWritten == before)
            return;
        double const slope = (consumed - from) / double(mWritten - before);
        if (mRunCount == MAX_RUNS) {
            // Far beyond any use: the last run takes this call's output too.
            Run& last = mRuns[size_t((mRunFirst + mRunCount - 1) % MAX_RUNS)];
            last.slope = (consumed - last.source) / double(mWritten - last.written);
            return;
        }
        mRuns[size_t((mRunFirst + mRunCount) % MAX_RUNS)] = Run{before, from, slope};
        ++mRunCount;
    }

    // The source frame of written output frame `at`; `forget` lets go of the runs wholly before it (for a
    // position that only moves on).
    double sourceAt(int64_t at, bool forget) {
        if (mRunCount == 0)
            return 0.0;
        if (forget)
            while (mRunCount > 1 && mRuns[size_t((mRunFirst + 1) % MAX_RUNS)].written <= at) {
                mRunFirst = (mRunFirst + 1) % MAX_RUNS;
                --mRunCount;
            }
        int index = mRunFirst;
        for (int i = 1; i < mRunCount; ++i) {
            int const next = (mRunFirst + i) % MAX_RUNS;
            if (mRuns[size_t(next)].written > at)
                break;
            index = next;
        }
        Run const& run = mRuns[size_t(index)];
        return run.source + double(std::max<int64_t>(0, at - run.written)) * run.slope;
    }

    // The ratio asked for is the one the output handed out from now on should follow; what the stretcher
    // holds was made at the ratios before. The ratio the stretcher makes its next hops at works off, over
    // CATCH_UP_FRAMES of output, the difference between where the output made so far ends in the source and
    // where it should end. At a pitch of 1 or below that difference is read from the stretcher's count of
    // what it analysed. Above 1 the source is resampled ahead of the stretcher and that count is off by a
    // part of a frame that varies from call to call: steering on it kept the ratio off the one asked for,
    // which changes the stretcher's sound (a 96 kHz voice at its own speed lost 4 to 30 % of its spectral
    // centroid). There the difference is the one the layer made itself: what a change of the ratio asked
    // for does to the output not handed out yet, less what the steered frames have taken out since, both
    // exact, so that the ratio is the one asked for as soon as they are worked off, and stays so while the
    // ratio asked for stays.
    void catchUp() {
        double const should = mTarget + double(mWritten - mHandedOut + lateBy()) / double(mStretchFactor);
        double error = mConsumed - should;
        if (mPitch > 1.0f)
            error = mMadeError;
        else
            mMadeError = error;
        double applied = double(mStretchFactor);
        // Above a pitch of 1 steering starts only from RESAMPLED_START frames off, and then goes on until
        // the output is within a frame.
        mSteering = std::abs(error) >= (mPitch > 1.0f && !mSteering ? RESAMPLED_START : 1.0);
        if (mSteering) {
            double const perFrame = 1.0 / double(mStretchFactor);
            double const wanted = std::clamp(perFrame - error / CATCH_UP_FRAMES, 0.5 * perFrame, 2.0 * perFrame);
            applied = std::clamp(1.0 / wanted, 0.01, 100.0);
        }
        setApplied(applied);
    }
    // How many output frames later than the start delay dropped a hop's output is heard. The stretcher's
    // own delay is half its longest window, of its output: that is the output below a pitch of 1 (where
    // the resampler behind it stretches it by 1 / pitch and delays it), but the start delay it gives is
    // that divided by the pitch also above 1, where its output is not resampled.
    int64_t lateBy() const {
        if (!mStarted)
            return 0;
        double const pitch = double(mPitch);
        double const latency =
            0.5 * double(mLongest) / std::min(1.0, pitch) + (pitch < 1.0 ? RESAMPLER_DELAY / pitch : 0.0);
        return int64_t(std::lround(latency)) - mDropped;
    }
    void setApplied(double ratio) {
        if (ratio != mApplied) {
            mApplied = ratio;
            mStretcher->setTimeRatio(ratio);
        }
    }

    int mChannels;
    size_t mSampleRate;
    int mMode;
    std::unique_ptr<float[]> mScratch;
    std::unique_ptr<float[]> mHeld;
    std::unique_ptr<Run[]> mRuns;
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
    // The start delay dropped after the start pad.
    int mDropped = 0;
    int mReserve = FIRST_RESERVE;
    // The ratio the stretcher runs at: the one asked for, steered while the output is off it.
    double mApplied = 1.0;
    // The held frames: first and count, in a ring of HELD_FRAMES per channel.
    int mHeldFirst = 0;
    int mHeldCount = 0;
    // Frames the stretcher has put out (the dropped start included), and those handed out.
    int64_t mWritten = 0;
    int64_t mHandedOut = 0;
    // Input frames given after the start pad, the pad's length and the stretcher's longest window.
    int64_t mFed = 0;
    int mPad = 0;
    int mLongest = 0;
    // The source frame the next hop starts at.
    double mConsumed = 0.0;
    // The source frame the output handed out should have reached, each frame counting 1 / the ratio asked
    // for when it was handed out.
    double mTarget = 0.0;
    // Above a pitch of 1: source frames by which the output made so far ends off where it should, as the
    // changes of the ratio asked for and the steered frames since made it (at a pitch of 1 or below the
    // count's figure, so that a rise of the pitch goes on from there).
    double mMadeError = 0.0;
    // Whether the last call steered.
    bool mSteering = false;
    int mRunFirst = 0;
    int mRunCount = 0;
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
