// A device without hardware for the document's test render: it drives the engine block by block, as fast
// as the machine allows, on the calling thread, and writes the stereo result into a 16-bit WAVE file until
// the engine's beat time passes a position.
//
// Abstract: a concrete subclass stores the engine given to setEngine and answers isInputPhysical. It
// exists for the length of one test render and runs everything on the calling thread.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/io/SampleData.h"
#include "src/main/cpp/io/WaveSampleFile.h"

namespace engine {

class RenderingAudioIoDevice : public IoDevice {
public:
    static constexpr int BLOCK_SIZE = 256;

    explicit RenderingAudioIoDevice(Engine* engine);

    // Nothing for an empty path. Otherwise renders into a new 16-bit file at path until the engine's beat
    // time passes endInQuarterNotes (the start is not used), then closes the file. File errors propagate.
    void renderToFile(base::core::String const& path, double startInQuarterNotes, double endInQuarterNotes);
    // The render loop: one block processed and written per pass, at least one pass.
    void process(double endInQuarterNotes);

    void open() override {}
    void startProcessing() override {}
    void stopProcessing() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return false; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("rendering"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("rendering"); }
    double getUsedSampleRate() const override { return mSampleRate; }
    int getUsedBlockSize() const override { return BLOCK_SIZE; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    void pullInput(AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    // Copies a block of src's channels 0 and 1 into the sample buffer (a compressed src gives its constant
    // on every frame); the channel list, frame count and offset are not used.
    void pushOutput(AudioBuffer const* src, int const* channels, int channelCount, unsigned int frames,
                    unsigned int offset) override;
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return mOutputChannelCount; }

    void setSampleRate(double rate) { mSampleRate = rate; }
    void setOutputChannelCount(int count) { mOutputChannelCount = count; }
    SampleData* getSamples() const { return mSamples.get(); }

protected:
    WaveSampleFile mWaveFile;
    double mSampleRate = 44100.0;
    base::core::SmartPtr<SampleData> mSamples;
    Engine* mEngine;
    int mOutputChannelCount = 2;
};

} // namespace engine
