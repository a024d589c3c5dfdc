/*
 * Reduces one audio signal to a running envelope, writing the extremes of each window into a ring
 * in shared memory. Samples collect in mMin and mMax across block borders until mCount reaches the
 * point length; then the point and the advanced index are stored. The embedded helper provides the
 * record and the switch. While observed, the node also prevents sleeping, so the envelope keeps
 * running; the constructor, switched and afterInit each keep that setting in step with the switch.
 */
#include "src/main/model-cpp/analysis/ScopeObserverComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/ScopeObserverComponent.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

namespace {

// The fraction is dropped: 48000 / 180 gives 266 samples. Without an engine the rate counts as 0,
// and the lower bound of 1 makes each sample close a point.
int32_t pointLength() {
    engine::Engine* engine = engine::Engine::getInstance();
    double const rate = engine != nullptr ? engine->getSampleRate() : 0.0;
    return std::max<int32_t>(1, int32_t(rate / ScopeObserverComponentNode::POINTS_PER_SECOND));
}

} // namespace

ScopeObserverComponentNode::ScopeObserverComponentNode(ScopeObserverComponent const* component)
    : ComponentNode(component), mPointLength(pointLength()) {
    mHelper =
        EngineSharedMemoryHelperNode::createEmbedded(component->getEngineAnalysisHelper(), this, SET_UPDATED_BY_ENGINE);
    // This must follow the creation of the helper, since isObserved() is false without one.
    setPreventsSleeping(isObserved());
}

ScopeObserverComponentNode::~ScopeObserverComponentNode() = default;

bool ScopeObserverComponentNode::isObserved() const {
    return mHelper != nullptr && mHelper->isObserved();
}

void ScopeObserverComponentNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mInput = static_cast<engine::AudioOutport const*>(outport);
    reconfigureAndNotifyParent();
}

void ScopeObserverComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The switch message ends here and is not passed to the base class; without an argument it
    // changes nothing.
    if (message == SET_UPDATED_BY_ENGINE) {
        if (arguments != nullptr && arguments->getCount() > 0)
            switched(arguments->getBool(0));
        return;
    }
    ComponentNode::onMessage(message, arguments);
}

void ScopeObserverComponentNode::switched(bool observed) {
    reconfigureAndNotifyParent();
    setPreventsSleeping(observed);
    // Preventing sleep is set first, then the node is woken; switching off only lifts the
    // prevention.
    if (observed)
        wakeUp();
}

void ScopeObserverComponentNode::afterInit() {
    ComponentNode::afterInit();
    // An observer that is already switched on must run even if initialisation left it disabled, so
    // it is enabled and its process function chosen again.
    if (!isObserved())
        return;
    if (isDisabled()) {
        setDisabled(false);
        reconfigureAndNotifyParent();
    }
    setPreventsSleeping(true);
    wakeUp();
}

engine::ProcessableAndProcessFunc ScopeObserverComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // processf uses mHelper and mInput without a null test and depends on this condition.
    if (!isObserved() || mInput == nullptr)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &ScopeObserverComponentNode::processf);
}

// Audio thread.
void ScopeObserverComponentNode::processf(engine::Context const* context) {
    auto* record = static_cast<unsigned char*>(mHelper->getAddress(RECORD_BYTES));
    engine::AudioBuffer const* buffer = mInput->getBuffer();
    if (record == nullptr || buffer == nullptr)
        return;
    float const* data = buffer->data();
    // Stride 0 repeats the single constant of a compressed buffer for each frame.
    size_t const stride = buffer->isCompressed() ? 0 : size_t(buffer->state);
    for (uint32_t i = 0, frames = context->getLen(); i < frames; ++i) {
        float const sample = data[i * stride];
        if (mFresh) {
            mMin = mMax = sample;
            mFresh = false;
        } else {
            mMin = std::min(mMin, sample);
            mMax = std::max(mMax, sample);
        }
        if (++mCount < mPointLength)
            continue;
        int32_t index;
        std::memcpy(&index, record, sizeof index);
        // The index comes from shared memory, so a value outside 0 to 1023 is replaced by 0 before
        // it is used as an offset. Slot 1023 starts at 4 + 1023 x 8 = 8188 and ends exactly at the
        // record's 8196 bytes; the index after it wraps to 0.
        index = index >= 0 && uint32_t(index) < RING_POINTS ? index : 0;
        float const point[2] = {mMin, mMax};
        std::memcpy(record + 4 + size_t(index) * sizeof point, point, sizeof point);
        index = int32_t((uint32_t(index) + 1) % RING_POINTS);
        std::memcpy(record, &index, sizeof index);
        // The next point starts at this sample.
        mCount = 0;
        // Neighbouring points share this sample, so their ranges always meet and the drawn
        // envelope has no gaps between them.
        mMin = mMax = sample;
    }
}

} // namespace mvr::core
