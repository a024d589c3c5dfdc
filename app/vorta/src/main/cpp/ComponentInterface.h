// The engine's handle on one instance of a compiled vorta component, and the calling convention between
// the engine and compiled code.
//
// A component is machine code made by the JIT (Jit.h) plus a state layout. Its Descriptor (function table,
// state sizes, port tables) is filled once by the compiling worker and only read afterwards. The pool keeps
// one interface per compiled IR text, with a descriptor and no state; it is never run. Voice processors run
// clones of it: each clone owns one voice's state block and may share a MonoCtx, the state all voices of one
// atom have in common.
//
// Threads: process(), startProcessing(), stopProcessing() and initValueOutports() are real-time (the vorta
// atom's processor calls them where it runs): direct calls through the descriptor, no lock, no allocation;
// so is reset(), which only reruns the compiled destructor and constructor. clone(), cloneVoice() and
// destruction allocate and free; they run on the object-manager thread.
#pragma once

#include "base/core/Exception.h"
#include "base/core/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorta {

class ComponentInterface : public base::core::RefCountable,
                           public base::core::NonCopyable,
                           public base::core::NonMovable {
public:
    // One event port as compiled code sees it; the layout is shared with the code the application's
    // compiler generates.
    struct EventPort {
        void* data;                     // the first event record
        void* (*grow)(EventPort* port); // output ports: doubles the capacity, returns the new data
        void* owner;                    // output ports: the engine event buffer behind the port
        uint32_t count;                 // events present (inputs) or written (outputs, 0 on entry)
        uint32_t capacity;              // room, in events
        uint32_t eventSize;             // bytes per event record
    };

    // The arguments of one block, in the order process() passes them.
    struct ProcessContext {
        void* const* audioInputs;      // sample data, one per audio input in descriptor order
        uint64_t compressedInputMask;  // bit i: audio input i holds one constant frame (or nothing is connected)
        void* const* audioOutputs;     // sample data to write, one per audio output
        uint64_t compressedOutputMask; // 0 on entry; the component sets bit i for a constant output i
        EventPort* eventInputs;
        EventPort* eventOutputs;
    };

    using ConstructorFunction = void (*)(void* state, void* mono);
    using StateFunction = void (*)(void* state);
    using ProcessFunction = int32_t (*)(void* state, void* const* audioInputs, uint64_t compressedInputMask,
                                        void* const* audioOutputs, uint64_t* compressedOutputMask,
                                        EventPort* eventInputs, EventPort* eventOutputs);
    using InitValueOutportsFunction = void (*)(void* state, EventPort* eventOutputs);
    using MonoFunction = void (*)(void* mono);
    using SizeofFunction = uint64_t (*)();

    // Filled once by the compiling worker, then read-only from any thread.
    class Descriptor : public base::core::RefCountable {
    public:
        int32_t sampleRate = 0;
        int32_t blockSize = 0;
        bool parallelVoiceProcessing = false;
        ConstructorFunction constructor = nullptr;
        StateFunction destructor = nullptr;
        StateFunction start = nullptr;
        StateFunction stop = nullptr;
        ProcessFunction process = nullptr;
        InitValueOutportsFunction initValueOutports = nullptr;
        MonoFunction monoConstructor = nullptr;
        MonoFunction monoDestructor = nullptr;
        std::vector<int32_t> audioInputIndices;
        std::vector<int32_t> audioOutputIndices;
        std::vector<int32_t> eventInputIndices;
        std::vector<int32_t> eventOutputIndices;
        std::vector<int32_t> eventInputSizes;
        std::vector<int32_t> eventOutputSizes;
        std::vector<int32_t> audioInputChannelCounts;
        std::vector<int32_t> audioOutputChannelCounts;
        std::vector<bool> audioInputDoublePrecision;
        std::vector<bool> audioOutputDoublePrecision;
        uint64_t stateSize = 0;
        uint64_t monoStateSize = 0; // 0: the component has no shared state
    };

    // The state all voices of one atom share. Its block is 16-byte aligned and not cleared before the mono
    // constructor runs; the last holder's release runs the mono destructor.
    class MonoCtx : public base::core::RefCountable {
    public:
        explicit MonoCtx(Descriptor* descriptor);
        ~MonoCtx() override;
        void* getMonoState() const noexcept { return mMonoState; }

    private:
        void* mMonoState;
        base::core::SmartPtr<Descriptor> mDescriptor;
    };

    static constexpr size_t STATE_ALIGNMENT = 32;
    static constexpr size_t MONO_STATE_ALIGNMENT = 16;

    ComponentInterface() = default;
    ~ComponentInterface() override;

    // A new instance with its own state and, when the component has shared state, a new MonoCtx (its mono
    // constructor runs once). Object-manager thread; std::bad_alloc when memory runs out.
    base::core::SmartPtr<ComponentInterface> clone() const;
    // A new instance with its own state that shares this instance's MonoCtx (none when this has none).
    base::core::SmartPtr<ComponentInterface> cloneVoice() const;
    // The same descriptor and a fresh zeroed state block, not yet constructed.
    base::core::SmartPtr<ComponentInterface> cloneWithoutMonoCtx() const;

    // Destructor, then constructor, on the same block (not cleared in between). Nothing without a state.
    // Allocates nothing itself.
    void reset();

    // Real-time. Only on a cloned, compiled interface.
    int32_t process(ProcessContext& context) const {
        return mDescriptor->process(mState, context.audioInputs, context.compressedInputMask, context.audioOutputs,
                                    &context.compressedOutputMask, context.eventInputs, context.eventOutputs);
    }
    void startProcessing() const {
        if (mState && mDescriptor->start)
            mDescriptor->start(mState);
    }
    void stopProcessing() const {
        if (mState && mDescriptor->stop)
            mDescriptor->stop(mState);
    }
    void initValueOutports(EventPort* eventOutputs) const {
        if (mState && mDescriptor->initValueOutports)
            mDescriptor->initValueOutports(mState, eventOutputs);
    }

    Descriptor* getDescriptor() const noexcept { return mDescriptor.get(); }
    // The compilation attaches a new descriptor to the pool's interface before it fills it.
    void setDescriptor(Descriptor* descriptor) { mDescriptor = descriptor; }
    MonoCtx* getMonoCtx() const noexcept { return mMonoCtx.get(); }
    void* getState() const noexcept { return mState; }
    void* getMonoState() const noexcept { return mMonoCtx ? mMonoCtx->getMonoState() : nullptr; }

private:
    void construct() const;

    base::core::SmartPtr<MonoCtx> mMonoCtx;
    base::core::SmartPtr<Descriptor> mDescriptor;
    void* mState = nullptr;
};

