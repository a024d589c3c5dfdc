// The node of a spectrum analyser: frames the mono audio on its inport 0 in 2^order samples, weights each
// full frame with the chosen window of the shared tables, transforms it (divided by N) and smooths the
// bins' power into the readout's record: record = power x (1 - o) + record x o, o the overlap. After a
// frame the last keep = min(N - 1, int(N x o)) samples stay, so frames advance by N - keep; the overlap
// used is limited to 0 .. 1 - 1/N (at 1 the bins would never move). "HFT248D", which has no table, is
// analysed with "HFT223D", the nearest flat-top window. The transform and its buffers are made with the
// node, on the object-manager thread; nothing allocates while it runs. Audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/SpectrumReadoutComponentNode.h"

#include <cstdint>
#include <memory>

namespace vecmath {
class RealFft;
} // namespace vecmath

namespace mvr::core {

class SpectrumAnalyserComponent;

class alignas(64) SpectrumAnalyserComponentNode final : public SpectrumReadoutComponentNode {
public:
    static constexpr engine::PortType MONO_AUDIO = 0;
    // Model to node: 3 the window (int32 enumeration id), 4 the overlap (double).
    enum Message : unsigned int { SET_WINDOW = 3, SET_OVERLAP = 4 };

    explicit SpectrumAnalyserComponentNode(SpectrumAnalyserComponent const* component);
    ~SpectrumAnalyserComponentNode() override;

    engine::PortType getInPortType(unsigned int /*port*/) const override { return MONO_AUDIO; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    double getOverlap() const { return mOverlap; }
    uint32_t getKeep() const { return mKeep; }
    int32_t getWindowId() const { return mWindowId; }
    float const* getWindow() const { return mWindow; }
    uint32_t getFill() const { return mFill; }

    // Audio thread.
    void processFromAudioInput(engine::Context const* context);

    // The steps of one frame, any thread: the frame weighted by the window; then, from its transform in
    // Pack layout (X0.re, X1.re, X1.im, ..., X(N/2).re), bins 0 to N/2 - 1 of the record smoothed by the
    // overlap o: record = |X|^2 x (1 - o) + record x o, in double precision. `bins` need no alignment.
    static void applyWindow(float const* frame, float const* window, float* out, uint32_t size);
    static void smoothPowerFromPack(float const* pack, uint32_t size, double overlap, float* bins);

private:
    void setOverlap(double overlap);
    void setWindow(int32_t id);
    void analyseFrame();

    std::unique_ptr<vecmath::RealFft> mFft;
    std::unique_ptr<float[]> mFrame;
    std::unique_ptr<float[]> mScratch;
    std::unique_ptr<unsigned char[]> mWork;
    float const* mWindow = nullptr;
    int32_t mWindowId = 0;
    double mOverlap = 0.0;
    uint32_t mKeep = 0;
    uint32_t mFill = 0;
};

} // namespace mvr::core
