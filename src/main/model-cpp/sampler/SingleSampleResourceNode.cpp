/*
 * Fills the data block that the sample players share with this node, first from the resource's
 * getters in the constructor and later from messages that each overwrite one field with the
 * argument at index 0. Fine tune and gain are narrowed from double to float on both paths, and the
 * gain stays in decibels. The block sits behind a smart pointer and can outlive the node, so the
 * destructor tells it that the node is gone.
 */
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

namespace mvr::core {

SingleSampleResourceNode::SingleSampleResourceNode(SingleSampleResource const* resource)
    : SamplerResourceNode(resource), mData(new SingleSampleResourceData) {
    SingleSampleResourceData& data = *mData;
    data.sampleStart = resource->getSampleStart();
    data.sampleEnd = resource->getSampleEnd();
    data.loopStart = resource->getLoopStart();
    data.loopEnd = resource->getLoopEnd();
    data.loopCrossfadeLength = resource->getLoopCrossfadeLength();
    data.keytrack = resource->getKeytrack();
    data.rootKey = resource->getRootKey();
    data.fineTune = float(resource->getFineTune());
    data.gain = float(resource->getGainDb());
    data.loopMode = resource->getLoopMode() ? resource->getLoopMode()->getId() : 0;
    data.reverse = resource->getReverse();
    engine::MediaRef* ref = nullptr;
    // A true result is not enough: an empty path also gives true, with a null reference, and there
    // is then nothing to wrap in a HeldMediaRef.
    if (resolvePlaybackPath(resource->getLocalPlaybackPath(), ref) && ref != nullptr)
        data.replaceMediaRef(new HeldMediaRef(ref));
    // The helper node can come back null; the data then gets no shared-memory slot here.
    mSharedMemoryNode = EngineSharedMemoryHelperNode::createEmbedded(resource->getEngineSharedMemoryHelper(), this, -1);
    if (mSharedMemoryNode)
        data.setSharedMemorySlot(static_cast<int32_t*>(mSharedMemoryNode->getAddress(sizeof(int32_t))));
}

// Object-manager thread: the node came back on the deletion ring. Players that still hold the data keep
// it (and its media reference) and report nothing any more.
SingleSampleResourceNode::~SingleSampleResourceNode() {
    // The body runs before the members are destroyed, so the data is told while mSharedMemoryNode,
    // which supplied its slot, still exists.
    mData->onDeleteNode();
}

double SingleSampleResourceNode::getSampleRate() const {
    // Every link of the chain may be missing, and a gap at any of them ends in 0.0, so a caller
    // must test the result before dividing by it.
    engine::MediaRef* ref = mData->getMediaRef();
    engine::MediaItem* item = ref ? ref->getItem() : nullptr;
    engine::SampleStream* stream = item ? item->getSampleStream() : nullptr;
    return stream ? double(stream->getSampleRate()) : 0.0;
}

void SingleSampleResourceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr)
        return;
    switch (message) {
    case MEDIA_REF:
        // The cast is unchecked: the sender must put a HeldMediaRef or null at index 0. Null
        // leaves the players without a sample.
        mData->replaceMediaRef(static_cast<HeldMediaRef*>(arguments->getPointer(0)));
        break;
    case LOOP_MODE:
        mData->loopMode = arguments->getInt(0);
        break;
    case REVERSE:
        mData->reverse = arguments->getBool(0);
        break;
    case KEYTRACK:
        mData->keytrack = arguments->getDouble(0);
        break;
    case ROOT_KEY:
        mData->rootKey = arguments->getInt(0);
        break;
    case FINE_TUNE:
        mData->fineTune = float(arguments->getDouble(0));
        break;
    case GAIN_DB:
        mData->gain = float(arguments->getDouble(0));
        break;
    case SAMPLE_START:
        mData->sampleStart = arguments->getDouble(0);
        break;
    case SAMPLE_END:
        mData->sampleEnd = arguments->getDouble(0);
        break;
    case LOOP_START:
        mData->loopStart = arguments->getDouble(0);
        break;
    case LOOP_END:
        mData->loopEnd = arguments->getDouble(0);
        break;
    case LOOP_CROSSFADE_LENGTH:
        mData->loopCrossfadeLength = arguments->getDouble(0);
        break;
    default:
        break;
    }
}

} // namespace mvr::core
