/*
 * Turns the sum of a destination bus into a stereo signal that a send source hands on. The
 * constructor ties the two nodes to this one and points the source at mOutput, so processf() must
 * finish that buffer before it runs the source. Either node may be null: without a destination the
 * output is silent, without a source the last step is skipped.
 */
#include "src/main/model-cpp/routing/MonitoringRouterNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <algorithm>

namespace mvr::core {

MonitoringRouterNode::MonitoringRouterNode(EngineObject const* object, bool monoPreview, bool soloAsCue,
                                           SendAudioSourceNode* source, AudioDestinationNode* destination)
    : EngineObjectNode(object), mOutput(IoBusNode::MAX_CHUNK_FRAMES, 2), mMonoPreview(monoPreview),
      mSoloAsCue(soloAsCue), mSource(source), mDestination(destination) {
    mOutput.getBuffer()->clear();
    if (mSource != nullptr) {
        mSource->setOutportToRepresent(&mOutput);
        mSource->setParentProcessable(this);
    }
    if (mDestination != nullptr)
        mDestination->setParentProcessable(this);
}

MonitoringRouterNode::~MonitoringRouterNode() {
    // Both flags start true, so a node that belongs to its own part must be disowned through
    // setOwnership() or it is deleted here.
    if (mOwnsSource)
        delete mSource;
    if (mOwnsDestination)
        delete mDestination;
}

void MonitoringRouterNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_MONO_PREVIEW)
        mMonoPreview = arguments->getBool(0);
    else if (message == SET_SOLO_AS_CUE)
        mSoloAsCue = arguments->getBool(0);
}

engine::ProcessableAndProcessFunc MonitoringRouterNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MonitoringRouterNode::processf);
}

engine::Outport* MonitoringRouterNode::getOutport(unsigned int) {
    return &mOutput;
}

// Audio thread.
void MonitoringRouterNode::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutput.getBuffer();
    uint32_t const frames = std::min(context->getLen(), IoBusNode::MAX_CHUNK_FRAMES);
    if (mDestination == nullptr) {
        out->clear();
    } else {
        mDestination->process(context);
        engine::AudioBuffer const* sum = mDestination->getOutputBuffer();
        // Stereo is copied and mono spread to both sides; other channel counts give silence.
        if (mDestination->getChannelCount() == 2)
            out->copyTo(*sum, frames);
        else if (mDestination->getChannelCount() == 1)
            out->fromMonoToStereo(*sum, frames);
        else
            out->clear();
    }
    if (mMonoPreview) {
        // In place, one frame (two samples) at a time; a compressed buffer folds its pattern.
        float* s = out->data();
        uint32_t const samples = out->isCompressed() ? engine::AudioBuffer::PATTERN_SLOTS : frames * 2;
        for (uint32_t i = 0; i + 1 < samples; i += 2) {
            // Both sides get the average, so 0.8 and 0.2 become 0.5 and 0.5.
            float const mean = (s[i] + s[i + 1]) * 0.5f;
            s[i] = mean;
            s[i + 1] = mean;
        }
    }
    // Runs last, since the source represents mOutput and should see the folded signal.
    if (mSource != nullptr)
        mSource->process(context);
}

} // namespace mvr::core
