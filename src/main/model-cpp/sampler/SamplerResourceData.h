// What a sample player holds of the resource it plays: the resource's answer to "which zones sound for
// this note" and, for a single sample, the settings and the media reference of its file. The data is
// counted: a player may hold it after the node that made it is gone, and the last reference, which may
// be dropped on an audio thread, hands the block back to the object-manager thread on the node manager's
// deletion ring (the media reference is released there). Settings are written by the node on the audio
// thread and read by the players without locks.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/NodeManager.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace engine {
class MediaRef;
} // namespace engine

namespace mvr::core {

class MultiSampleResourceNode;
class SingleSampleResourceData;
struct HeldMediaRef;

// (zone data, level 0..1, zone parameters 1 to 3, zone index), once per sounding zone, synchronously.
using ZoneVisitor = std::function<void(SingleSampleResourceData*, float, double, double, double, int)>;

class SamplerResourceData : public base::core::Object, public RetiredBlock {
public:
    // An empty visitor throws std::bad_function_call before any zone is reported.
    virtual void visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor) = 0;
    // Never deleted where the last reference went: the object-manager thread frees it.
    void deleteObject() const override { NodeManager::retire(const_cast<SamplerResourceData*>(this)); }
};

class SingleSampleResourceData final : public SamplerResourceData {
public:
    SingleSampleResourceData() = default;
    ~SingleSampleResourceData() override;

    // Once, with level 1, parameters 0 and index 0, whatever the note.
    void visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor) override;

    // A voice starts or stops playing the sample: the count changes atomically and the new count is
    // written to the application's shared-memory slot while the node that owns the slot lives.
    int32_t increasePlaybackReferenceCount();
    int32_t decreasePlaybackReferenceCount();
    int32_t getPlaybackReferenceCount() const { return mPlaybackCount.load(std::memory_order_acquire); }
    // The node is going: nothing is reported any more.
    void onDeleteNode();
    void setSharedMemorySlot(int32_t* slot) { mSlot.store(slot, std::memory_order_release); }

    engine::MediaRef* getMediaRef() const;
    // Audio thread: the replaced reference goes back to the object-manager thread.
    void replaceMediaRef(HeldMediaRef* held);
    HeldMediaRef* getHeldMediaRef() const { return mMediaRef; }

    double sampleStart = 0.0;
    double sampleEnd = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    double loopCrossfadeLength = 0.0;
    double keytrack = 0.0;
    int32_t rootKey = 0;
    float fineTune = 0.0f;
    float gain = 0.0f; // decibels
    int32_t loopMode = 0;
    bool reverse = false;

private:
    void report(int32_t count);

    HeldMediaRef* mMediaRef = nullptr;
    std::atomic<int32_t> mPlaybackCount{0};
    std::atomic<int32_t*> mSlot{nullptr};
};

class MultisampleResourceData final : public SamplerResourceData {
public:
    explicit MultisampleResourceData(MultiSampleResourceNode* node) : mNode(node) {}

    // The node's zone selection; nothing once the node is gone.
    void visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor) override;
    void onDeleteNode() { mNode.store(nullptr, std::memory_order_release); }

private:
    std::atomic<MultiSampleResourceNode*> mNode;
};

} // namespace mvr::core
