// The MIDI event expressions of one input port, in the order the application sent them (an
// expression's position is its index), and the direct inputs among them: the expressions that route a
// matching message to the direct MIDI input mappings instead of the application.
//
// Threads: the provider's reader appends to a port's own matchers while the port's dispatcher (on the
// ALSA reader thread) reads them. Both lists only grow and never move an entry once stored (fixed-size
// segments, linked), and the count is published after the entry, so readers take no lock and allocate
// nothing. The direct mappings on the audio thread read only a published copy, which nobody appends to.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/include/engine/event/Events.h"

#include <atomic>
#include <cstdint>

namespace MidiSystem {

class MidiEventMatchers : public base::core::Object {
public:
    MidiEventMatchers() = default;
    ~MidiEventMatchers() override;

    // Takes a reference to the expression.
    void addEventExpression(MidiEventExpressionRef const& expression);
    // Makes expression `index` a direct input; false (nothing changes) when there is no such expression.
    bool addDirectInput(int32_t index);
    // A new set holding the same expressions and direct inputs. On the thread that appends.
    base::core::SmartPtr<MidiEventMatchers> copy() const;

    // True when some direct input evaluates to non-zero, trying them in order.
    bool isDirectInputEvent(engine::MidiEvent const& event) const;
    // True when direct input `index` exists and evaluates to non-zero.
    bool isDirectInputEvent(int32_t index, engine::MidiEvent const& event) const;
    // The value of expression `index`; 0 when there is none.
    int32_t evaluate(int32_t index, engine::MidiEvent const& event) const;

    int32_t getNumExpressions() const { return mExpressions.size(); }
    int32_t getNumDirectInputs() const { return mDirectInputs.size(); }

private:
    // Single writer, any number of readers.
    class GrowOnlyList {
    public:
        ~GrowOnlyList();
        void append(MidiEventExpression const* entry);
        int32_t size() const { return mSize.load(std::memory_order_acquire); }
        // index must be below a size() read before.
        MidiEventExpression const* get(int32_t index) const;

    private:
        static constexpr int32_t SEGMENT_SIZE = 32;
        struct Segment {
            MidiEventExpression const* entries[SEGMENT_SIZE] = {};
            Segment* next = nullptr;
        };
        Segment mFirst;
        Segment* mLast = &mFirst;
        std::atomic<int32_t> mSize{0};
    };

    // Holds one reference per entry, dropped by the destructor.
    GrowOnlyList mExpressions;
    // Entries of mExpressions, which keeps them alive.
    GrowOnlyList mDirectInputs;
};

} // namespace MidiSystem
