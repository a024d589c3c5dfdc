// Processors are always created through a creator, the process-wide factory of one processor class, so
// that nodes can create processors, construct them into pre-allocated memory and name them without knowing
// their classes.
#pragma once

#include <new>
#include <typeinfo>

namespace engine {

class Processor;
class ProcessorEnvironment;
class ProcessorSpecification;

class ProcessorCreatorSingletonBase {
public:
    virtual ~ProcessorCreatorSingletonBase() = default;
    // A new processor, 64-byte aligned; throws std::bad_alloc.
    virtual Processor* createInstance(ProcessorSpecification const& spec, ProcessorEnvironment const& env) = 0;
    virtual Processor* createInstance(void* memory, ProcessorSpecification const& spec,
                                      ProcessorEnvironment const& env) = 0;
    // The processor class's run-time type name.
    virtual char const* debugName() const = 0;
};

template <typename T>
class ProcessorCreatorSingleton final : public ProcessorCreatorSingletonBase {
public:
    // T's operator new is the 64-byte-aligned one of every processable.
    Processor* createInstance(ProcessorSpecification const& spec, ProcessorEnvironment const& env) override {
        return new T(spec, env);
    }
    Processor* createInstance(void* memory, ProcessorSpecification const& spec,
                              ProcessorEnvironment const& env) override {
        return new (memory) T(spec, env);
    }
    char const* debugName() const override { return typeid(T).name(); }
};

// A default-made creator has no singleton: it names no class, and creating through it is a programming
// error that stops the process with "Illegal state: " (never a call through null).
class ProcessorCreator {
public:
    ProcessorCreator() = default;
    explicit ProcessorCreator(ProcessorCreatorSingletonBase* singleton) : mSingleton(singleton) {}

    Processor* createInstance(ProcessorSpecification const& spec, ProcessorEnvironment const& env) const {
        return singleton()->createInstance(spec, env);
    }
    Processor* createInstance(void* memory, ProcessorSpecification const& spec, ProcessorEnvironment const& env) const {
        return singleton()->createInstance(memory, spec, env);
    }
    char const* debugName() const { return mSingleton != nullptr ? mSingleton->debugName() : "no processor class"; }
    void debugPrint() const {}
    ProcessorCreatorSingletonBase* getSingleton() const { return mSingleton; }

private:
    ProcessorCreatorSingletonBase* singleton() const {
        if (mSingleton == nullptr)
            failWithoutSingleton();
        return mSingleton;
    }
    [[noreturn]] static void failWithoutSingleton();

    ProcessorCreatorSingletonBase* mSingleton = nullptr;
};

// The creator of T's function-local singleton (created on first use, destroyed at exit).
template <typename T>
ProcessorCreator processorCreator() {
    static ProcessorCreatorSingleton<T> singleton;
    return ProcessorCreator(&singleton);
}

} // namespace engine
