#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

namespace mvr::core {

SingleSampleResourceNode::SingleSampleResourceNode(SingleSampleResource const* resource)
    : EngineObjectNode(resource), mSampleStart(resource->getSampleStart()), mSampleEnd(resource->getSampleEnd()),
      mLoopStart(resource->getLoopStart()), mLoopEnd(resource->getLoopEnd()),
      mLoopCrossfadeLength(resource->getLoopCrossfadeLength()), mKeytrack(resource->getKeytrack()),
      mRootKey(resource->getRootKey()), mFineTune(float(resource->getFineTune())), mGain(float(resource->getGainDb())),
      mLoopMode(resource->getLoopMode() ? resource->getLoopMode()->getId() : 0), mReverse(resource->getReverse()) {
    engine::MediaRef* ref = nullptr;
    if (resolvePlaybackPath(resource->getLocalPlaybackPath(), ref) && ref != nullptr)
        mMediaRef = new HeldMediaRef(ref);
    mSharedMemoryNode = EngineSharedMemoryHelperNode::createEmbedded(resource->getEngineSharedMemoryHelper(), this, -1);
}

// Object-manager thread: the node came back on the deletion ring.
SingleSampleResourceNode::~SingleSampleResourceNode() {
    delete mMediaRef;
}

engine::MediaRef* SingleSampleResourceNode::getMediaRef() const {
    return mMediaRef ? mMediaRef->ref : nullptr;
}

// Audio thread.
void SingleSampleResourceNode::replaceMediaRef(HeldMediaRef* held) {
    if (held == mMediaRef)
        return;
    if (mMediaRef != nullptr)
        NodeManager::retire(mMediaRef);
    mMediaRef = held;
}

void SingleSampleResourceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr)
        return;
    switch (message) {
    case MEDIA_REF:
        replaceMediaRef(static_cast<HeldMediaRef*>(arguments->getPointer(0)));
        break;
    case LOOP_MODE:
        mLoopMode = arguments->getInt(0);
        break;
    case REVERSE:
        mReverse = arguments->getBool(0);
        break;
    case KEYTRACK:
        mKeytrack = arguments->getDouble(0);
        break;
    case ROOT_KEY:
        mRootKey = arguments->getInt(0);
        break;
    case FINE_TUNE:
        mFineTune = float(arguments->getDouble(0));
        break;
    case GAIN_DB:
        mGain = float(arguments->getDouble(0));
        break;
    case SAMPLE_START:
        mSampleStart = arguments->getDouble(0);
        break;
    case SAMPLE_END:
        mSampleEnd = arguments->getDouble(0);
        break;
    case LOOP_START:
        mLoopStart = arguments->getDouble(0);
        break;
    case LOOP_END:
        mLoopEnd = arguments->getDouble(0);
        break;
    case LOOP_CROSSFADE_LENGTH:
        mLoopCrossfadeLength = arguments->getDouble(0);
        break;
    default:
        break;
    }
}

} // namespace mvr::core