// What compiled code throws from __vorta_assertion_failed; it unwinds out of the process function. The two
// texts belong to the compiled code (they live as long as its machine code).
class VortaAssertionFailedException : public base::core::Exception {
public:
    VortaAssertionFailedException(char const* location, char const* message, int32_t line, int32_t column);
    VortaAssertionFailedException* clone() const override;

    // "Vorta Assertion Failed: (<location>) line <line>:<column>", then ", msg: <message>" when there is one.
    static base::core::String generateMessage(char const* location, char const* message, int32_t line, int32_t column);

    char const* getLocation() const noexcept { return mLocation; }
    char const* getMessageText() const noexcept { return mMessageText; }
    int32_t getLine() const noexcept { return mLine; }
    int32_t getColumn() const noexcept { return mColumn; }

private:
    char const* mLocation;
    char const* mMessageText;
    int32_t mLine;
    int32_t mColumn;
};

// The layouts compiled code is generated against.
static_assert(sizeof(ComponentInterface::EventPort) == 40);
static_assert(offsetof(ComponentInterface::EventPort, data) == 0);
static_assert(offsetof(ComponentInterface::EventPort, grow) == 8);
static_assert(offsetof(ComponentInterface::EventPort, owner) == 16);
static_assert(offsetof(ComponentInterface::EventPort, count) == 24);
static_assert(offsetof(ComponentInterface::EventPort, capacity) == 28);
static_assert(offsetof(ComponentInterface::EventPort, eventSize) == 32);
static_assert(sizeof(ComponentInterface::ProcessContext) == 48);
static_assert(offsetof(ComponentInterface::ProcessContext, audioInputs) == 0);
static_assert(offsetof(ComponentInterface::ProcessContext, compressedInputMask) == 8);
static_assert(offsetof(ComponentInterface::ProcessContext, audioOutputs) == 16);
static_assert(offsetof(ComponentInterface::ProcessContext, compressedOutputMask) == 24);
static_assert(offsetof(ComponentInterface::ProcessContext, eventInputs) == 32);
static_assert(offsetof(ComponentInterface::ProcessContext, eventOutputs) == 40);

// Exported to compiled code (found by name when a module is linked).
void* getContext(void* context);

} // namespace vorta

extern "C" [[noreturn]] void __vorta_assertion_failed(char const* location, char const* message, int32_t line,
                                                      int32_t column);
