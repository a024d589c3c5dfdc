/*
 * Prepares the forward and inverse FFT processors: the order comes from the atom, and the buffers,
 * the window table and the FFT object are all made to fit it. Later messages can swap the window
 * or the overlap, but the order and the buffers stay as built. Neither of the two offers a process
 * function, while the abstract base offers an empty one.
 */
#include "src/main/model-cpp/atoms/FftAtomProcessors.h"

#include "model-gen/mavro_core/FftOrder.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/AbstractFftAtom.h"
#include "src/main/model-cpp/atoms/FftAtom.h"
#include "src/main/model-cpp/atoms/WindowFunctions.h"
#include "src/main/model-cpp/component/GenericModule.h"

#include <algorithm>
#include <new>

namespace mvr::common_atoms {

namespace {

// Null when the component is not a spectral atom; the callers then fall back to defaults.
AbstractFftAtom const* atomOf(engine::ProcessorSpecification const& spec) {
    return dynamic_cast<AbstractFftAtom const*>(spec.getComponent());
}

// Without an atom or a window the result is the enumerator with id 0.
mvr::core::WindowFunctionEnum windowOf(engine::ProcessorSpecification const& spec) {
    AbstractFftAtom const* atom = atomOf(spec);
    mvr::core::WindowFunction const* window = atom ? atom->getWindowFunction() : nullptr;
    return mvr::core::WindowFunctionEnum(window ? window->getId() : 0);
}

std::unique_ptr<vecmath::RealFft> makeFft(int order) {
    std::unique_ptr<vecmath::RealFft> fft(vecmath::RealFft::create(order, vecmath::FFT_DIV_FWD_BY_N));
    // A null result becomes an exception here, so the constructors can use the FFT without testing
    // it.
    if (!fft)
        throw std::bad_alloc();
    return fft;
}

std::unique_ptr<float[]> zeroed(size_t floats) {
    // The trailing parentheses set every float to 0; without them the contents would be
    // indeterminate.
    return std::unique_ptr<float[]>(new float[floats]());
}

} // namespace

int effectiveFftOrder(engine::ProcessorSpecification const& spec) {
    AbstractFftAtom const* atom = atomOf(spec);
    mvr::core::FftOrder const* order = atom ? atom->getFftOrder() : nullptr;
    // Id 0 means the order is taken from the enclosing module. Either way the result is clamped,
    // so it stays within the orders allowed for windows.
    if (order != nullptr && order->getId() != 0)
        return std::clamp(int(order->getId()), MIN_WINDOW_ORDER, MAX_WINDOW_ORDER);
    return std::clamp(mvr::core::GenericModule::getEnclosingFFTOrder(atom), MIN_WINDOW_ORDER, MAX_WINDOW_ORDER);
}

AbstractFftAtomProcessor::AbstractFftAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc AbstractFftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AbstractFftAtomProcessor::processf);
}

// Members are initialized in the order the header declares them, so mOrder must stay ahead of the
// buffers, the window and the FFT that depend on it. For order 10, N is 1024: mWork gets 2050
// floats and mFrame 1024.
FftAtomProcessor::FftAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(SPECTRUM_PORT_TYPE, OUTPORT_CAPACITY), mOrder(effectiveFftOrder(spec)),
      mWork(zeroed(2 * size_t(getSize()) + 2)), mFrame(zeroed(getSize())),
      mWindow(mvr::common_atoms::getWindowFunction(windowOf(spec), mOrder)), mFft(makeFft(mOrder)) {
    // Only the finished FFT object knows its scratch size, and it is the last member initialized,
    // so this allocation waits for the body.
    mFftWork.reset(new unsigned char[mFft->workBufferBytes()]());
    auto const* atom = dynamic_cast<FftAtom const*>(spec.getComponent());
    setOverlap(atom ? atom->getOverlap() : 0.0);
}

FftAtomProcessor::~FftAtomProcessor() = default;

// Keeps the overlap as given for getOverlap() and derives a length in samples of at most N - 1.
// With N = 1024, 0.5 gives 512, while 1.0 gives 1024 and is cut to 1023. The limit is applied as a
// double, before the conversion, so a huge value cannot overflow the integer.
void FftAtomProcessor::setOverlap(double overlap) {
    mOverlap = overlap;
    double length = double(getSize()) * overlap;
    int32_t longest = int32_t(getSize()) - 1;
    // Not a number or negative: no overlap.
    mOverlapLength = length > 0 ? int32_t(std::min(length, double(longest))) : 0;
}

void FftAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // Both messages read argument 0, so a message without arguments is dropped and the settings
    // stay.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (id == SET_WINDOW_MESSAGE)
        mWindow = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum(arguments->getInt(0)), mOrder);
    else if (id == SET_OVERLAP_MESSAGE)
        setOverlap(arguments->getDouble(0));
}

engine::ProcessableAndProcessFunc FftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return {};
}

// The output takes the channel count of the first listed port, or one channel when the
// specification lists none.
IfftAtomProcessor::IfftAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(spec.actualBufferSize(env), spec.numOutPorts() ? spec.outPorts().numChannels(0) : 1),
      mOrder(effectiveFftOrder(spec)), mFirst(zeroed(getSize())), mSecond(zeroed(getSize())),
      mWindow(mvr::common_atoms::getWindowFunction(windowOf(spec), mOrder)), mFft(makeFft(mOrder)) {
    mFftWork.reset(new unsigned char[mFft->workBufferBytes()]());
}

IfftAtomProcessor::~IfftAtomProcessor() = default;

void IfftAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // The table is fetched for mOrder, so the new window matches the frame size.
    if (id == SET_WINDOW_MESSAGE && arguments != nullptr && arguments->getCount() >= 1)
        mWindow = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum(arguments->getInt(0)), mOrder);
}

engine::ProcessableAndProcessFunc IfftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return {};
}

} // namespace mvr::common_atoms
