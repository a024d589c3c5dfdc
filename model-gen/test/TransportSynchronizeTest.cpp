// The transport's synchronise requests switch the Link component on and off in the order the transport
// node and the Link node must see them, and the Link component's own hooks.
#include "model-gen/mavro_core/AbletonLinkComponentClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/TempoValueAtomBase.h"
#include "model-gen/mavro_core/TempoValueAtomClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/LinkNetworkTestSupport.h"
#include "model-gen/test/TransportTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/LinkSession.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;
using mvr::core::AbletonLinkComponent;
using mvr::core::TransportNode;

// Stands in for the transport node and the Link node: every message it gets, with a double argument.
class JournalNode : public mvr::core::EngineObjectNode {
public:
    // The base gets a null first argument, so the node is built without a component and is
    // attached to its model object later, in SetUp. The journal is borrowed and must outlive the
    // node.
    JournalNode(char const* name, Journal* journal) : EngineObjectNode(nullptr), mName(name), mJournal(journal) {}
    // Builds one line from the node's name, the message id and the first argument if that is a
    // double or a bool. Message 3 with 128.0 sent to "link" becomes "link 3 128.000000", since
    // std::to_string writes six decimals. Other argument types, and arguments after the first,
    // leave no trace in the line.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = mName + " " + std::to_string(message);
        if (arguments != nullptr && arguments->getCount() > 0 && arguments->getSlotType(0) == engine::Arguments::DOUBLE)
            line += " " + std::to_string(arguments->getDouble(0));
        else if (arguments != nullptr && arguments->getCount() > 0 &&
                 arguments->getSlotType(0) == engine::Arguments::BOOL)
            line += arguments->getBool(0) ? " true" : " false";
        mJournal->push_back(line);
        // The Link node's session reference is the receiver's to give back.
        if (arguments != nullptr && arguments->getCount() > 1 &&
            arguments->getSlotType(1) == engine::Arguments::POINTER)
            delete static_cast<mvr::core::HeldLinkSession*>(arguments->getPointer(1));
    }

private:
    std::string mName;
    // Not owned. Both nodes write into the same vector, which is what makes the order between them
    // testable.
    Journal* mJournal;
};

// Wires a transport to a Link component and a tempo, then puts a JournalNode behind the transport
// and another behind the Link component. Tests make requests on the model objects and compare the
// journal with the exact sequence of messages expected.
class TransportSynchronizeTest : public componenttest::NodeChangeFixture {
protected:
    // Synchronising to Link makes and enables a real session.
    void SetUp() override {
        QUENDA_SKIP_OUTSIDE_PRIVATE_NETWORK();
        NodeChangeFixture::SetUp();
        auto* definition = mvr::core::TransportClass::getInstance();
        definition->getAbletonLinkComponentRelationshipDefinition()->initValue(transport.get(), link.get());
        // This is the tempo that the activation message is expected to carry as 128.000000.
        mvr::core::DecimalValueAtomClass::getInstance()->getValueAttributeDefinition()->initValue(tempo.get(), 128.0);
        definition->getTempoRelationshipDefinition()->initValue(transport.get(), tempo.get());
        // The journalling nodes are attached last, after the relationships and the tempo are in
        // place, so the wiring above cannot write lines into the journal.
        mvr::core::EngineObject::assignNodeCreatedInPlace(transport.get(), &transportNode);
        mvr::core::EngineObject::assignNodeCreatedInPlace(link.get(), &linkNode);
    }
    // The Link node reports peers, as a running session would.
    void peers(int32_t count) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(count));
        link->onMessage(AbletonLinkComponent::REPORT_NUM_PEERS, arguments.get());
    }

    // Declaration order matters here: members are destroyed in reverse, so the model objects
    // release their references before the nodes they point to go, and the journal outlives both
    // nodes.
    Journal journal;
    JournalNode transportNode{"transport", &journal};
    JournalNode linkNode{"link", &journal};
    base::core::SmartPtr<transporttest::JournallingTransport> transport = transporttest::newTransport();
    base::core::SmartPtr<AbletonLinkComponent> link =
        componenttest::make<AbletonLinkComponent>(mvr::core::AbletonLinkComponentClass::getInstance());
    base::core::SmartPtr<mvr::core::TempoValueAtomBase> tempo =
        componenttest::make<mvr::core::TempoValueAtomBase>(mvr::core::TempoValueAtomClass::getInstance());
};

TEST_F(TransportSynchronizeTest, SynchronisingToLinkActivatesItAtTheTempoBeforeTheTransportFollows) {
    // A count other than zero is set first, so that the zero expected after the request shows a
    // reset and not just the starting value.
    peers(3);
    EXPECT_EQ(link->getNumPeers(), 3);
    change([&] { transport->requestSynchronizeToAbletonLink(); });
    EXPECT_EQ(link->getNumPeers(), 0);
    EXPECT_EQ(journal, (Journal{"link 3 128.000000", "transport 26"}));
}

TEST_F(TransportSynchronizeTest, LeavingLinkSwitchesTheTransportFirstThenDeactivatesLink) {
    struct Case {
        void (mvr::core::Transport::*request)();
        char const* transportLine;
    };
    for (Case c : {Case{&mvr::core::Transport::requestSynchronizeToHost, "transport 24"},
                   Case{&mvr::core::Transport::requestSynchronizeToMidiClockBeat, "transport 25"}}) {
        SCOPED_TRACE(c.transportLine);
        // Both cases run on the same fixture, so the lines of the previous case are dropped, and
        // the peer count is raised again for the next reset.
        journal.clear();
        peers(2);
        change([&] { (transport.get()->*c.request)(); });
        EXPECT_EQ(link->getNumPeers(), 0);
        EXPECT_EQ(journal, (Journal{c.transportLine, "link 4"}));
    }
}

// The journal is emptied between steps, so each comparison sees only the messages of its own hook.
TEST_F(TransportSynchronizeTest, TheLinkComponentsHooks) {
    // The start/stop flag is sent also when it does not change.
    change([&] { link->doSetUseStarStopSync(link->getUseStarStopSync()); });
    EXPECT_EQ(journal, (Journal{"link 7 false"}));
    journal.clear();
    change([&] { link->requestSetTempo(128.0); });
    EXPECT_EQ(journal, (Journal{"link 0 128.000000"}));
    journal.clear();
    change([&] { link->resetBeatTime(); });
    EXPECT_EQ(journal, (Journal{"link 1"}));
    journal.clear();
    change([&] { link->doSetQuantum(8); });
    EXPECT_EQ(link->getQuantum(), 8);
    // The quantum is stored in the model, but no message goes to the node.
    EXPECT_TRUE(journal.empty());
    peers(3);
    EXPECT_EQ(link->getNumPeers(), 3);
}

} // namespace
