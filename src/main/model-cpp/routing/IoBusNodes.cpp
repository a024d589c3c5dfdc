#include "src/main/model-cpp/routing/IoBusNodes.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace mvr::core {

DestinationIoBusNode::DestinationIoBusNode(EngineObject const* object) : IoBusNode(object) {
    mSources.reserve(RESERVED_SOURCES);
}

void DestinationIoBusNode::init() {
    for (size_t i = 0; i < mSources.size(); ++i)
        onAddSource(static_cast<int>(i));
}

void DestinationIoBusNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case ADD_SOURCE: {
        // An index beyond the list appends: the model's list and this one only differ by a bug, and a
        // write past the end must not be the result.
        size_t const index = std::min(static_cast<size_t>(std::max(arguments->getInt(0), 0)), mSources.size());
        if (arguments->getCount() >= 3 && arguments->getPointer(2) != nullptr) {
            // The sources move into the larger list; the old one goes back to the object-manager thread.
            auto* larger = static_cast<ChildList*>(arguments->getPointer(2));
            if (larger->children.capacity() > mSources.size()) {
                larger->children.assign(mSources.begin(), mSources.end());
                mSources.swap(larger->children);
            }
            NodeManager::retire(larger);
        }
        mSources.insert(mSources.begin() + static_cast<std::ptrdiff_t>(index),
                        static_cast<EngineObjectNode*>(arguments->doGetNodePointer(1)));
        onAddSource(static_cast<int>(index));
        break;
    }
    case REMOVE_SOURCE: {
        int const index = arguments->getInt(0);
        if (index < 0 || static_cast<size_t>(index) >= mSources.size())
            break;
        onRemoveSource(index);
        mSources.erase(mSources.begin() + index);
        break;
    }
    case CLEAR_SOURCES:
        for (size_t i = 0; i < mSources.size(); ++i)
            onRemoveSource(static_cast<int>(i));
        mSources.clear();
        break;
    default:
        break;
    }
}

AudioDestinationNode::AudioDestinationNode(EngineObject const* object, uint32_t channelCount)
    : DestinationIoBusNode(object), mChannelCount(channelCount),
      mOutput(MAX_CHUNK_FRAMES, channelCount == 0 ? 1 : channelCount) {}

engine::ProcessableAndProcessFunc AudioDestinationNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AudioDestinationNode::processf);
}

engine::Outport* AudioDestinationNode::getOutport(unsigned int) {
    return &mOutput;
}

void AudioDestinationNode::stopProcessing() {
    DestinationIoBusNode::stopProcessing();
    mOutput.getBuffer()->clear();
}

engine::AudioBuffer const* AudioDestinationNode::getBufferForSource(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= getSourceCount())
        return nullptr;
    auto const* source = dynamic_cast<AudioSourceNode const*>(getSourceAt(static_cast<size_t>(index)));
    if (source == nullptr || !source->isProcessing())
        return nullptr;
    return source->getBuffer();
}

void AudioDestinationNode::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutput.getBuffer();
    uint32_t const frames = context->getLen();
    bool first = true;
    for (size_t i = 0; i < getSourceCount(); ++i) {
        engine::AudioBuffer const* in = getBufferForSource(static_cast<int>(i));
        if (in == nullptr)
            continue;
        if (out->getChannels() >= 2) {
            if (first)
                out->copyTo(*in, frames);
            else
                out->add(*in, frames);
        } else {
            // Mono: a wider source contributes the mean of its first two channels.
            float* o = out->data();
            if (first)
                out->afterWrite(false);
            uint32_t const stride = in->isCompressed() ? 0 : in->getChannels();
            float const* s = in->data();
            for (uint32_t f = 0; f < frames; ++f) {
                float const* frame = in->isCompressed() ? s : s + size_t(f) * stride;
                float const v = in->getChannels() == 1 ? frame[0] : (frame[0] + frame[1]) * 0.5f;
                o[f] = first ? v : o[f] + v;
            }
        }
        first = false;
    }
    if (first)
        out->clear();
}

} // namespace mvr::core
