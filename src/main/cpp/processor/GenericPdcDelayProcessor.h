#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

// Delays one event stream by a whole number of samples (delay compensation of event streams beside
// delayed audio). With no delay it costs nothing: the visible outport forwards to the input's source
// and no process function is chosen. With a delay every incoming event goes into a ring of 16,383
// pending events and leaves in the block its delayed time falls into; only whole samples survive.
// A full ring drops the new event and counts it (getDroppedEvents), it never overwrites pending ones.
// setDelay allocates or frees the ring: object-manager thread. A ring made there with createRing can be
// handed to the audio thread in a message and swapped in with setDelay(samples, ring), which allocates and
// frees nothing. processf: audio thread.
template <typename E, typename O>
class GenericPdcDelayProcessor : public FixedPortsProcessor<GenericPdcDelayProcessor<E, O>> {
    struct Ring;

public:
    // Deletes its ring wherever it is destroyed: keep it off the audio thread.
    struct RingDeleter {
        void operator()(Ring* ring) const noexcept;
    };
    using RingPtr = std::unique_ptr<Ring, RingDeleter>;

    static constexpr unsigned int MESSAGE_SET_DELAY = 0;
    static constexpr int32_t RING_SLOTS = 16384;
    static constexpr int32_t RING_MASK = RING_SLOTS - 1;
    static constexpr unsigned int OUTPORT_CAPACITY = 32;
    static constexpr bool DISCRETE = std::is_same_v<O, DiscreteParameterOutport>;
    using InportType = std::conditional_t<DISCRETE, DiscreteParameterInport, EventInport>;

    GenericPdcDelayProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
    ~GenericPdcDelayProcessor() override;

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mVisible : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInput : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    void onMessage(unsigned int id, Arguments const* arguments) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void inportWasConnected(unsigned int index) override;
    void onDisconnect(unsigned int) override {}
    bool isInportOptional(unsigned int) const override { return false; }

    // Negative delays count as 0. A positive delay keeps an existing ring and its pending events; 0 drops
    // them. Throws std::bad_alloc when the ring cannot be allocated.
    void setDelay(int samples);
    // An empty, initialised ring. Object-manager thread; throws std::bad_alloc.
    static RingPtr createRing();
    // As setDelay(samples), but a ring it needs comes from `ring` (made with createRing) and a ring it drops
    // is left there, for the caller to free off the audio thread. Without a ring in `ring` one is made here,
    // as setDelay(samples) does.
    void setDelay(int samples, RingPtr& ring);
    int getDelay() const { return mDelay; }
    void setIsInputRelevant(bool relevant);
    bool isInputRelevant() const { return mInputRelevant; }
    bool hasPendingEventsInBuffer() const { return mRing && mRing->read != mRing->write; }
    int pendingEvents() const { return mRing ? (mRing->write - mRing->read) & RING_MASK : 0; }
    uint64_t getDroppedEvents() const { return mDropped; }
    bool hasRing() const { return mRing != nullptr; }
    void updateProxyOutport();

    InportType& in0() { return mInput; }
    InportType const& in0() const { return mInput; }
    ProxyEventOutport& out0() { return mVisible; }
    ProxyEventOutport const& out0() const { return mVisible; }

    void processf(Context const* context);

private:
    struct Ring {
        int32_t read = 0;
        int32_t write = 0;
        E slots[RING_SLOTS];
    };

    InportType mInput;
    ProxyEventOutport mVisible;
    O mOwn;
    int32_t mDelay = 0;
    RingPtr mRing;
    bool mInputRelevant = false;
    uint64_t mDropped = 0;
};

using NotePdcDelayProcessor = GenericPdcDelayProcessor<NoteEvent, EventOutport>;
using BoolPdcDelayProcessor = GenericPdcDelayProcessor<BoolEvent, EventOutport>;
using BoolParameterPdcDelayProcessor = GenericPdcDelayProcessor<BoolEvent, DiscreteParameterOutport>;
using IntPdcDelayProcessor = GenericPdcDelayProcessor<IntEvent, EventOutport>;
using ClipPdcDelayProcessor = GenericPdcDelayProcessor<ClipEvent, EventOutport>;

extern template class GenericPdcDelayProcessor<NoteEvent, EventOutport>;
extern template class GenericPdcDelayProcessor<BoolEvent, EventOutport>;
extern template class GenericPdcDelayProcessor<BoolEvent, DiscreteParameterOutport>;
extern template class GenericPdcDelayProcessor<IntEvent, EventOutport>;
extern template class GenericPdcDelayProcessor<ClipEvent, EventOutport>;

} // namespace engine
