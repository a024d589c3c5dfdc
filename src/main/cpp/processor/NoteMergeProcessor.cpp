/*
 * Merges note streams by repeatedly taking the earliest record among the heads of the inputs,
 * which relies on each input being in time order. While it writes, it marks sounding keys per
 * channel in mPlaying, which outlives the block, and uses the marks to end a key before it starts
 * again. A processor with a single, connected input skips all this.
 */
#include "src/main/cpp/processor/NoteMergeProcessor.h"

#include "base/core/Assert.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>

namespace engine {

template <typename E>
NoteMergeProcessor<E>::NoteMergeProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    QUENDA_ASSERT(spec.numInPorts() <= MAX_INPUTS, "a note merge takes at most 128 inputs");
    createPorts(spec, env);
    updateNeedProcess();
    if (auto* out = static_cast<EventOutport*>(getOutport(0)))
        out->getEventBuffer()->reserve(OUTPUT_CAPACITY);
}

template <typename E>
ProcessableAndProcessFunc NoteMergeProcessor<E>::chooseProcessFunc(ProcessableOptions*) {
    if (numOutports() < 1)
        return {};
    return ProcessableAndProcessFunc::of(this, &NoteMergeProcessor::processf);
}

template <typename E>
bool NoteMergeProcessor<E>::isPlaying(int channel, int key) const {
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return false;
    return mPlaying[size_t(channel)].test(size_t(key));
}

// Audio thread.
template <typename E>
void NoteMergeProcessor<E>::processf(Context const*) {
    auto* out = static_cast<EventBuffer<E>*>(static_cast<EventOutport*>(getOutport(0))->getEventBuffer());
    unsigned const inputs = std::min(numInports(), MAX_INPUTS);
    // Only the first `inputs` entries are used: zeroing all 128 of both on every chunk cost more than
    // the usual merge of empty inputs.
    std::array<EventBufferBase const*, MAX_INPUTS> buffers;
    std::array<uint16_t, MAX_INPUTS> next;
    unsigned connected = 0;
    unsigned only = 0;
    bool anyEvents = false;
    for (unsigned i = 0; i < inputs; ++i) {
        auto const* in = static_cast<EventInport const*>(getInport(i));
        buffers[i] = in->isConnected() ? in->getEventBuffer() : nullptr;
        next[i] = 0;
        if (buffers[i] != nullptr) {
            ++connected;
            only = i;
            anyEvents = anyEvents || buffers[i]->getCount() > 0;
        }
    }
    // This shortcut leaves mPlaying alone, so isPlaying knows nothing of notes copied here.
    if (inputs == 1 && connected == 1) {
        out->copyEvents(buffers[only]);
        return;
    }
    out->clear();
    if (!anyEvents)
        return;

    for (;;) {
        int best = -1;
        E const* chosen = nullptr;
        for (unsigned i = 0; i < inputs; ++i) {
            if (buffers[i] == nullptr || next[i] >= buffers[i]->getCount())
                continue;
            E const* candidate = static_cast<E const*>(buffers[i]->getRecord(next[i]));
            // The strict comparison leaves ties with the lower input index. With a note-on at 512
            // on input 0 and a note-off at 512 on input 1, the note-off goes first. Just the head
            // of each input is compared, so a note-off queued behind a note-on of the same input
            // stays behind it.
            if (chosen == nullptr || candidate->time < chosen->time ||
                (candidate->time == chosen->time && candidate->type == NoteEvent::NOTE_OFF &&
                 chosen->type == NoteEvent::NOTE_ON)) {
                best = int(i);
                chosen = candidate;
            }
        }
        if (chosen == nullptr)
            break;
        ++next[size_t(best)];

        // Channel and key index mPlaying and its bitsets, so events outside those ranges are
        // passed on untracked, as is wrapped MIDI.
        bool const tracked = chosen->channel >= 0 && chosen->channel < 16 && chosen->key >= 0 && chosen->key < 128 &&
                             chosen->type != NoteEvent::WRAPPED_MIDI;
        if (tracked) {
            auto& keys = mPlaying[size_t(chosen->channel)];
            if (chosen->type == NoteEvent::NOTE_ON) {
                // Two inputs that both start key 60 give note-on, note-off, note-on. The first
                // input to release clears the mark; the other's note-off is still passed on.
                if (keys.test(size_t(chosen->key))) {
                    E off{};
                    off.time = chosen->time;
                    off.type = NoteEvent::NOTE_OFF;
                    off.channel = chosen->channel;
                    off.key = chosen->key;
                    off.transition.value = chosen->transition.value;
                    off.flagA = 1; // the trailing 16-bit field reads 1
                    off.flagB = 0;
                    out->addEvent(off);
                }
                keys.set(size_t(chosen->key));
            } else if (chosen->type == NoteEvent::NOTE_OFF) {
                keys.reset(size_t(chosen->key));
            }
        }
        out->addEvent(*chosen);
    }
}

// The member bodies are defined here, so an event type needs such an instantiation for code
// elsewhere to link with it.
template class NoteMergeProcessor<NoteEvent>;

} // namespace engine
