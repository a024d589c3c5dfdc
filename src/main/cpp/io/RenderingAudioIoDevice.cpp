/*
 * Renders the engine offline into a 16-bit WAVE file on the calling thread. renderToFile opens the
 * file and creates mSamples; process then alternates one engine block with one write of what
 * pushOutput has left in mSamples. The buffer must therefore exist before process runs, and until
 * it does pushOutput returns at once.
 */
#include "src/main/cpp/io/RenderingAudioIoDevice.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/Filename.h"

#include <ctime>
#include <xmmintrin.h>

namespace engine {

RenderingAudioIoDevice::RenderingAudioIoDevice(Engine* engine) : mEngine(engine) {}

void RenderingAudioIoDevice::renderToFile(base::core::String const& path, double, double endInQuarterNotes) {
    if (path.isEmpty())
        return;
    SampleDescription description;
    description.bitDepth = SampleDescription::BIT_DEPTH_16;
    description.channels = uint32_t(mOutputChannelCount);
    description.sampleRate = uint32_t(int(mSampleRate));
    mWaveFile.setDescription(description);
    Filename const name(path);
    mWaveFile.open(&name, 0, SampleFile::WRITE);
    mSamples = new SampleData(mEngine->getInternalBlockSize(), unsigned(mOutputChannelCount));
    process(endInQuarterNotes);
    mWaveFile.close();
}

void RenderingAudioIoDevice::process(double endInQuarterNotes) {
    int const n = getUsedBlockSize();
    // Rounds up to a multiple of 8: 256 stays 256, while 250 would become 256.
    unsigned const m = unsigned((n + 7) & ~7);
    // Beat time counts 2^32 units per quarter note, so 4.0 becomes 17179869184.
    BeatTime const target = BeatTime(endInQuarterNotes * 4294967296.0);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        mEngine->process(m, int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);

        unsigned const saved = _mm_getcsr();
        // Flush-to-zero, denormals-are-zero, masked exceptions and rounding to nearest apply to
        // the write alone; the saved mode returns afterwards.
        _mm_setcsr((saved | 0x9FC0) & ~0x6000u);
        mWaveFile.writeSamples(mSamples.get(), unsigned(n));
        _mm_setcsr(saved);

        if (target < mEngine->getBeatTime())
            break;
    }
}

void RenderingAudioIoDevice::pushOutput(AudioBuffer const* src, int const*, int, unsigned int, unsigned int) {
    if (!mSamples)
        return;
    uint64_t frames = uint64_t(getUsedBlockSize());
    // The buffer holds a chunk of the engine's size; never copy past it.
    if (frames > mSamples->length())
        frames = mSamples->length();
    float const* samples = src->data();
    // Used as the step between frames: 2 makes frame 3 read samples[6] and samples[7], 0 repeats
    // the first frame.
    uint32_t const stride = uint32_t(src->state);
    // A one-channel source feeds both outputs rather than reading past its frames.
    uint32_t const right = src->channels > 1 ? 1 : 0;
    float* left = mSamples->data(0);
    for (uint64_t f = 0; f < frames; ++f)
        left[f] = samples[f * stride];
    if (mOutputChannelCount > 1) {
        float* second = mSamples->data(1);
        for (uint64_t f = 0; f < frames; ++f)
            second[f] = samples[f * stride + right];
    }
}

} // namespace engine
