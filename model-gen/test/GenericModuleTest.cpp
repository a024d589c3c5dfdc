// Generic modules mirror their child components and proxy ports into their node's child types in the
// order of every mirroring hook (store, build the node, queue the add; a child component's removal is
// queued before the list changes, a proxy's after; clearing queues, then changes the list), and only
// change their lists while they have no node; wake-up requests climb to the root; proxy out-ports get an audio node, a
// notes node or none, and the ones without a node never reach the node's lists; the effective FFT order walks up the
// modules.
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/MidiPortClass.h"
#include "model-gen/mavro_core/ModuleBase.h"
#include "model-gen/mavro_core/ModuleClass.h"
#include "model-gen/mavro_core/ModuleContentsClass.h"
#include "model-gen/mavro_core/NotePortClass.h"
#include "model-gen/mavro_core/ProxyInPortComponentClass.h"
#include "model-gen/mavro_core/ProxyOutPortComponentClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/model-cpp/component/ProxyInPortComponent.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"
#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/device/AuxiliaryDeviceContents.h"
#include "src/main/model-cpp/port/SignalPort.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::Journal;
using componenttest::JournalingGroup;
using componenttest::JournalingModuleNode;
using componenttest::makeJournaling;
using mvr::core::GenericModule;
using mvr::core::GenericModuleNode;

// The module has a node before a test starts, so list changes go through the queue instead of only
// touching the model. Groups made by child() write to the same journal, which puts the entries of
// several components in one sequence that can be compared.
class GenericModuleTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        module = makeJournaling<JournalingGroup>("module", &journal);
        // Built while the module is still empty, so whatever the tests later find in this node's
        // child containers got there through a queued change and not through the first build.
        moduleNode.reset(static_cast<GenericModuleNode*>(module->createEngineObjectNodeHierarchy()));
    }
    // The node goes before the module it was built from, and both go before the base fixture takes
    // down its own state.
    void TearDown() override {
        moduleNode.reset();
        module = nullptr;
        NodeChangeFixture::TearDown();
    }

    SmartPtr<JournalingGroup> child(std::string const& name) { return makeJournaling<JournalingGroup>(name, &journal); }
    // Swapping empties the journal, so each expectation sees only what was written since the
    // previous take(). A leftover entry would fail the next comparison.
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }
    // Counts the children of the node, not those of the model's list. The two differ when a listed
    // component has no node.
    size_t childCount(unsigned int type) const { return moduleNode->getChildren(type).getChildCount(); }

    Journal journal;
    SmartPtr<JournalingGroup> module;
    std::unique_ptr<GenericModuleNode> moduleNode;
};

