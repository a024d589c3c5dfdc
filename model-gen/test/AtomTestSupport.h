// Helpers of the atom family tests: member ids in wire order, a processor made for an atom, and a fixture
// whose atoms record the messages their nodes are sent.
#pragma once

#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/component/Atom.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace atomtest {

using modeltest::memberIds;

// The six members of "atom" and its ancestors, then `own`.
inline std::vector<int32_t> atomWith(std::vector<int32_t> const& own) {
    std::vector<int32_t> ids{14, 228, 229, 6194, 607, 608};
    ids.insert(ids.end(), own.begin(), own.end());
    return ids;
}

// A processor of class P for these ports, made for the atom (whose members it reads), function chosen.
template <typename P>
std::unique_ptr<P> madeFor(mvr::core::Component* atom, engine::PortList in, engine::PortList out) {
    engine::ProcessorSpecification spec(engine::processorCreator<P>(), std::move(in), std::move(out), 0);
    spec.setComponent(atom);
    std::unique_ptr<P> p(static_cast<P*>(spec.createInstance(engine::ProcessorEnvironment())));
    p->configureProcessFunc();
    return p;
}

class AtomNodeFixture : public componenttest::NodeChangeFixture {
protected:
    // An atom at its defaults whose node writes down the messages it is sent.
    template <typename A>
    base::core::SmartPtr<componenttest::Recorded<A>> recorded() {
        base::core::SmartPtr<componenttest::Recorded<A>> atom(new componenttest::Recorded<A>);
        atom->afterAllocation();
        for (auto* property : atom->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(atom.get());
        return atom;
    }

    std::unique_ptr<mvr::core::EngineObjectNode> nodeOf(mvr::core::Atom* atom) {
        std::unique_ptr<mvr::core::EngineObjectNode> node;
        change([&] { node.reset(atom->createEngineObjectNodeHierarchy()); });
        return node;
    }

    void finish(std::unique_ptr<mvr::core::EngineObjectNode>& node) {
        node.reset();
        idle();
    }
};

} // namespace atomtest
