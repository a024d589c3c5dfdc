// The node of a single-sample resource: the data the sample players hold (the settings they read and the
// media reference of the file). Built on the object-manager thread from the resource's current values;
// messages on the audio thread afterwards. A replaced media reference goes back to the object-manager thread on the
// node manager's deletion ring, so its release (and the item's unload) never runs on the audio thread.
#pragma once

#include "base/core/Object.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"
#include "src/main/model-cpp/sampler/SamplerResourceNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class MediaRef;
} // namespace engine

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class SingleSampleResource;

class alignas(64) SingleSampleResourceNode : public SamplerResourceNode {
public:
    enum Message : unsigned int {
        MEDIA_REF = 0,
        LOOP_MODE = 1,
        REVERSE = 2,
        KEYTRACK = 3,
        ROOT_KEY = 4,
        FINE_TUNE = 5,
        GAIN_DB = 6,
        SAMPLE_START = 7,
        SAMPLE_END = 8,
        LOOP_START = 9,
        LOOP_END = 10,
        LOOP_CROSSFADE_LENGTH = 11,
    };

    // Copies the resource's settings and resolves its playback path (a path with a broken offset gives
    // no sample); its shared-memory helper's node is built here, owned by this node.
    explicit SingleSampleResourceNode(SingleSampleResource const* resource);
    ~SingleSampleResourceNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    engine::MediaRef* getMediaRef() const { return mData->getMediaRef(); }
    double getSampleStart() const { return mData->sampleStart; }
    double getSampleEnd() const { return mData->sampleEnd; }
    double getLoopStart() const { return mData->loopStart; }
    double getLoopEnd() const { return mData->loopEnd; }
    double getLoopCrossfadeLength() const { return mData->loopCrossfadeLength; }
    double getKeytrack() const { return mData->keytrack; }
    int32_t getRootKey() const { return mData->rootKey; }
    float getFineTune() const { return mData->fineTune; }
    // In decibels.
    float getGain() const { return mData->gain; }
    int32_t getLoopMode() const { return mData->loopMode; }
    bool isReverse() const { return mData->reverse; }
    EngineSharedMemoryHelperNode* getSharedMemoryNode() const { return mSharedMemoryNode.get(); }
    SingleSampleResourceData* getData() const { return mData.get(); }
    SamplerResourceData* getResourceData() const override { return mData.get(); }
    // The sample rate of the file's stream; 0 without one.
    double getSampleRate() const;
    int32_t increasePlaybackReferenceCount() { return mData->increasePlaybackReferenceCount(); }
    int32_t decreasePlaybackReferenceCount() { return mData->decreasePlaybackReferenceCount(); }

private:
    base::core::SmartPtr<SingleSampleResourceData> mData;
    std::unique_ptr<EngineSharedMemoryHelperNode> mSharedMemoryNode;
};

} // namespace mvr::core