TEST_F(GenericModuleTest, ChildComponentChangesReachTheNodeInTheOrderOfTheModel) {
    SmartPtr<JournalingGroup> a = child("a");
    SmartPtr<JournalingGroup> b = child("b");
    // When change() returns, the queued records have been applied to the node, so its children can
    // be read straight away. Objects retired by the change are destroyed only in idle().
    change([&] {
        module->doAddChildComponent(a.get(), 0);
        module->doAddChildComponent(b.get(), 1);
    });
    EXPECT_EQ((Journal{"a attached", "b attached"}), take());
    ASSERT_EQ(2u, childCount(GenericModule::CHILD_COMPONENTS));
    EXPECT_EQ(b->getNode(), moduleNode->getChildren(0).getChildAt(1));

    struct Case {
        char const* name;
        bool reinsert;
        Journal expected;
    };
    // A child moved within one change keeps its node: remove, add, no delete.
    Case const moved{"remove and re-insert", true, {"b detached", "b attached"}};
    SCOPED_TRACE(moved.name);
    mvr::core::EngineObjectNode* node = b->getNode();
    change([&] {
        // The indexes follow the list as it changes: [a, b] becomes [a] after the removal and [b,
        // a] after the insert at 0. The later steps rely on a now sitting at index 1.
        module->doRemoveChildComponent(b.get(), 1, false);
        module->doAddChildComponent(b.get(), 0);
    });
    // Gives a wrongly queued deletion the chance to finish, so a journal with just the two entries
    // really shows that the node was kept.
    idle();
    EXPECT_EQ(moved.expected, take());
    EXPECT_EQ(node, b->getNode());
    EXPECT_EQ(node, moduleNode->getChildren(0).getChildAt(0));

    // Removed for good: the remove record comes before the delete record, and the object lives until
    // its node came back.
    a = nullptr;
    // With the test's own references gone, the module's list holds the last ones. Otherwise taking
    // a component out of the list would not end its life, and no delete entry would follow.
    b = nullptr;
    // Index 1 is a, because the move above left the list as [b, a].
    change([&] { module->doRemoveChildComponent(module->getChildComponentAt(1), 1, false); });
    EXPECT_EQ((Journal{"a detached", "a deleted"}), take());
    idle();
    EXPECT_EQ((Journal{"a destroyed"}), take());
    EXPECT_EQ(1u, childCount(GenericModule::CHILD_COMPONENTS));

    // Clearing detaches every child before any delete record is applied.
    SmartPtr<JournalingGroup> c = child("c");
    // The list is now [b, c], which fixes the order of the detach entries expected after the
    // clear.
    change([&] { module->doAddChildComponent(c.get(), 1); });
    take();
    c = nullptr;
    change([&] { module->doClearChildComponents(); });
    Journal const cleared = take();
    // Two detach entries and two more for the retired children. Only the first two are compared by
    // position, so the order of the rest stays open. The two entries after idle() bring it to
    // three per child.
    ASSERT_EQ(4u, cleared.size());
    EXPECT_EQ("b detached", cleared[0]);
    EXPECT_EQ("c detached", cleared[1]);
    EXPECT_EQ(0u, childCount(GenericModule::CHILD_COMPONENTS));
    idle();
    EXPECT_EQ(2u, take().size());
    expectPoolsBack();
}

TEST_F(GenericModuleTest, AComponentBuiltWithItsSubtreeArrivesAsOneAddRecord) {
    SmartPtr<JournalingGroup> outer = child("outer");
    SmartPtr<JournalingGroup> inner = child("inner");
    outer->doAddChildComponent(inner.get(), 0); // no node yet: nothing is queued
    change([&] { module->doAddChildComponent(outer.get(), 0); });
    // The inner node is put into the outer one while the subtree is being built, so its entry
    // comes before the add of the outer node to the module's node is applied.
    EXPECT_EQ((Journal{"inner attached", "outer attached"}), take());
    auto const* outerNode = static_cast<GenericModuleNode const*>(outer->getNode());
    EXPECT_EQ(inner->getNode(), outerNode->getChildren(0).getChildAt(0));
    EXPECT_EQ(outerNode, inner->getNode()->getParent());
    expectPoolsBack();
}

// A module's node holds its listed components' nodes: retired on its own while module and component
// live, it destroys them, and the component forgets its node instead of pointing at a freed one; a
// component taken out of the list owns its node again and keeps it when the module's node goes.
TEST_F(GenericModuleTest, TheModulesNodeHoldsItsComponentsNodesAndTheyForgetThemWhenItGoes) {
    SmartPtr<JournalingGroup> outer = child("outer");
    SmartPtr<JournalingGroup> inner = child("inner");
    // This outer group stands in no other module, so its node is made by hand. It has to exist
    // before the add, or the add would only change the list and leave inner without a node.
    change([&] {
        outer->createEngineObjectNodeHierarchy();
        outer->doAddChildComponent(inner.get(), 0);
    });
    ASSERT_TRUE(inner->hasNode());
    change([&] { outer->deleteEngineObjectNode(); });
    idle();
    EXPECT_FALSE(inner->hasNode()) << "the component's node went with the module's";
    // The list still holds inner although both nodes are gone, so building the hierarchy again
    // makes a new node for inner and places it in the new outer node.
    change([&] { outer->createEngineObjectNodeHierarchy(); });
    ASSERT_TRUE(inner->hasNode());
    auto const* outerNode = static_cast<GenericModuleNode const*>(outer->getNode());
    EXPECT_EQ(inner->getNode(), outerNode->getChildren(0).getChildAt(0));
    change([&] { outer->doRemoveChildComponent(inner.get(), 0, false); });
    idle();
    // Kept to show that the very same node is still there once the outer node is deleted. A
    // non-null check alone would also accept a node that had been replaced.
    mvr::core::EngineObjectNode* const own = inner->getNode();
    ASSERT_NE(own, nullptr);
    change([&] { outer->deleteEngineObjectNode(); });
    idle();
    EXPECT_EQ(inner->getNode(), own);
    // inner still has its own node here. Dropping the last references inside change() lets that
    // node go back the regular way before the test ends.
    change([&] {
        inner = nullptr;
        outer = nullptr;
    });
    idle();
    take();
}

