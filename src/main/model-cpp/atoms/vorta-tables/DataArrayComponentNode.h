// The node of a data array component: publishes the array the model sent on its outport (a DSP-language
// event port whose payload is 4 x "data_size" bytes) in the next chunk, once, and hands every array that
// arrives on its input back to the model. It processes only while it holds an array.
//
// Arrays from the model arrive as owned blocks and leave through the node manager's retirement, so the
// audio thread frees nothing; arrays for the model travel in the return slots the model object made with
// the node, so the audio thread allocates nothing either.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace mvr::common_atoms {

class DataArrayComponent;

// A 32-byte-aligned array of floats handed from the model to the node.
class DataArrayBlock final : public mvr::core::RetiredBlock {
public:
    // Copies count floats; throws std::bad_alloc.
    DataArrayBlock(float const* values, uint32_t count);
    ~DataArrayBlock() override;
    DataArrayBlock(DataArrayBlock const&) = delete;
    DataArrayBlock& operator=(DataArrayBlock const&) = delete;

    float const* data() const { return mData; }
    uint32_t count() const { return mCount; }

private:
    float* mData = nullptr;
    uint32_t mCount;
};

// Fixed blocks for the arrays the node hands back: the node fills a free one, the model copies it out in
// its message handler and frees the slot again. Owned by the model object, which outlives its node.
class DataArrayReturnSlots {
public:
    static constexpr unsigned SLOTS = 8;

    explicit DataArrayReturnSlots(uint32_t bytes);
    ~DataArrayReturnSlots();
    DataArrayReturnSlots(DataArrayReturnSlots const&) = delete;
    DataArrayReturnSlots& operator=(DataArrayReturnSlots const&) = delete;

    uint32_t bytesPerSlot() const { return mBytes; }
    // Audio thread: a free slot, now taken; null when every slot waits for the model.
    unsigned char* take();
    // Object-manager thread: the slot's bytes were read.
    void release(void const* slot);

private:
    uint32_t mBytes;
    unsigned char* mStorage = nullptr;
    std::atomic<bool> mTaken[SLOTS] = {};
};

class DataArrayComponentNode : public mvr::core::ComponentNode {
public:
    static constexpr unsigned int SET_DATA_MESSAGE = 0;
    static constexpr unsigned INITIAL_CAPACITY = 32;

    // Takes over initial (may be null); returnSlots stays the component's.
    DataArrayComponentNode(DataArrayComponent const* component, DataArrayBlock* initial,
                           DataArrayReturnSlots* returnSlots);
    ~DataArrayComponentNode() override;

    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getOutPortType(unsigned int index) const override;
    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void processf(engine::Context const* context);

    uint32_t getPayloadSize() const { return mPayloadSize; }
    uint32_t getByteSize() const { return mByteSize; }

private:
    engine::PortType mPortType;
    uint32_t mPayloadSize;
    engine::DiscreteParameterOutport mOutport;
    engine::Outport const* mInput = nullptr;
    DataArrayBlock* mPending;
    uint32_t mByteSize;
    bool mPublish;
    DataArrayReturnSlots* mReturnSlots;
    // The bytes of one outgoing record, made with the node.
    std::unique_ptr<unsigned char[]> mRecord;
};

} // namespace mvr::common_atoms
