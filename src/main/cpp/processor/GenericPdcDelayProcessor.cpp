/*
 * Holds events back in a ring until their delayed time falls inside the current block. Ring times
 * stay undelayed and relative to the start of the block; the delay is added only when an event
 * leaves, so a new positive delay also applies to events already waiting. setDelay, connecting an
 * input and setIsInputRelevant reconfigure the processor, and the first two also choose what the
 * visible outport shows. updateProxyOutport and chooseProcessFunc must agree, so that processf
 * runs whenever mOwn is the visible target.
 */
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"

#include <algorithm>

namespace engine {

namespace {

// Picks the port type of mOwn at compile time. Event types without a branch of their own get 22,
// which among the instantiations below means ClipEvent.
template <typename E>
constexpr PortType pdcPortType() {
    if constexpr (std::is_same_v<E, NoteEvent>)
        return 12;
    else if constexpr (std::is_same_v<E, BoolEvent>)
        return 25;
    else if constexpr (std::is_same_v<E, IntEvent>)
        return 13;
    else
        return 22;
}

// Whole samples of a 1/256-sample time, rounded down so that moving a time by whole blocks keeps them.
inline int32_t wholeSamples(time_fx1616 t) {
    // An event at time 255 moved back by 64 samples is at -16129, which the shift turns into -64,
    // exactly 64 below its former 0. Division would round towards zero and give -63.
    return t >> 8;
}

} // namespace

template <typename E, typename O>
GenericPdcDelayProcessor<E, O>::GenericPdcDelayProcessor(ProcessorSpecification const& spec,
                                                         ProcessorEnvironment const&)
    : FixedPortsProcessor<GenericPdcDelayProcessor<E, O>>(spec), mVisible(&mOwn),
      mOwn(pdcPortType<E>(), OUTPORT_CAPACITY) {}

template <typename E, typename O>
GenericPdcDelayProcessor<E, O>::~GenericPdcDelayProcessor() = default;

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::onMessage(unsigned int id, Arguments const* arguments) {
    if (id == MESSAGE_SET_DELAY && arguments != nullptr && arguments->getCount() > 0)
        setDelay(arguments->getInt(0));
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::RingDeleter::operator()(Ring* ring) const noexcept {
    delete ring;
}

template <typename E, typename O>
typename GenericPdcDelayProcessor<E, O>::RingPtr GenericPdcDelayProcessor<E, O>::createRing() {
    RingPtr ring(new Ring());
    if constexpr (std::is_same_v<E, NoteEvent>) {
        // Inert records: an unknown type with the default trailing field.
        for (NoteEvent& slot : ring->slots)
            slot.type = 9;
    }
    return ring;
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::setDelay(int samples) {
    // A ring dropped by the call below lands in none and is deleted on return.
    RingPtr none;
    setDelay(samples, none);
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::setDelay(int samples, RingPtr& ring) {
    // Clamping comes before the comparison, so -5 with no delay set changes nothing.
    samples = std::max(samples, 0);
    if (samples == mDelay)
        return;
    // A ring is needed only when going from no delay to some. From 100 to 200 the present ring
    // stays, and one offered in ring is left untouched.
    if (samples > 0 && !mRing) {
        if (!ring)
            ring = createRing();
        mRing.swap(ring);
    } else if (samples == 0 && !ring) {
        // The pending events leave with the ring.
        mRing.swap(ring);
    } else if (samples == 0) {
        mRing.reset();
    }
    mDelay = samples;
    // Reads mRing and mDelay, so both must be set by now.
    updateProxyOutport();
    this->reconfigureAndNotifyParent();
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::setIsInputRelevant(bool relevant) {
    if (relevant == mInputRelevant)
        return;
    mInputRelevant = relevant;
    this->reconfigureAndNotifyParent();
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::updateProxyOutport() {
    Outport const* source = mInput.getConnected();
    // With neither a delay nor a source, mOwn is shown and processf keeps it cleared.
    if ((mRing && mDelay != 0) || source == nullptr)
        mVisible.setTarget(&mOwn);
    else
        mVisible.setTarget(static_cast<EventOutport const*>(source));
}

template <typename E, typename O>
ProcessableAndProcessFunc GenericPdcDelayProcessor<E, O>::chooseProcessFunc(ProcessableOptions*) {
    // The exact case in which updateProxyOutport forwards to the source, so there is nothing to
    // compute.
    if (!(mRing && mDelay != 0) && mInput.isConnected())
        return {};
    return ProcessableAndProcessFunc::of(this, &GenericPdcDelayProcessor::processf);
}

template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::inportWasConnected(unsigned int) {
    updateProxyOutport();
    this->reconfigureAndNotifyParent();
}

// Audio thread.
template <typename E, typename O>
void GenericPdcDelayProcessor<E, O>::processf(Context const* context) {
    if constexpr (DISCRETE)
        mOwn.clear();
    else
        mOwn.getEventBuffer()->clear();
    auto* own = static_cast<EventBuffer<E>*>(mOwn.getEventBuffer());
    // Taken before new events are queued, so the end of the method can tell that the ring ran
    // empty in this block.
    bool const hadPending = hasPendingEventsInBuffer();

    EventBufferBase const* input = mInput.isConnected() ? mInput.getEventBuffer() : nullptr;
    unsigned const count = input ? input->getCount() : 0;
    for (unsigned i = 0; i < count; ++i) {
        E const* event = static_cast<E const*>(input->getRecord(i));
        if constexpr (DISCRETE) {
            // For discrete outports the first record of a block goes straight out at time 0 and
            // does not enter the ring.
            if (own->getCount() == 0) {
                E first = *event;
                first.time = 0;
                own->addEvent(first);
                continue;
            }
        }
        // Events skipped here are not counted in mDropped.
        if (event->time < 0 || !mRing)
            continue;
        // One slot always stays free, because read equal to write has to mean empty. The mask
        // wraps 16384 to 0.
        int32_t const next = (mRing->write + 1) & RING_MASK;
        if (next == mRing->read) {
            ++mDropped;
            continue;
        }
        mRing->slots[mRing->write] = *event;
        mRing->write = next;
    }

    if (mRing) {
        int32_t const n = int32_t(context->getLen());
        while (mRing->read != mRing->write) {
            E& pending = mRing->slots[mRing->read];
            int32_t const whole = wholeSamples(pending.time);
            // Due in a later block. With a delay of 100 and blocks of 64, an event at sample 10
            // waits since 10 >= -36 and moves to -54; in the next block it leaves at sample 46.
            if (whole >= n - mDelay) {
                // All waiting events are moved, not just the first, as each time is relative to
                // the block start. Stopping at the first one relies on the ring being in time
                // order.
                for (int32_t k = mRing->read; k != mRing->write; k = (k + 1) & RING_MASK)
                    mRing->slots[k].time -= n * 256;
                break;
            }
            E out = pending;
            // The clamp matters after the delay was shortened: an event at -54 with a delay of 20
            // is overdue and leaves at sample 0.
            out.time = std::max(whole + mDelay, 0) * 256;
            own->addEvent(out);
            mRing->read = (mRing->read + 1) & RING_MASK;
        }
    }

    if (!mInputRelevant && hadPending && !hasPendingEventsInBuffer()) {
        // The parent asks hasPendingEventsInBuffer whether this stream still needs processing.
        this->reconfigureAndNotifyParent();
        if (Processable* parent = this->getParentProcessable())
            parent->childProcessableWasInvalidated(this);
    }
}

// The member definitions live in this file, so another combination needs a line here and an extern
// one in the header.
template class GenericPdcDelayProcessor<NoteEvent, EventOutport>;
template class GenericPdcDelayProcessor<BoolEvent, EventOutport>;
template class GenericPdcDelayProcessor<BoolEvent, DiscreteParameterOutport>;
template class GenericPdcDelayProcessor<IntEvent, EventOutport>;
template class GenericPdcDelayProcessor<ClipEvent, EventOutport>;

} // namespace engine