// A proxy out-port of the module, its port of the given class (and channel count for audio).
SmartPtr<mvr::core::ProxyOutPortComponent> proxyWith(pindra::core::ModelObject* port) {
    auto proxy =
        componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
    // An object that is no Port arrives here as null, since dynamic_cast on a pointer reports a
    // mismatch that way. Callers must pass an object of a port class.
    proxy->doSetPort(dynamic_cast<mvr::core::Port*>(port));
    return proxy;
}

// Returns the port as a ModelObject so that audio, MIDI and note ports fit into the same case
// table.
SmartPtr<pindra::core::ModelObject> audioPort(mvr::core::ChannelCount* count) {
    auto port = componenttest::make<mvr::core::SignalPort>(mvr::core::AudioPortClass::getInstance());
    port->doSetChannelCount(count);
    return SmartPtr<pindra::core::ModelObject>(port.get());
}

TEST_F(GenericModuleTest, ProxyOutPortsGetANodeByTheirPortKindAndThoseWithoutOneStayOutOfTheNode) {
    // For a case without a node the type is not checked, so its 0 means nothing there. For the
    // others it is the expected type of the proxy node's first in-port.
    struct Case {
        char const* name;
        SmartPtr<pindra::core::ModelObject> port;
        char const* node; // "audio", "notes" or none
        engine::PortType type;
    };
    // The kinds without a node stand at indexes 1 and 4, between the others, so model index and
    // node index drift apart: model indexes 0, 2, 3 and 5 must end up as node children 0, 1, 2 and
    // 3.
    std::vector<Case> const cases = {
        {"stereo audio", audioPort(mvr::core::ChannelCount::STEREO), "audio", 1},
        {"midi", componenttest::make<pindra::core::ModelObject>(mvr::core::MidiPortClass::getInstance()), nullptr, 0},
        {"mono audio", audioPort(mvr::core::ChannelCount::MONO), "audio", 0},
        {"parent audio", audioPort(mvr::core::ChannelCount::PARENT), "audio", 1},
        {"octa audio", audioPort(mvr::core::ChannelCount::OCTA), nullptr, 0},
        {"notes", componenttest::make<pindra::core::ModelObject>(mvr::core::NotePortClass::getInstance()), "notes", 12},
    };
    std::vector<SmartPtr<mvr::core::ProxyOutPortComponent>> proxies;
    change([&] {
        for (size_t i = 0; i < cases.size(); ++i) {
            proxies.push_back(proxyWith(cases[i].port.get()));
            // The index passed is the one in the model's list. Mono audio is added at 2 but must
            // become node child 1, because the MIDI proxy before it has no node.
            module->doAddProxyOutPort(proxies.back().get(), i);
        }
    });
    auto const& container = moduleNode->getChildren(GenericModule::PROXY_OUT_PORTS);
    // Advances only for proxies that have a node, so it tracks the expected position in the
    // container and ends at 4 for the six cases.
    size_t nodeIndex = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        mvr::core::EngineObjectNode* node = proxies[i]->getNode();
        if (cases[i].node == nullptr) {
            EXPECT_EQ(nullptr, node);
            continue;
        }
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(node, container.getChildAt(nodeIndex++));
        auto const* proxyNode = dynamic_cast<mvr::core::ComponentNode const*>(node);
        EXPECT_EQ(cases[i].type, proxyNode->getInPortType(0));
        // Compares two truths, so it works both ways: an audio case must have the audio proxy node
        // class, and the notes case must not.
        EXPECT_EQ(std::string(cases[i].node) == "audio",
                  dynamic_cast<mvr::core::AudioProxyOutPortComponentNode const*>(node) != nullptr);
    }
    // Catches surplus children, which the loop would miss because it only looks up the positions
    // it expects.
    EXPECT_EQ(nodeIndex, container.getChildCount());

    // Removing the one after a proxy without a node takes out the right node.
    proxies[2] = nullptr;
    // Model index 2 is the mono proxy, whose node is child 1. Using 2 for the node as well would
    // take out the parent audio node. The vector keeps its old numbering, so entries 3 and 5 are
    // still the parent audio and notes proxies.
    change([&] { module->doRemoveProxyOutPort(module->getProxyOutPortAt(2), 2, false); });
    ASSERT_EQ(3u, container.getChildCount());
    EXPECT_EQ(proxies[0]->getNode(), container.getChildAt(0));
    EXPECT_EQ(proxies[3]->getNode(), container.getChildAt(1));
    EXPECT_EQ(proxies[5]->getNode(), container.getChildAt(2));

    // A node built with the module skips them too, and its second phase meets no null.
    std::unique_ptr<GenericModuleNode> rebuilt(new JournalingModuleNode(module.get(), "rebuilt", &journal));
    // init() fills the child containers from the module's lists and has to run before afterInit(),
    // which then goes through those children.
    rebuilt->init();
    rebuilt->afterInit();
    // Five proxies are left in the model, but the MIDI and octa ones have no node, so stereo,
    // parent audio and notes remain.
    EXPECT_EQ(3u, rebuilt->getChildren(GenericModule::PROXY_OUT_PORTS).getChildCount());
    rebuilt->clearChildNodes(GenericModule::PROXY_OUT_PORTS); // the nodes belong to moduleNode
    idle();
    expectPoolsBack();
}

