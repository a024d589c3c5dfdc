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

class ProcessorCreator {
public:
    ProcessorCreator() = default;
    explicit ProcessorCreator(ProcessorCreatorSingletonBase* singleton) : mSingleton(singleton) {}

    Processor* createInstance(ProcessorSpecification const& spec, ProcessorEnvironment const& env) const {
        return mSingleton->createInstance(spec, env);
    }
    Processor* createInstance(void* memory, ProcessorSpecification const& spec, ProcessorEnvironment const& env) const {
        return mSingleton->createInstance(memory, spec, env);
    }
    char const* debugName() const { return mSingleton->debugName(); }
    void debugPrint() const {}
    ProcessorCreatorSingletonBase* getSingleton() const { return mSingleton; }

private:
    ProcessorCreatorSingletonBase* mSingleton = nullptr;
};

// The creator of T's function-local singleton (created on first use, destroyed at exit).
template <typename T>
ProcessorCreator processorCreator() {
    static ProcessorCreatorSingleton<T> singleton;
    return ProcessorCreator(&singleton);
}

} // namespace engine
