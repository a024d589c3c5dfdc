// The base of the engine side of every document object. Nodes own processors, create them through their
// specifications' creators and wire them; the engine calls processQueue on the root at the start of each
// chunk so that queued node changes are applied between chunks.
#pragma once

#include "src/main/cpp/core/Processable.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"

namespace engine {

class Engine;
class Processor;

class EngineNode : public Processable {
public:
    virtual void processQueue() {}
    virtual ProcessorEnvironment getEnvironment() const { return ProcessorEnvironment(); }

    Engine* getEngine() const;
    Processor* createProcessor(ProcessorSpecification spec);
    // Connects to's inport inIndex to the outport outIndex of from.
    static void connect(Processable* from, unsigned int outIndex, Processable* to, unsigned int inIndex);
};

} // namespace engine