TEST_F(GenericModuleTest, TheAudioProxyForwardsWhatIsConnectedAndFallsBackToSilence) {
    // The temporary that holds the port ends with this statement, so from here on the proxy's own
    // reference has to keep the port alive.
    SmartPtr<mvr::core::ProxyOutPortComponent> proxy = proxyWith(audioPort(mvr::core::ChannelCount::STEREO).get());
    std::unique_ptr<mvr::core::EngineObjectNode> node(proxy->createEngineObjectNode());
    engine::AudioOutport source(64, 2);
    engine::Outport* out = node->getOutport(0);
    auto const* proxyOut = static_cast<engine::ProxyAudioOutport const*>(out);
    // Nothing is connected yet, so the out-port hands out the buffer of the shared stereo null
    // port. Readers get a valid buffer in every state the test goes through.
    EXPECT_EQ(engine::NULLPORT_STEREO.getBuffer(), proxyOut->getBuffer());
    node->connectInport(0, &source);
    EXPECT_EQ(source.getBuffer(), proxyOut->getBuffer());
    // Drops the forwarded buffer although source was never disconnected. The out-port stays on the
    // fallback until an in-port is connected again.
    static_cast<mvr::core::ComponentNode*>(node.get())->onQueueUpdateConnections();
    EXPECT_EQ(engine::NULLPORT_STEREO.getBuffer(), proxyOut->getBuffer());
    // The out-port is already on the fallback after the step before, so this shows that connecting
    // null is accepted and leaves it there.
    node->connectInport(0, nullptr);
    EXPECT_EQ(engine::NULLPORT_STEREO.getBuffer(), proxyOut->getBuffer());
}

