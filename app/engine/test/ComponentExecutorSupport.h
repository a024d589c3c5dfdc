// Component nodes for the executor tests: each records, per chunk, when and on which thread it ran and
// whether every prerequisite had run before it, and computes a value from its prerequisites' values so
// that two executions of one graph can be compared.
#pragma once

#include "base/core/String.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace executortest {

class RecordingNode : public mvr::core::ComponentNode {
public:
    explicit RecordingNode(int id, std::atomic<int>* sequence) : ComponentNode(nullptr), mId(id), mSequence(sequence) {
        configureProcessFunc();
    }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &RecordingNode::run);
    }
    ComponentNode** getPrerequisites(int& count) const override {
        count = int(prerequisites.size());
        return prerequisites.empty() ? nullptr : const_cast<ComponentNode**>(prerequisites.data());
    }

    void run(engine::Context const*) {
        // A prerequisite that has not run in this chunk yet is an ordering fault.
        long long sum = 0;
        for (ComponentNode* prerequisite : prerequisites) {
            auto* node = static_cast<RecordingNode*>(prerequisite);
            if (node->runs.load(std::memory_order_acquire) <= runs.load(std::memory_order_relaxed))
                ranTooEarly.store(true, std::memory_order_relaxed);
            sum += node->value;
        }
        value = mId + 2 * sum;
        order = mSequence->fetch_add(1, std::memory_order_relaxed);
        thread = std::this_thread::get_id();
        if (onRun)
            onRun();
        runs.fetch_add(1, std::memory_order_release);
    }

    int id() const { return mId; }

    std::vector<ComponentNode*> prerequisites;
    std::atomic<int> runs{0};
    std::atomic<bool> ranTooEarly{false};
    long long value = 0;
    int order = -1;
    std::thread::id thread;
    std::function<void()> onRun;

private:
    int mId;
    std::atomic<int>* mSequence;
};

// A graph of recording nodes given by edge lists: edges[i] names the prerequisites of node i (a name may
// repeat).
struct Graph {
    std::atomic<int> sequence{0};
    std::vector<std::unique_ptr<RecordingNode>> nodes;

    explicit Graph(std::vector<std::vector<int>> const& edges) {
        for (size_t i = 0; i < edges.size(); ++i)
            nodes.push_back(std::make_unique<RecordingNode>(int(i) + 1, &sequence));
        for (size_t i = 0; i < edges.size(); ++i)
            for (int prerequisite : edges[i])
                nodes[i]->prerequisites.push_back(nodes[size_t(prerequisite)].get());
    }
    RecordingNode& operator[](size_t i) { return *nodes[i]; }
    size_t size() const { return nodes.size(); }
};

// Node i reads up to four earlier nodes (repeats allowed).
inline std::vector<std::vector<int>> randomEdges(std::mt19937& random, int count) {
    std::vector<std::vector<int>> edges(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
        int const reads = std::uniform_int_distribution<int>(0, 4)(random);
        for (int r = 0; r < reads; ++r)
            edges[size_t(i)].push_back(std::uniform_int_distribution<int>(0, i - 1)(random));
    }
    return edges;
}

class PoolDevice : public engine::IoDevice {
public:
    void open() override {}
    void startProcessing() override {}
    void setEngine(engine::Engine*) override {}
    void stopProcessing() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return false; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("executor-test"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("executor-test"); }
    double getUsedSampleRate() const override { return 48000; }
    int getUsedBlockSize() const override { return 256; }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    void pullInput(engine::AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    void pushOutput(engine::AudioBuffer const*, int const*, int, unsigned int, unsigned int) override {}
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return 2; }
};

// An engine whose init() builds the "audio" pool (one worker per hardware thread); no device thread.
class PoolEngine : public engine::Engine {
public:
    PoolEngine() : Engine(new PoolDevice) {}
    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>,
                                                         std::vector<engine::AudioOutport const*>, std::vector<int>,
                                                         RenderFinishedCallback*,
                                                         engine::SampleDescription::AudioBitDepth, bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int blockSize) override { return blockSize; }
    engine::BeatTime getBeatTime() override { return 0; }
    void dropoutOccured() override {}
};

} // namespace executortest
