/*
 * Gives nodes access to the current engine instance, creates processors from a specification in
 * the node's own environment, and wires outports to inports.
 */
#include "src/main/cpp/core/EngineNode.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/Processor.h"

namespace engine {

Engine* EngineNode::getEngine() const {
    return Engine::getInstance();
}

Processor* EngineNode::createProcessor(ProcessorSpecification spec) {
    return spec.createInstance(getEnvironment());
}

void EngineNode::connect(Processable* from, unsigned int outIndex, Processable* to, unsigned int inIndex) {
    to->connectInport(inIndex, from->getOutport(outIndex));
}

} // namespace engine