TEST_F(GenericModuleTest, EffectiveFftOrderWalksUpToTheFirstModuleThatNamesOne) {
    SmartPtr<JournalingGroup> middle = child("middle");
    SmartPtr<JournalingGroup> inner = child("inner");
    module->doAddChildComponent(middle.get(), 0);
    middle->doAddChildComponent(inner.get(), 0);
    struct Case {
        char const* name;
        mvr::core::FftOrder* top;
        // The order is the exponent of the FFT size, so K2048 gives 11 because 2^11 is 2048. When
        // no module up to the top names a size the result is 10, a size of 1024. expectedInner
        // holds for both middle and inner.
        int expectedTop, expectedInner;
    };
    Case const cases[] = {
        {"parent everywhere", mvr::core::FftOrder::PARENT, 10, 10},
        {"k2048 at the top", mvr::core::FftOrder::K2048, 11, 11},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        module->doSetFftOrder(c.top);
        EXPECT_EQ(c.expectedTop, module->getEffectiveFFTOrder());
        EXPECT_EQ(c.expectedInner, middle->getEffectiveFFTOrder());
        EXPECT_EQ(c.expectedInner, inner->getEffectiveFFTOrder());
    }
    // The top module still has K2048 from the last case. A size named in the middle reaches only
    // the modules below it: inner gets 6, since 2^6 is 64, while the top stays at 11.
    middle->doSetFftOrder(mvr::core::FftOrder::K64);
    EXPECT_EQ(6, inner->getEffectiveFFTOrder());
    EXPECT_EQ(11, module->getEffectiveFFTOrder());
}

TEST_F(GenericModuleTest, EffectiveFftOrderOfAParentModuleComesFromTheNearestEnclosingModule) {
    // The parent that is no generic module: the module (an auxiliary device) that holds its contents.
    SmartPtr<JournalingGroup> inner = child("inner");
    module->doAddChildComponent(inner.get(), 0);
    auto device = componenttest::make<mvr::core::ModuleBase>(mvr::core::ModuleClass::getInstance());
    auto contents =
        componenttest::make<mvr::core::AuxiliaryDeviceContents>(mvr::core::ModuleContentsClass::getInstance());
    // Gives contents a parent that is not a generic module, in contrast to inner, whose parent is
    // the fixture's module.
    device->doSetDeviceContents(contents.get());
    struct Case {
        char const* name;
        mvr::core::FftOrder* outer;
        mvr::core::FftOrder* own;
        int expected;
    };
    // K4096 gives 12 and K65536 gives 16, as 2^12 is 4096 and 2^16 is 65536. In the last case the
    // module's own size wins and the outer one is not consulted.
    Case const cases[] = {
        {"parent inside k4096", mvr::core::FftOrder::K4096, mvr::core::FftOrder::PARENT, 12},
        {"parent inside k2048", mvr::core::FftOrder::K2048, mvr::core::FftOrder::PARENT, 11},
        {"parent at the top", mvr::core::FftOrder::PARENT, mvr::core::FftOrder::PARENT, 10},
        {"own k65536 inside k4096", mvr::core::FftOrder::K4096, mvr::core::FftOrder::K65536, 16},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        module->doSetFftOrder(c.outer);
        inner->doSetFftOrder(c.own);
        EXPECT_EQ(c.expected, inner->getEffectiveFFTOrder());
        // Below a parent that is no generic module (the module that holds the contents) the walk stops.
        contents->doSetFftOrder(c.own);
        // In the first case inner yields 12 from its enclosing module, but contents yields 10
        // because no generic module stands above it. In the last case both yield 16 from their own
        // setting.
        EXPECT_EQ(c.own == mvr::core::FftOrder::PARENT ? 10 : c.expected, contents->getEffectiveFFTOrder());
    }
}

// A group module whose node writes every child change the node manager queues for it.
class QueueRecordingNode final : public JournalingModuleNode {
public:
    // Base classes are initialized before members, so the base still receives the full name before
    // it is moved into mName.
    QueueRecordingNode(mvr::core::GenericModule const* module, std::string name, Journal* journal)
        : JournalingModuleNode(module, name, journal), mName(std::move(name)), mJournal(journal) {}
    // The entry is written when the container is looked up for a change, not when the change is
    // applied. That places it correctly among the model's announcements in the same journal. The
    // lookup itself is left to the base class.
    mvr::core::NodeChildContainerBase* getChildContainerForChanges(unsigned int type) const override {
        mJournal->push_back(mName + " queued " + std::to_string(type));
        return JournalingModuleNode::getChildContainerForChanges(type);
    }

private:
    std::string const mName;
    Journal* const mJournal;
};

class QueueRecordingGroup final : public mvr::core::GroupModule {
public:
    QueueRecordingGroup(std::string name, Journal* journal) : mName(std::move(name)), mJournal(journal) {}
    // Every call makes a new node that writes under the group's name, and the caller takes
    // ownership of it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new QueueRecordingNode(this, mName, mJournal); }

private:
    std::string const mName;
    Journal* const mJournal;
};

