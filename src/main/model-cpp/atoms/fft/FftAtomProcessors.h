// The processors of the spectral atoms. Each frames its signal with 2^k points (k from the atom's FFT
// order, or the enclosing generic module's for "parent", 10 without one), weights the frames with a shared
// window table and transforms them with a real FFT that divides the forward transform by N. Built on the
// object-manager thread with every buffer they need; messages change the window (0, the window's
// ordinal) and, for the forward transform, the overlap (1, a double). Their spectra travel as events of a
// DSP-language port with an 8-byte payload: {int32 time in 1/256 sample, the spectrum's address}. A
// spectrum is N complex bins (real, imaginary), conjugate-symmetric; bins 0 to N/2 are the real
// transform's own. The forward atom sends one event per finished frame, at the position of the sample that
// follows the frame (a frame finished at a chunk's end goes out at time 0 of the next); the inverse atom
// starts each frame's output at its event and overlap-adds it onto the previous frame's tail, so a signal
// through both comes out N samples late.
// Buffers (the frame, its windowed copy, the spectrum) are 64-byte aligned and made with the processor;
// processf: audio thread, where only the spectrum event list may grow (doubling).
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/vecmath/RealFft.h"

namespace engine {
class AudioBuffer;
} // namespace engine

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mvr::common_atoms {

// The port type of the spectra: 8-byte payloads.
inline constexpr engine::PortType SPECTRUM_PORT_TYPE = 0x8008;

// The FFT order of a spectral atom's processors, read from the atom that built the processor description.
int effectiveFftOrder(engine::ProcessorSpecification const& spec);

// Floats from vecmath::allocateAligned.
struct AlignedFree {
    void operator()(float* block) const noexcept { std::free(block); }
};
using AlignedFloats = std::unique_ptr<float[], AlignedFree>;

// The shared base of the spectral atom classes: a processor that does nothing.
class AbstractFftAtomProcessor : public engine::DynamicPortsProcessor {
public:
    AbstractFftAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const*) {}
};

class FftAtomProcessor : public engine::FixedPortsProcessor<FftAtomProcessor> {
public:
    static constexpr unsigned SET_WINDOW_MESSAGE = 0;
    static constexpr unsigned SET_OVERLAP_MESSAGE = 1;
    static constexpr unsigned OUTPORT_CAPACITY = 32;

    FftAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~FftAtomProcessor() override;

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    int getOrder() const { return mOrder; }
    uint32_t getSize() const { return uint32_t(1) << mOrder; }
    // Samples of the frame being filled.
    uint32_t getFill() const { return mFill; }
    // The spectrum every event of a chunk points at: 2N floats, N complex bins.
    float const* getSpectrum() const { return mWork.get(); }
    int32_t getOverlapLength() const { return mOverlapLength; }
    double getOverlap() const { return mOverlap; }
    float const* getWindow() const { return mWindow; }
    vecmath::RealFft const* getFft() const { return mFft.get(); }

private:
    void setOverlap(double overlap);
    // The full frame windowed, transformed and sent as an event at `sample`; the overlap stays.
    void finishFrame(int sample);

    engine::AudioInport mInport;
    engine::EventOutport mOutport;
    int mOrder;
    AlignedFloats mWork;     // 2N + 2 floats
    AlignedFloats mFrame;    // N floats
    AlignedFloats mWindowed; // N floats
    AlignedFloats mFftWork;
    uint32_t mFill = 0;
    double mOverlap = 0;
    int32_t mOverlapLength = 0;
    float const* mWindow;
    std::unique_ptr<vecmath::RealFft> mFft;
};

class IfftAtomProcessor : public engine::FixedPortsProcessor<IfftAtomProcessor> {
public:
    static constexpr unsigned SET_WINDOW_MESSAGE = 0;

    IfftAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    ~IfftAtomProcessor() override;

    engine::Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    int getOrder() const { return mOrder; }
    uint32_t getSize() const { return uint32_t(1) << mOrder; }
    float const* getWindow() const { return mWindow; }
    float const* getBuffer(int i) const { return i == 0 ? mFirst.get() : mSecond.get(); }
    int getCurrent() const { return mCurrent; }
    uint32_t getReadPosition() const { return mRead; }

private:
    // Output samples [from, to): the current frame from the read position, then zeros.
    void writeOutput(engine::AudioBuffer& out, uint32_t from, uint32_t to);
    // A new frame from the spectrum: inverse transform, window, the previous frame's tail added.
    void startFrame(float const* spectrum);
    float* frame(int i) { return i == 0 ? mFirst.get() : mSecond.get(); }

    engine::EventInport mInport;
    engine::AudioOutport mOutport;
    int mOrder;
    AlignedFloats mFirst;
    AlignedFloats mSecond;
    AlignedFloats mPacked; // N floats
    AlignedFloats mFftWork;
    int mCurrent = 0;
    uint32_t mRead = 0;
    float const* mWindow;
    std::unique_ptr<vecmath::RealFft> mFft;
};

} // namespace mvr::common_atoms
