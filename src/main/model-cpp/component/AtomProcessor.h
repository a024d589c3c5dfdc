// Processors that talk back to their atom: a message sent here reaches the atom's onMessage on the
// object-manager thread through the node manager's node-to-model queue. sendMessage: any engine thread.
#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

class Atom;
class NodeManager;

class AtomProcessor : public engine::Processor {
public:
    AtomProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment);

    using Processor::init;
    virtual void init(engine::ProcessorSpecification const& /*specification*/,
                      engine::ProcessorEnvironment const& /*environment*/) {}
    // Takes over the arguments (null: a message without arguments).
    void sendMessage(unsigned int message, engine::Arguments* arguments);
    static NodeManager* nodeManager();
    Atom* getAtom() const { return mAtom; }

private:
    Atom* mAtom;
};

class DynamicPortsAtomProcessor : public engine::DynamicPortsProcessor {
public:
    DynamicPortsAtomProcessor(engine::ProcessorSpecification const& specification,
                              engine::ProcessorEnvironment const& environment);

    void sendMessage(unsigned int message, engine::Arguments* arguments);
    static NodeManager* nodeManager();
    Atom* getAtom() const { return mAtom; }

private:
    Atom* mAtom;
};

} // namespace mvr::core
