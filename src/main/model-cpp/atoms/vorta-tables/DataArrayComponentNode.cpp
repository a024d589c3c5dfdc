#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/vorta-tables/DataArrayComponent.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mvr::common_atoms {

namespace {

void* alignedBlock(size_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, 32, bytes == 0 ? 32 : bytes) != 0 || block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

DataArrayBlock::DataArrayBlock(float const* values, uint32_t count)
    : mData(static_cast<float*>(alignedBlock(size_t(count) * sizeof(float)))), mCount(count) {
    if (count != 0)
        std::memcpy(mData, values, size_t(count) * sizeof(float));
}

DataArrayBlock::~DataArrayBlock() {
    std::free(mData);
}

DataArrayReturnSlots::DataArrayReturnSlots(uint32_t bytes)
    : mBytes(bytes), mStorage(static_cast<unsigned char*>(alignedBlock(size_t(SLOTS) * ((bytes + 31u) & ~31u)))) {}

DataArrayReturnSlots::~DataArrayReturnSlots() {
    std::free(mStorage);
}

unsigned char* DataArrayReturnSlots::take() {
    size_t stride = (mBytes + 31u) & ~31u;
    for (unsigned i = 0; i < SLOTS; ++i) {
        bool expected = false;
        if (mTaken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
            return mStorage + i * stride;
    }
    return nullptr;
}

void DataArrayReturnSlots::release(void const* slot) {
    size_t stride = (mBytes + 31u) & ~31u;
    auto const* p = static_cast<unsigned char const*>(slot);
    if (p < mStorage || p >= mStorage + SLOTS * stride)
        return;
    mTaken[size_t(p - mStorage) / stride].store(false, std::memory_order_release);
}

DataArrayComponentNode::DataArrayComponentNode(DataArrayComponent const* component, DataArrayBlock* initial,
                                               DataArrayReturnSlots* returnSlots)
    : ComponentNode(component),
      mPortType(engine::getVortaEventPortType(false, int(4 * std::max(component->getDataSize(), 1)))),
      mPayloadSize(engine::getVortaPortEventSize(mPortType)), mOutport(mPortType, INITIAL_CAPACITY), mPending(initial),
      mByteSize(initial ? initial->count() * 4u : mPayloadSize), mPublish(initial != nullptr),
      mReturnSlots(returnSlots), mRecord(new unsigned char[mOutport.getEventBuffer()->getRecordSize()]()) {}

DataArrayComponentNode::~DataArrayComponentNode() {
    delete mPending;
}

engine::PortType DataArrayComponentNode::getOutPortType(unsigned int index) const {
    return index == 0 ? mPortType : NO_PORT_TYPE;
}

engine::Outport* DataArrayComponentNode::getOutport(unsigned int port) {
    return port == 0 ? &mOutport : nullptr;
}

void DataArrayComponentNode::connectInport(unsigned int port, engine::Outport const* outport) {
    if (port == 0)
        mInput = outport;
}

void DataArrayComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SET_DATA_MESSAGE) {
        ComponentNode::onMessage(message, arguments);
        return;
    }
    if (mPending != nullptr)
        mvr::core::NodeManager::retire(mPending);
    mPending =
        arguments && arguments->getCount() >= 2 ? static_cast<DataArrayBlock*>(arguments->getPointer(1)) : nullptr;
    mByteSize = mPending ? mPending->count() * 4u : 0;
    mPublish = mPending != nullptr;
    childProcessableWasInvalidated(this);
}

engine::ProcessableAndProcessFunc DataArrayComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mPending == nullptr)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &DataArrayComponentNode::processf);
}

void DataArrayComponentNode::processf(engine::Context const*) {
    engine::EventBufferBase* buffer = mOutport.getEventBuffer();
    if (buffer->getCount() != 0)
        buffer->clear();
    if (mPublish && mPending != nullptr) {
        mPublish = false;
        // The payload is always the port's: a shorter array is padded with zeros, a longer one cut.
        uint32_t copied = std::min(mByteSize, mPayloadSize);
        std::memset(mRecord.get(), 0, buffer->getRecordSize());
        std::memcpy(mRecord.get() + sizeof(engine::time_fx1616), mPending->data(), copied);
        buffer->appendRecord(mRecord.get());
    }
    auto const* input = mInput ? static_cast<engine::EventBufferBase const*>(mInput->getEffectiveBuffer()) : nullptr;
    for (unsigned i = 0; input != nullptr && mReturnSlots != nullptr && i < input->getCount(); ++i) {
        uint32_t inputPayload = input->getRecordSize() > 4 ? input->getRecordSize() - 4u : 0u;
        uint32_t bytes = std::min({mByteSize, inputPayload, mReturnSlots->bytesPerSlot()});
        unsigned char* slot = mReturnSlots->take();
        // Every slot still waits for the model: this array is skipped, a later one follows.
        if (slot == nullptr)
            break;
        std::memcpy(slot, static_cast<unsigned char const*>(input->getRecord(i)) + 4, bytes);
        sendMessage(SET_DATA_MESSAGE, engine::Arguments::createWithInt(int(bytes))->addPointer(slot));
    }
}

} // namespace mvr::common_atoms