// A child whose node's creation steps are written down.
class LifeNode final : public GenericModuleNode {
public:
    LifeNode(mvr::core::GenericModule const* module, Journal* journal) : GenericModuleNode(module), mJournal(journal) {}
    // Writes its entry before delegating, as afterInit() does, so the entry comes ahead of
    // anything the base call may add to the journal.
    void init() override {
        mJournal->push_back("init");
        GenericModuleNode::init();
    }
    void afterInit() override {
        mJournal->push_back("afterInit");
        GenericModuleNode::afterInit();
    }

private:
    Journal* const mJournal;
};

// The group writes the model's side of node creation and LifeNode the node's side. In a shared
// journal they read doCreateNode, init, afterCreateNode, afterInit, so the model's hook runs
// between the node's two phases.
class LifeGroup final : public mvr::core::GroupModule {
public:
    explicit LifeGroup(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override {
        mJournal->push_back("doCreateNode");
        return new LifeNode(this, mJournal);
    }
    void afterCreateNode(mvr::core::EngineObjectNode* node) override {
        mJournal->push_back("afterCreateNode");
        GroupModule::afterCreateNode(node);
    }

private:
    Journal* const mJournal;
};

// The in-port counterpart of proxyWith(), with the same rule: an object that is no Port is passed
// on as null.
SmartPtr<mvr::core::ProxyInPortComponent> inProxyWith(pindra::core::ModelObject* port) {
    auto proxy =
        componenttest::make<mvr::core::ProxyInPortComponent>(mvr::core::ProxyInPortComponentClass::getInstance());
    proxy->doSetPort(dynamic_cast<mvr::core::Port*>(port));
    return proxy;
}

// The node's queue entries and the model's announcements go into one journal, so a test can tell
// which of the two came first.
class GenericModuleListTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        module = componenttest::makeJournaling<QueueRecordingGroup>("module", &journal);
        moduleNode.reset(static_cast<GenericModuleNode*>(module->createEngineObjectNodeHierarchy()));
        // Registered after the node is built. The journal is then cleared, so tests start without
        // entries from the setup.
        module->addModelChangeListener(&announcements);
        journal.clear();
    }
    void TearDown() override {
        // The module was given only the address of this fixture member, so the listener is taken
        // off before the module is released.
        module->removeModelChangeListener(&announcements);
        moduleNode.reset();
        module = nullptr;
        NodeChangeFixture::TearDown();
    }
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    Journal journal;
    // Takes the address of journal and is therefore declared after it. Members are destroyed in
    // reverse order, so the journal outlives the log that writes to it.
    componenttest::AnnouncementLog announcements{&journal};
    SmartPtr<QueueRecordingGroup> module;
    std::unique_ptr<GenericModuleNode> moduleNode;
};

