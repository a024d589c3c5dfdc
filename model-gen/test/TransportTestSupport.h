// What the transport tests share: a transport whose reports are journalled, its node driven chunk by
// chunk through the root node's calling order, and a node manager that carries the node's reports back.
#pragma once

#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace transporttest {

constexpr engine::BeatTime QUARTER = engine::BEAT_TIME_ONE_QUARTER;

// One report of the node as the model object received it: the id and its argument, if any.
struct Report {
    unsigned int id;
    int64_t value; // BeatTime for 0, 0/1 for the bool reports, 0 without arguments
    bool operator==(Report const& other) const { return id == other.id && value == other.value; }
};

inline std::ostream& operator<<(std::ostream& out, Report const& report) {
    return out << "{" << report.id << ", " << report.value << "}";
}

class JournallingTransport : public mvr::core::Transport {
public:
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        int64_t value = 0;
        if (arguments != nullptr && arguments->getCount() > 0)
            value = arguments->getSlotType(0) == engine::Arguments::BOOL ? int64_t(arguments->getBool(0))
                                                                         : arguments->getInt64(0);
        reports.push_back({message, value});
        Transport::onMessage(message, arguments);
    }
    std::vector<Report> reports;
};

// A transport with every member at its default, and no targets.
inline base::core::SmartPtr<JournallingTransport> newTransport() {
    modeltest::registeredModel();
    base::core::SmartPtr<JournallingTransport> transport(new JournallingTransport);
    transport->afterAllocation();
    for (pindra::core::PropertyDefinition* property : mvr::core::TransportClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(transport.get());
    transport->initId(215);
    return transport;
}

// A time-signature atom of the hand-written class or a subclass of it (one that journals its node's
// reports), every member at its default, holding `value`.
template <typename Atom>
base::core::SmartPtr<Atom> signatureAtom(int32_t value, int32_t id = 216) {
    modeltest::registeredModel();
    base::core::SmartPtr<Atom> atom(new Atom);
    atom->afterAllocation();
    auto* definition = mvr::core::TimeSignatureValueAtomClass::getInstance();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(atom.get());
    atom->initId(id);
    definition->getValueAttributeDefinition()->initValue(atom.get(), value);
    return atom;
}

class TransportFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        modeltest::registeredModel();
        nodetest::ensurePools();
    }
    TransportFixture() : transport(newTransport()) { device.setSampleRate(48000.0); }
    ~TransportFixture() override {
        node.reset();
        mvr::core::NodeManager::setCurrent(nullptr);
        mvr::core::NodeManager::setEnginePresent(false);
    }

    // The node, built from the transport as it stands now.
    mvr::core::TransportNode& build() {
        node.reset(new mvr::core::TransportNode(transport.get()));
        return *node;
    }
    void message(unsigned int id, engine::Arguments* arguments = nullptr) {
        std::unique_ptr<engine::Arguments> owned(arguments);
        node->onMessage(id, arguments);
    }
    // One chunk in the root node's order; returns the chunk's first sample (counted from the first chunk).
    int64_t chunk(unsigned int len = 1024) {
        device.setLen(len);
        node->processf(&device, 0);
        node->applyContext(&device, &context, 0);
        node->modifyContextFromAutomationPlayback(&context);
        node->afterProcess(&context);
        int64_t const first = samples;
        samples += len;
        return first;
    }
    // The first chunk runs at the first-chunk tempo: get it out of the way while stopped.
    void settle() { chunk(64); }
    std::vector<Report> reports() {
        manager.processNodeToComponentQueue();
        std::vector<Report> taken;
        taken.swap(transport->reports);
        return taken;
    }

    mvr::core::NodeManager manager{nullptr, nullptr};
    base::core::SmartPtr<JournallingTransport> transport;
    std::unique_ptr<mvr::core::TransportNode> node;
    engine::Context device;
    engine::Context context;
    int64_t samples = 0;
};

} // namespace transporttest
