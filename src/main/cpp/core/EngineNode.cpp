#include "core/EngineNode.h"

#include "core/Engine.h"
#include "core/Processor.h"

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
