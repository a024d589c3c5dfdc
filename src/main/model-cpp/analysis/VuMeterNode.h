// The node of a VU meter atom: measures the audio of the outport connected to its inport 0 each chunk
// (per channel for stereo, one combined value otherwise) and, on the chunks the engine polls and on its
// first, writes the 24-byte record: float32 peak left and right, RMS left and right, int32 clip
// indicator, float32 peak hold (values at or below 2^-23 as 0). The peak falls by 50 dB per second; a
// peak above full scale lights the clip indicator for four writes. The meter sleeps once its readout has
// decayed to silence and its input carries nothing relevant.
// getInPortType: any thread (reads only what the constructor fixed); processing on the audio thread.
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace engine {
class AudioOutport;
class Context;
} // namespace engine

namespace mvr::core {

class VuMeterAtom;

class VuMeterNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr engine::PortType MONO_AUDIO = 0;
    static constexpr engine::PortType STEREO_AUDIO = 1;
    static constexpr uint64_t RECORD_BYTES = 24;
    // Model to node: 2 resets the peak hold, 3 the channel count (int32).
    enum Message : unsigned int { RESET_PEAK_HOLD = 2, SET_CHANNEL_COUNT = 3 };
    static constexpr float FLOOR = 1.1920929e-7f;

    explicit VuMeterNode(VuMeterAtom const* atom);

    // Whatever the port number.
    engine::PortType getInPortType(unsigned int /*port*/) const override {
        return mChannelCount == 2 ? STEREO_AUDIO : MONO_AUDIO;
    }
    int32_t getChannelCount() const { return mChannelCount; }

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Inport 0 only; null disconnects.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void setInputHasRelevantData(int port, bool hasData) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void clearBuffers() override;
    void stopProcessing() override;
    bool isSilent() const;
    engine::AudioOutport const* getInput() const { return mInput; }
    float getPeak(int slot) const { return mPeak[slot]; }
    float getMeanSquare(int slot) const { return mMeanSquare[slot]; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void clearReadout();

    engine::AudioOutport const* mInput = nullptr;
    float mPeak[8] = {};
    float mMeanSquare[8] = {};
    float mPeakSinceWrite = 0.0f;
    int32_t mClipCountdown = 0;
    int32_t mChannelCount;
    bool mHasHistory = false;
    uint32_t mCachedLength = 0;
    float mDecay = 0.0f;
    float mDecaySquared = 0.0f;
    bool mInputRelevant = true;
    bool mSilent = false;
};

} // namespace mvr::core
