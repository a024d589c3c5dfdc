/*
 * Gives two processor bases, one with fixed and one with dynamic ports, the same way back to their
 * atom. Each looks the atom up once, at construction, and its sendMessage goes through one shared
 * helper that queues the message with the node manager.
 */
#include "src/main/model-cpp/component/AtomProcessor.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/Atom.h"

#include <memory>

namespace mvr::core {

namespace {

// Null when the specification's component is not an Atom; sendToAtom then drops the messages.
Atom* atomOf(engine::ProcessorSpecification const& specification) {
    return dynamic_cast<Atom*>(specification.getComponent());
}

void sendToAtom(Atom* atom, unsigned int message, engine::Arguments* arguments) {
    // Owned from the start, so the arguments are freed when there is no manager or atom; release()
    // gives them up only when the message is really handed over.
    std::unique_ptr<engine::Arguments> owned(arguments);
    NodeManager* manager = NodeManager::getInstance();
    if (manager != nullptr && atom != nullptr)
        manager->sendMessageToComponent(atom, message, owned.release());
}

} // namespace

AtomProcessor::AtomProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const&)
    : Processor(specification), mAtom(atomOf(specification)) {}

void AtomProcessor::sendMessage(unsigned int message, engine::Arguments* arguments) {
    sendToAtom(mAtom, message, arguments);
}

NodeManager* AtomProcessor::nodeManager() {
    return NodeManager::getInstance();
}

DynamicPortsAtomProcessor::DynamicPortsAtomProcessor(engine::ProcessorSpecification const& specification,
                                                     engine::ProcessorEnvironment const&)
    : DynamicPortsProcessor(specification), mAtom(atomOf(specification)) {}

void DynamicPortsAtomProcessor::sendMessage(unsigned int message, engine::Arguments* arguments) {
    sendToAtom(mAtom, message, arguments);
}

NodeManager* DynamicPortsAtomProcessor::nodeManager() {
    return NodeManager::getInstance();
}

} // namespace mvr::core
