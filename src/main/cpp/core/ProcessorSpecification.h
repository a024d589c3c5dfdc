// What a processor is built from: its creator, the port types of its inputs and outputs, its oversampling
// (log2 of the factor; 0 = the engine rate) and the model component it serves.
#pragma once

#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"

#include <memory>
#include <utility>

namespace mvr::core {
class Component;
}

namespace engine {

class ProcessorEnvironment;

class ProcessorSpecification {
public:
    ProcessorSpecification(ProcessorCreator creator, PortList&& in, PortList&& out, int oversampling);
    ProcessorSpecification(ProcessorSpecification&& other) noexcept;
    ProcessorSpecification(ProcessorSpecification const&) = delete;
    ProcessorSpecification& operator=(ProcessorSpecification const&) = delete;

    PortList const& inPorts() const { return mInPorts; }
    PortList const& outPorts() const { return mOutPorts; }
    size_t numInPorts() const { return mInPorts.size(); }
    size_t numOutPorts() const { return mOutPorts.size(); }
    int getOversampling() const { return mOversampling; }
    ProcessorCreator const& getCreator() const { return mCreator; }
    void setComponent(mvr::core::Component* component) { mComponent = component; }
    mvr::core::Component* getComponent() const { return mComponent; }

    // The engine's chunk size at this processor's rate.
    unsigned actualBufferSize(ProcessorEnvironment const& env) const;
    // The engine's sample rate at this processor's rate.
    float localSamplerate(ProcessorEnvironment const& env) const;
    // 1 up to 63999 Hz, 2 up to 127999 Hz, else 4.
    int getSampleRateTo44Ratio(ProcessorEnvironment const& env) const;
    char const* debugName() const { return mCreator.debugName(); }
    void debugPrint() const {}

    Processor* createInstance(ProcessorEnvironment const& env) const { return mCreator.createInstance(*this, env); }
    Processor* createInstance(void* memory, ProcessorEnvironment const& env) const {
        return mCreator.createInstance(memory, *this, env);
    }

private:
    int mOversampling;
    PortList mInPorts;
    PortList mOutPorts;
    ProcessorCreator mCreator;
    mvr::core::Component* mComponent = nullptr;
};

// A processor of class T for these ports, made through its creator for the default environment, for an
// owner that keeps it as a part. Not on the audio thread.
template <typename T>
std::unique_ptr<T> createProcessor(PortList&& in, PortList&& out, int oversampling = 0) {
    ProcessorSpecification spec(processorCreator<T>(), std::move(in), std::move(out), oversampling);
    return std::unique_ptr<T>(static_cast<T*>(spec.createInstance(ProcessorEnvironment())));
}

} // namespace engine
