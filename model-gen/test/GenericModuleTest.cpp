// Generic modules mirror their child components and proxy ports into their node's child types in the
// order of every mirroring hook (store, build the node, queue the add; queue the remove or clear, then
// change the list); proxy out-ports get an audio node, a notes node or none, and the ones without a node
// never reach the node's lists; the effective FFT order walks up the modules.
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/MidiPortClass.h"
#include "model-gen/mavro_core/NotePortClass.h"
#include "model-gen/mavro_core/ProxyOutPortComponentClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/model-cpp/component/ProxyOutPortComponent.h"
#include "src/main/model-cpp/component/ProxyPortComponentNodes.h"
#include "src/main/model-cpp/port/SignalPort.h"

#include <algorithm>
#include <memory>

namespace {

using base::core::SmartPtr;
using componenttest::Journal;
using componenttest::JournalingGroup;
using componenttest::JournalingModuleNode;
using componenttest::makeJournaling;
using mvr::core::GenericModule;
using mvr::core::GenericModuleNode;

class GenericModuleTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        module = makeJournaling<JournalingGroup>("module", &journal);
        moduleNode.reset(static_cast<GenericModuleNode*>(module->createEngineObjectNodeHierarchy()));
    }
    void TearDown() override {
        moduleNode.reset();
        module = nullptr;
        NodeChangeFixture::TearDown();
    }

    SmartPtr<JournalingGroup> child(std::string const& name) { return makeJournaling<JournalingGroup>(name, &journal); }
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }
    size_t childCount(unsigned int type) const { return moduleNode->getChildren(type).getChildCount(); }

    Journal journal;
    SmartPtr<JournalingGroup> module;
    std::unique_ptr<GenericModuleNode> moduleNode;
};

TEST_F(GenericModuleTest, ChildComponentChangesReachTheNodeInTheOrderOfTheModel) {
    SmartPtr<JournalingGroup> a = child("a");
    SmartPtr<JournalingGroup> b = child("b");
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
        module->doRemoveChildComponent(b.get(), 1, false);
        module->doAddChildComponent(b.get(), 0);
    });
    idle();
    EXPECT_EQ(moved.expected, take());
    EXPECT_EQ(node, b->getNode());
    EXPECT_EQ(node, moduleNode->getChildren(0).getChildAt(0));

    // Removed for good: the remove record comes before the delete record, and the object lives until
    // its node came back.
    a = nullptr;
    b = nullptr;
    change([&] { module->doRemoveChildComponent(module->getChildComponentAt(1), 1, false); });
    EXPECT_EQ((Journal{"a detached", "a deleted"}), take());
    idle();
    EXPECT_EQ((Journal{"a destroyed"}), take());
    EXPECT_EQ(1u, childCount(GenericModule::CHILD_COMPONENTS));

    // Clearing detaches every child before any delete record is applied.
    SmartPtr<JournalingGroup> c = child("c");
    change([&] { module->doAddChildComponent(c.get(), 1); });
    take();
    c = nullptr;
    change([&] { module->doClearChildComponents(); });
    Journal const cleared = take();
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
    EXPECT_EQ((Journal{"inner attached", "outer attached"}), take());
    auto const* outerNode = static_cast<GenericModuleNode const*>(outer->getNode());
    EXPECT_EQ(inner->getNode(), outerNode->getChildren(0).getChildAt(0));
    EXPECT_EQ(outerNode, inner->getNode()->getParent());
    expectPoolsBack();
}

// A proxy out-port of the module, its port of the given class (and channel count for audio).
SmartPtr<mvr::core::ProxyOutPortComponent> proxyWith(pindra::core::ModelObject* port) {
    auto proxy =
        componenttest::make<mvr::core::ProxyOutPortComponent>(mvr::core::ProxyOutPortComponentClass::getInstance());
    proxy->doSetPort(dynamic_cast<mvr::core::Port*>(port));
    return proxy;
}

SmartPtr<pindra::core::ModelObject> audioPort(mvr::core::ChannelCount* count) {
    auto port = componenttest::make<mvr::core::SignalPort>(mvr::core::AudioPortClass::getInstance());
    port->doSetChannelCount(count);
    return SmartPtr<pindra::core::ModelObject>(port.get());
}

TEST_F(GenericModuleTest, ProxyOutPortsGetANodeByTheirPortKindAndThoseWithoutOneStayOutOfTheNode) {
    struct Case {
        char const* name;
        SmartPtr<pindra::core::ModelObject> port;
        char const* node; // "audio", "notes" or none
        engine::PortType type;
    };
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
            module->doAddProxyOutPort(proxies.back().get(), i);
        }
    });
    auto const& container = moduleNode->getChildren(GenericModule::PROXY_OUT_PORTS);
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
        EXPECT_EQ(std::string(cases[i].node) == "audio",
                  dynamic_cast<mvr::core::AudioProxyOutPortComponentNode const*>(node) != nullptr);
    }
    EXPECT_EQ(nodeIndex, container.getChildCount());

    // Removing the one after a proxy without a node takes out the right node.
    proxies[2] = nullptr;
    change([&] { module->doRemoveProxyOutPort(module->getProxyOutPortAt(2), 2, false); });
    ASSERT_EQ(3u, container.getChildCount());
    EXPECT_EQ(proxies[0]->getNode(), container.getChildAt(0));
    EXPECT_EQ(proxies[3]->getNode(), container.getChildAt(1));
    EXPECT_EQ(proxies[5]->getNode(), container.getChildAt(2));

    // A node built with the module skips them too, and its second phase meets no null.
    std::unique_ptr<GenericModuleNode> rebuilt(new JournalingModuleNode(module.get(), "rebuilt", &journal));
    rebuilt->init();
    rebuilt->afterInit();
    EXPECT_EQ(3u, rebuilt->getChildren(GenericModule::PROXY_OUT_PORTS).getChildCount());
    rebuilt->clearChildNodes(GenericModule::PROXY_OUT_PORTS); // the nodes belong to moduleNode
    idle();
    expectPoolsBack();
}

TEST_F(GenericModuleTest, TheAudioProxyForwardsWhatIsConnectedAndFallsBackToSilence) {
    SmartPtr<mvr::core::ProxyOutPortComponent> proxy = proxyWith(audioPort(mvr::core::ChannelCount::STEREO).get());
    std::unique_ptr<mvr::core::EngineObjectNode> node(proxy->createEngineObjectNode());
    engine::AudioOutport source(64, 2);
    engine::Outport* out = node->getOutport(0);
    auto const* proxyOut = static_cast<engine::ProxyAudioOutport const*>(out);
    EXPECT_EQ(engine::NULLPORT_STEREO.getBuffer(), proxyOut->getBuffer());
    node->connectInport(0, &source);
    EXPECT_EQ(source.getBuffer(), proxyOut->getBuffer());
    static_cast<mvr::core::ComponentNode*>(node.get())->onQueueUpdateConnections();
    EXPECT_EQ(engine::NULLPORT_STEREO.getBuffer(), proxyOut->getBuffer());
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
    middle->doSetFftOrder(mvr::core::FftOrder::K64);
    EXPECT_EQ(6, inner->getEffectiveFFTOrder());
    EXPECT_EQ(11, module->getEffectiveFFTOrder());
}

} // namespace