TEST_F(GenericModuleListTest, EachListStoresBuildsAndQueuesInTheOrderOfItsKind) {
    using Item = SmartPtr<mvr::core::Component>;
    // Wraps the three sets of list methods behind one signature, so one loop can test them all.
    // The static_casts in the proxy rows hold because each row only ever receives components of
    // the kind its own make creates.
    struct Case {
        char const* name;
        unsigned int type;
        std::function<Item()> make;
        std::function<void(mvr::core::Component*, uint64_t)> add;
        std::function<void(mvr::core::Component*, uint64_t)> remove;
        std::function<void()> clear;
        // Whether the node hears of a removal before the model changes.
        bool removalQueuedFirst;
    };
    // The lambdas copy this raw pointer. The fixture's module reference keeps the object alive
    // while they run.
    auto* m = module.get();
    std::vector<Case> const cases = {
        {"child_components", GenericModule::CHILD_COMPONENTS,
         [&] { return Item(componenttest::makeJournaling<LifeGroup>(&journal).get()); },
         [m](mvr::core::Component* c, uint64_t i) { m->doAddChildComponent(c, i); },
         [m](mvr::core::Component* c, uint64_t i) { m->doRemoveChildComponent(c, i, true); },
         [m] { m->doClearChildComponents(); }, true},
        {"proxy_in_ports", GenericModule::PROXY_IN_PORTS,
         [] { return Item(inProxyWith(audioPort(mvr::core::ChannelCount::STEREO).get()).get()); },
         [m](mvr::core::Component* c, uint64_t i) {
             m->doAddProxyInPort(static_cast<mvr::core::ProxyInPortComponent*>(c), i);
         },
         [m](mvr::core::Component* c, uint64_t i) {
             m->doRemoveProxyInPort(static_cast<mvr::core::ProxyInPortComponent*>(c), i, true);
         },
         [m] { m->doClearProxyInPorts(); }, false},
        {"proxy_out_ports", GenericModule::PROXY_OUT_PORTS,
         [] { return Item(proxyWith(audioPort(mvr::core::ChannelCount::STEREO).get()).get()); },
         [m](mvr::core::Component* c, uint64_t i) {
             m->doAddProxyOutPort(static_cast<mvr::core::ProxyOutPortComponent*>(c), i);
         },
         [m](mvr::core::Component* c, uint64_t i) {
             m->doRemoveProxyOutPort(static_cast<mvr::core::ProxyOutPortComponent*>(c), i, true);
         },
         [m] { m->doClearProxyOutPorts(); }, false},
    };
    std::string const queued = "module queued ";
    // Each pass ends with the list cleared, its components released and the journal emptied, so
    // the next kind starts from nothing.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const type = std::to_string(c.type);
        Item first = c.make();
        Item second = c.make();
        change([&] { c.add(first.get(), 0); });
        take();
        // Inserted at 0 ahead of the first: the model, the node's creation, then the queued add.
        change([&] { c.add(second.get(), 0); });
        Journal added = take();
        ASSERT_FALSE(added.empty());
        EXPECT_EQ("announced insert 0", added.front());
        EXPECT_EQ(queued + type, added.back());
        // Only this row uses LifeGroup, which writes its creation steps, so the full sequence can
        // be compared here. For proxies only the first and last entries are fixed.
        if (c.type == GenericModule::CHILD_COMPONENTS) {
            EXPECT_EQ(
                (Journal{"announced insert 0", "doCreateNode", "init", "afterCreateNode", "afterInit", queued + type}),
                added);
        }
        auto const& children = moduleNode->getChildren(c.type);
        ASSERT_EQ(2u, children.getChildCount());
        EXPECT_EQ(second->getNode(), children.getChildAt(0));
        EXPECT_EQ(first->getNode(), children.getChildAt(1));

        // The removal of the first (now at 1), with the application's deletion flag.
        mvr::core::EngineObjectNode* const firstNode = first->getNode();
        // Leaves the module's list as the last holder, so the removal also ends the component's
        // life. That is why the component is fetched from the module below instead of through
        // first.
        first = nullptr;
        change([&] {
            c.remove(c.type == GenericModule::CHILD_COMPONENTS ? m->getChildComponentAt(1)
                     : c.type == GenericModule::PROXY_IN_PORTS
                         ? static_cast<mvr::core::Component*>(m->getProxyInPortAt(1))
                         : m->getProxyOutPortAt(1),
                     1);
        });
        Journal removed = take();
        Journal const order = c.removalQueuedFirst ? Journal{queued + type, "announced remove 1"}
                                                   : Journal{"announced remove 1", queued + type};
        // Retiring the component may write further entries, so only the first two are compared.
        // The assertion also guards the begin() + 2 in the next check against a short journal.
        ASSERT_LE(2u, removed.size());
        EXPECT_EQ(order, Journal(removed.begin(), removed.begin() + 2));
        ASSERT_EQ(1u, children.getChildCount());
        EXPECT_EQ(second->getNode(), children.getChildAt(0));
        EXPECT_NE(firstNode, children.getChildAt(0));
        idle();

        // Clearing queues first, also for an empty list, which the model does not announce.
        change([&] { c.clear(); });
        // A clear queues one entry for the whole list, however many components it held, unlike
        // removals, which queue one each.
        EXPECT_EQ((Journal{queued + type, "announced clear"}), take());
        change([&] { c.clear(); });
        EXPECT_EQ((Journal{queued + type}), take());
        EXPECT_EQ(0u, children.getChildCount());
        // Clearing took second out of the list but the test still holds it, so it is released
        // inside change() and idle() then finishes the deletion.
        change([&] { second = nullptr; }); // its node goes back through the node manager
        idle();
        take();
    }
    expectPoolsBack();
}

