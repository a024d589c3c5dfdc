#include "stretch/ElastiqueKit.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

std::atomic<CElastiqueProV3If::Factory> CElastiqueProV3If::sFactory{&CElastiqueProV3If::createSoundTouchInstance};

namespace {

class SoundTouchInstance final : public CElastiqueProV3If {
public:
    SoundTouchInstance(int channels, float sampleRate, int mode)
        : mChannels(channels), mInput(new float[size_t(MAX_INPUT_FRAMES) * 2]()),
          mOutput(new float[size_t(MAX_OUTPUT_FRAMES) * 2]()) {
        mStretch.setChannels(unsigned(channels));
        mStretch.setSampleRate(unsigned(std::lround(sampleRate)));
        // Quality by mode: 0 the best, 1 the default, 2 the cheapest, 3 for single voices (short sequences).
        struct Quality {
            int quickSeek, antiAlias, sequenceMs, seekMs, overlapMs;
        };
        static constexpr Quality qualities[4] = {
            {0, 1, 40, 15, 8}, {0, 1, 0, 0, 8}, {1, 0, 0, 0, 8}, {0, 1, 20, 10, 6}};
        Quality const& q = qualities[std::clamp(mode, 0, 3)];
        mStretch.setSetting(SETTING_USE_QUICKSEEK, q.quickSeek);
        mStretch.setSetting(SETTING_USE_AA_FILTER, q.antiAlias);
        mStretch.setSetting(SETTING_SEQUENCE_MS, q.sequenceMs);
        mStretch.setSetting(SETTING_SEEKWINDOW_MS, q.seekMs);
        mStretch.setSetting(SETTING_OVERLAP_MS, q.overlapMs);
        prime();
    }

    int Reset() override {
        mStretch.clear();
        mConsumed = 0;
        mAccumulator = 0.0;
        return 0;
    }
    int SetStereoInputMode(int mode) override {
        mStereoInputMode = mode;
        return 0;
    }
    int SetEnvelopeOrder(int order) override {
        mEnvelopeOrder = order;
        return 0;
    }
    int GetCurrentTimePos() override { return int(mConsumed); }
    int SetStretchPitchQFactor(float stretch, float& pitch, bool) override {
        mHold = false;
        // SoundTouch wants a finite, positive tempo.
        float const s = std::isfinite(stretch) ? std::clamp(stretch, 0.01f, 100.0f) : 100.0f;
        if (s != mStretchFactor) {
            mStretchFactor = s;
            mStretch.setTempo(1.0 / double(s));
        }
        if (pitch > 0.0f && std::isfinite(pitch) && pitch != mPitch) {
            mPitch = pitch;
            mStretch.setPitch(double(pitch));
        }
        return 0;
    }
    int SetHold(bool hold, bool) override {
        mHold = hold;
        return 0;
    }
    int SetEnvelopeFactor(float factor) override {
        mEnvelopeFactor = factor;
        return 0;
    }
    int GetFramesNeeded(int outputFrames) override {
        mRequested = std::clamp(outputFrames, 0, int(MAX_OUTPUT_FRAMES));
        if (mHold)
            return 0;
        mAccumulator += double(mRequested) / double(mStretchFactor);
        double take = std::floor(mAccumulator);
        // A well-filled FIFO takes half now; the accumulator keeps the rest owed, so over time the input
        // taken stays n / stretch.
        if (int(mStretch.numSamples()) >= mRequested + 8192)
            take = std::floor(take / 2);
        take = std::min(take, double(MAX_INPUT_FRAMES));
        mAccumulator -= take;
        return int(take);
    }
    int ProcessData(float** input, int inputFrames, float** output) override {
        if (inputFrames < 0 || inputFrames > MAX_INPUT_FRAMES)
            return -1;
        if (inputFrames > 0) {
            float* in = mInput.get();
            for (int i = 0; i < inputFrames; ++i)
                for (int c = 0; c < mChannels; ++c)
                    in[i * mChannels + c] = input[c][i];
            mStretch.putSamples(in, unsigned(inputFrames));
            mConsumed += inputFrames;
        }
        int const n = mRequested;
        int const got = int(mStretch.receiveSamples(mOutput.get(), unsigned(n)));
        float const* out = mOutput.get();
        for (int c = 0; c < mChannels; ++c) {
            for (int i = 0; i < got; ++i)
                output[c][i] = out[i * mChannels + c];
            std::fill(output[c] + got, output[c] + n, 0.0f);
        }
        return 0;
    }

private:
    // Grows SoundTouch's buffers to what the largest calls need, so that ProcessData never allocates.
    void prime() {
        for (double tempo : {0.25, 4.0, 1.0}) {
            mStretch.setTempo(tempo);
            for (int k = 0; k < 2; ++k) {
                mStretch.putSamples(mInput.get(), unsigned(MAX_INPUT_FRAMES));
                while (mStretch.receiveSamples(mOutput.get(), unsigned(MAX_OUTPUT_FRAMES)) != 0) {
                }
            }
        }
        mStretch.clear();
    }

    soundtouch::SoundTouch mStretch;
    int mChannels;
    std::unique_ptr<float[]> mInput;
    std::unique_ptr<float[]> mOutput;
    float mStretchFactor = 1.0f;
    float mPitch = 1.0f;
    bool mHold = false;
    int mRequested = 0;
    double mAccumulator = 0.0;
    int64_t mConsumed = 0;
    int mStereoInputMode = 0;
    int mEnvelopeOrder = 0;
    float mEnvelopeFactor = 1.0f;
};

} // namespace

int CElastiqueProV3If::createSoundTouchInstance(CElastiqueProV3If*& instance, int, int channels, float sampleRate,
                                                int mode, float) {
    instance = nullptr;
    if ((channels != 1 && channels != 2) || mode < 0 || mode > 3 || !(sampleRate > 0.0f))
        return -1;
    instance = new (std::nothrow) SoundTouchInstance(channels, sampleRate, mode);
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
    return sFactory.exchange(factory != nullptr ? factory : &CElastiqueProV3If::createSoundTouchInstance);
}
