// The processors of the spectral atoms. Each frames its signal with 2^k points (k from the atom's FFT
// order, or the enclosing generic module's for "parent", 10 without one), weights the frames with a shared
// window table and transforms them with a real FFT that divides the forward transform by N. Built on the
// object-manager thread with every buffer they need; messages change the window (0, the window's
// ordinal) and, for the forward transform, the overlap (1, a double). Their spectra travel as events of a
// DSP-language port with an 8-byte payload.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/vecmath/RealFft.h"

#include <cstdint>
#include <memory>

namespace mvr::common_atoms {

// The port type of the spectra: 8-byte payloads.
inline constexpr engine::PortType SPECTRUM_PORT_TYPE = 0x8008;

// The FFT order of a spectral atom's processors, read from the atom that built the processor description.
int effectiveFftOrder(engine::ProcessorSpecification const& spec);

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
    // The spectral processing is not part of this engine yet: no function.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int getOrder() const { return mOrder; }
    uint32_t getSize() const { return uint32_t(1) << mOrder; }
    int32_t getOverlapLength() const { return mOverlapLength; }
    double getOverlap() const { return mOverlap; }
    float const* getWindow() const { return mWindow; }
    vecmath::RealFft const* getFft() const { return mFft.get(); }

private:
    void setOverlap(double overlap);

    engine::AudioInport mInport;
    engine::EventOutport mOutport;
    int mOrder;
    std::unique_ptr<float[]> mWork;  // 2N + 2 floats
    std::unique_ptr<float[]> mFrame; // N floats
    std::unique_ptr<unsigned char[]> mFftWork;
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
    // The spectral processing is not part of this engine yet: no function.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    int getOrder() const { return mOrder; }
    uint32_t getSize() const { return uint32_t(1) << mOrder; }
    float const* getWindow() const { return mWindow; }
    float const* getBuffer(int i) const { return i == 0 ? mFirst.get() : mSecond.get(); }

private:
    engine::EventInport mInport;
    engine::AudioOutport mOutport;
    int mOrder;
    std::unique_ptr<float[]> mFirst;
    std::unique_ptr<float[]> mSecond;
    std::unique_ptr<unsigned char[]> mFftWork;
    float const* mWindow;
    std::unique_ptr<vecmath::RealFft> mFft;
};

} // namespace mvr::common_atoms