TEST_F(GenericModuleListTest, AChangeWhileTheModuleHasNoNodeOnlyChangesTheListAndANodeBuiltLaterTakesIt) {
    // Gets no node until the end of the test, so the changes in between have nowhere to be queued.
    auto bare = componenttest::makeJournaling<QueueRecordingGroup>("bare", &journal);
    SmartPtr<JournalingGroup> a = componenttest::makeJournaling<JournalingGroup>("a", &journal);
    SmartPtr<JournalingGroup> b = componenttest::makeJournaling<JournalingGroup>("b", &journal);
    auto proxy = proxyWith(audioPort(mvr::core::ChannelCount::STEREO).get());
    testing::internal::CaptureStderr();
    // Covers add, remove and clear in one go, including a clear of an empty list. What remains is
    // a as the only child component and one proxy out-port.
    change([&] {
        bare->doAddChildComponent(a.get(), 0);
        bare->doAddChildComponent(b.get(), 1);
        bare->doAddProxyOutPort(proxy.get(), 0);
        bare->doRemoveChildComponent(b.get(), 1, false);
        bare->doClearProxyInPorts();
    });
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("only the list changed")) << said;
    // The announcement log listens only to the fixture's module, so the list changes of bare leave
    // no entries either. Anything in the journal would come from a queued change or a node.
    EXPECT_TRUE(take().empty()) << "nothing queued, no node built";
    EXPECT_FALSE(a->hasNode());
    EXPECT_EQ(1u, bare->getChildComponentCount());
    EXPECT_EQ(1u, bare->getProxyOutPortCount());
    // The build reads the lists as they are now, so b, which was added and removed again without a
    // node, leaves no trace in it.
    std::unique_ptr<GenericModuleNode> node(static_cast<GenericModuleNode*>(bare->createEngineObjectNodeHierarchy()));
    ASSERT_EQ(1u, node->getChildren(GenericModule::CHILD_COMPONENTS).getChildCount());
    EXPECT_EQ(a->getNode(), node->getChildren(GenericModule::CHILD_COMPONENTS).getChildAt(0));
    EXPECT_EQ(proxy->getNode(), node->getChildren(GenericModule::PROXY_OUT_PORTS).getChildAt(0));
    node.reset();
    idle();
}

TEST_F(GenericModuleListTest, WakeUpClimbsToTheRootThroughTheEnclosingModules) {
    // A group two levels inside device contents: one message 1, to the contents' node.
    Journal heard;
    auto contents = componenttest::makeJournaling<componenttest::JournalingRoot>(&heard);
    std::unique_ptr<mvr::core::EngineObjectNode> rootNode(contents->createEngineObjectNode());
    SmartPtr<JournalingGroup> outer = componenttest::makeJournaling<JournalingGroup>("outer", &heard);
    SmartPtr<JournalingGroup> inner = componenttest::makeJournaling<JournalingGroup>("inner", &heard);
    contents->doAddChildComponent(outer.get(), 0);
    outer->doAddChildComponent(inner.get(), 0);
    struct Case {
        char const* name;
        mvr::core::GenericModule* target;
        Journal expected;
    };
    // Starting two levels down gives the same single entry as starting at the root. The groups
    // passed on the way write to the same journal, so a message to one of them could show up as an
    // extra entry. The fixture's module has a node but no root above it, so nothing is heard.
    Case const cases[] = {
        {"two levels down", inner.get(), {"root message 1"}},
        {"the root itself", contents.get(), {"root message 1"}},
        {"a module outside any root", module.get(), {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops what adding the groups wrote before the first case.
        heard.clear();
        change([&] { c.target->doWakeUp(); });
        EXPECT_EQ(c.expected, heard);
    }
    // Destroyed here and not at the end of the scope, so that idle() can still finish whatever its
    // deletion leaves behind.
    rootNode.reset();
    idle();
}

} // namespace
