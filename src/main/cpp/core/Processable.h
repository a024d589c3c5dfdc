// Everything that takes part in a chunk of processing: engine nodes, the processors they own and the
// outport converters.
//
// A processable chooses, once per configuration, the member function that processes it (its chosen
// process function) and hands the choice up to its parent; the engine and the parents then call that
// function directly once per chunk with the chunk's Context. One that has nothing to do chooses none and
// costs nothing. Creation, connection and re-choosing happen on the thread that applies node changes
// (the audio thread between chunks, or the model thread while rendering offline); chosen functions run on
// the audio thread and the "audio" pool's threads. Nothing here locks.
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/core/AlignedClass.h"

namespace engine {

class Arguments;
class Context;
class Outport;
class Processable;

// Opaque to the base classes; passed through to chooseProcessFunc.
class ProcessableOptions;

// The chosen process function: a target and one of its member functions taking the chunk's context.
class ProcessableAndProcessFunc {
public:
    using Function = void (Processable::*)(Context const*);

    ProcessableAndProcessFunc() = default;
    ProcessableAndProcessFunc(Processable* target, Function function) : mTarget(target), mFunction(function) {}
    // A member function of a class derived from Processable.
    template <typename T>
    static ProcessableAndProcessFunc of(T* target, void (T::*function)(Context const*)) {
        return ProcessableAndProcessFunc(target, static_cast<Function>(function));
    }

    bool hasFunction() const { return mFunction != nullptr; }
    Processable* getTarget() const { return mTarget; }
    Function getFunction() const { return mFunction; }
    // Audio thread.
    void call(Context const* context) const;

    bool operator==(ProcessableAndProcessFunc const& other) const {
        return mTarget == other.mTarget && mFunction == other.mFunction;
    }
    bool operator!=(ProcessableAndProcessFunc const& other) const { return !(*this == other); }

private:
    Processable* mTarget = nullptr;
    Function mFunction = nullptr;
};

class Processable : public AlignedClass<64>, public base::core::NonCopyable, public base::core::NonMovable {
public:
    Processable() = default;
    virtual ~Processable() = default;

    virtual Outport* getOutport(unsigned int index) = 0;
    virtual void connectInport(unsigned int index, Outport const* outport) = 0;
    virtual void init() {}
    virtual void onMessage(unsigned int id, Arguments const* arguments) = 0;
    // Stores the parent, then re-chooses.
    virtual void setParentProcessable(Processable* parent);
    virtual void processFuncChanged(ProcessableAndProcessFunc&) {}
    virtual void startProcessing() { mIsProcessing = true; }
    virtual void stopProcessing() { mIsProcessing = false; }
    virtual void startProcessingVoice(int) {}
    virtual void stopProcessingVoice(int) {}
    // Re-chooses and, when the choice changed, tells the parent. A processable that changed its own
    // disabled flag calls this on itself.
    virtual void childProcessableWasInvalidated(Processable* child);
    virtual ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options);

    // No function while disabled, else chooseProcessFunc; processFuncChanged only on a change.
    void configureProcessFunc(ProcessableOptions* options = nullptr);
    // Configures the process function again and, when the choice changed, tells the parent.
    void reconfigureAndNotifyParent();

    ProcessableAndProcessFunc const& getProcessFunc() const { return mProcessFunc; }
    // Audio thread: runs the chosen function, if any.
    void process(Context const* context) const { mProcessFunc.call(context); }
    Processable* getParentProcessable() const { return mParent; }
    bool isDisabled() const { return mDisabled; }
    void setDisabled(bool disabled) { mDisabled = disabled; }
    bool isProcessing() const { return mIsProcessing; }

private:
    ProcessableAndProcessFunc mProcessFunc;
    Processable* mParent = nullptr;
    bool mDisabled = false;
    bool mIsProcessing = true;
};

inline void ProcessableAndProcessFunc::call(Context const* context) const {
    if (mFunction)
        (mTarget->*mFunction)(context);
}

} // namespace engine
