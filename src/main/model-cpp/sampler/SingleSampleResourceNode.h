// The node of a single-sample resource: the settings the sample player reads and the media reference of
// the file. Built on the object-manager thread from the resource's current values; messages on the audio
// thread afterwards. A replaced media reference goes back to the object-manager thread on the node
// manager's deletion ring, so its release (and the item's unload) never runs on the audio thread.
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class MediaRef;
} // namespace engine

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class SingleSampleResource;
struct HeldMediaRef;

class alignas(64) SingleSampleResourceNode : public EngineObjectNode {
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

    engine::MediaRef* getMediaRef() const;
    double getSampleStart() const { return mSampleStart; }
    double getSampleEnd() const { return mSampleEnd; }
    double getLoopStart() const { return mLoopStart; }
    double getLoopEnd() const { return mLoopEnd; }
    double getLoopCrossfadeLength() const { return mLoopCrossfadeLength; }
    double getKeytrack() const { return mKeytrack; }
    int32_t getRootKey() const { return mRootKey; }
    float getFineTune() const { return mFineTune; }
    // In decibels.
    float getGain() const { return mGain; }
    int32_t getLoopMode() const { return mLoopMode; }
    bool isReverse() const { return mReverse; }
    EngineSharedMemoryHelperNode* getSharedMemoryNode() const { return mSharedMemoryNode.get(); }

private:
    void replaceMediaRef(HeldMediaRef* held);

    double mSampleStart = 0.0;
    double mSampleEnd = 0.0;
    double mLoopStart = 0.0;
    double mLoopEnd = 0.0;
    double mLoopCrossfadeLength = 0.0;
    double mKeytrack = 0.0;
    int32_t mRootKey = 0;
    float mFineTune = 0.0f;
    float mGain = 0.0f;
    int32_t mLoopMode = 0;
    bool mReverse = false;
    HeldMediaRef* mMediaRef = nullptr;
    std::unique_ptr<EngineSharedMemoryHelperNode> mSharedMemoryNode;
};

} // namespace mvr::core
