// The node of a lightweight oscilloscope: "signals_count" (1 to 4) mono signals on inports 0 to s - 1,
// then a free-running switch (boolean parameter, s), trigger events (s + 1) and samples per point
// (integer parameter, s + 2; 128 while unconnected). Points are {float32 min, float32 max}; free running,
// the latest points are offered after every chunk, else a capture starts at a trigger event. The record:
// uint8 state (0 free, 1 being written, 2 ready; the reader sets 0), uint8 free-running flag, int32 at 4
// the reader's wanted points per signal, int32 points p, int32 capture generation, then p x s points,
// oldest first, the s signals of a point one after another. The ring holds as many points as the block
// has room for, whatever the number of signals: it is made on the object-manager thread with the node and
// again whenever the record's address changes, handed over in message 3, and the ring it replaces goes
// back through the node manager's deletion ring, so the audio thread never allocates or frees. The
// reader's wanted count at offset 4 is only ever a bound below that. Built on the object-manager thread;
// audio thread afterwards.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>
#include <memory>

namespace engine {
class Context;
class Outport;
} // namespace engine

namespace mvr::core {

class LightweightOscilloscopeAtom;

class alignas(64) LightweightOscilloscopeNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr int MAX_SIGNALS = 4;
    static constexpr int32_t DEFAULT_SAMPLES_PER_POINT = 128;
    static constexpr uint64_t HEADER_BYTES = 16;
    // Model to node: 2 the number of signals (int32), 3 the ring for a new block (pointer to a Ring, or
    // null for none; the node owns it from then on).
    static constexpr unsigned int SET_SIGNALS_COUNT = 2;
    static constexpr unsigned int SET_RING = 3;
    enum State : int { CAPTURING = 0, COMPLETE = 1, WAITING = 2 };

    struct Point {
        float min;
        float max;
    };
    // Points for a block: all of them zero.
    struct Ring final : RetiredBlock {
        explicit Ring(size_t count) : points(new Point[count]()), items(count) {}
        std::unique_ptr<Point[]> points;
        size_t const items;
    };
    // The ring for a record of `availableBytes` (the block after its header word): null when not even one
    // point fits. Object-manager thread.
    static Ring* makeRing(uint64_t availableBytes);

    explicit LightweightOscilloscopeNode(LightweightOscilloscopeAtom const* atom);
    ~LightweightOscilloscopeNode() override;

    unsigned int getNumInPorts() const override { return unsigned(mSignals) + 3; }
    // "Invalid port index" beyond the signals and the three control inputs.
    engine::PortType getInPortType(unsigned int index) const override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void clearBuffers() override { restart(); }
    void startProcessing() override;
    void reset() { restart(); }
    // A trigger while waiting starts a capture.
    void trigger();

    int getSignalsCount() const { return mSignals; }
    int32_t getSamplesPerPoint() const { return mSamplesPerPoint; }
    int32_t getGeneration() const { return mGeneration; }
    int getState() const { return mState; }
    // Points the ring holds, all signals together; 0 without a ring.
    size_t getRingItems() const { return mRing != nullptr ? mRing->items : 0; }
    // Points per signal of the current capture.
    int32_t getCapacity() const { return mCapacity; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    void restart();
    void accumulate(engine::Context const* context, uint32_t from, uint32_t to, bool fillOnce);
    bool sendToShm(unsigned char* record);

    engine::Outport const* mInputs[MAX_SIGNALS + 3] = {};
    int mSignals;
    std::unique_ptr<Ring> mRing;
    int32_t mRingItems = 0;
    int32_t mCapacity = 0;
    int32_t mWriteIndex = 0;
    readout::Extremes mPoint[MAX_SIGNALS];
    bool mStartNewPoint = true;
    int64_t mPosition = 0;
    int64_t mNextPoint = DEFAULT_SAMPLES_PER_POINT;
    int32_t mSamplesPerPoint = DEFAULT_SAMPLES_PER_POINT;
    int mState = WAITING;
    int32_t mAvailable = 0;
    bool mFreeRunning = true;
    int32_t mGeneration = 0;
};

} // namespace mvr::core
