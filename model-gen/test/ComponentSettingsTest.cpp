// Component settings mirror their inport connections and the effectively-polyphonic flag into the
// settings' node, which the component's node owns, and every change of the connections tells the
// enclosing root module to rewire (its message 0); the node's table never grows on the audio thread.
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "model-gen/mavro_core/AbstractDeviceClass.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/GroupModuleClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceBase.h"
#include "model-gen/mavro_core/Vst2PluginDeviceClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/component/ComponentSettingsNode.h"
#include "src/main/model-cpp/device/DeviceContents.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/port/Port.h"

#include <functional>
#include <memory>

namespace {

using base::core::SmartPtr;
using componenttest::Journal;
using componenttest::JournalingGroup;
using componenttest::JournalingRoot;
using componenttest::make;
using componenttest::makeJournaling;
using mvr::core::ComponentSettings;
using mvr::core::ComponentSettingsNode;
using mvr::core::InportConnectionBase;

// Fixture for a settings object whose component sits in a root module beside a possible connection
// source. The model is built first and given its nodes in one go, so each test starts with a live
// settings node and an empty journal.
class ComponentSettingsTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The root, the source and the component write to one journal under their own names, so
        // comparing the whole journal also shows that nobody else was told anything.
        root = makeJournaling<JournalingRoot>(&journal);
        source = makeJournaling<JournalingGroup>("source", &journal);
        component = makeJournaling<JournalingGroup>("component", &journal);
        settings = make<ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance());
        // The settings are attached before the nodes are made, so the component's node is built
        // with a settings node inside it. Tests read that node straight away.
        component->doSetSettings(settings.get());
        root->doAddChildComponent(source.get(), 0);
        root->doAddChildComponent(component.get(), 1);
        // The call hands the new node tree to its caller; rootNode owns it until TearDown.
        rootNode.reset(root->createEngineObjectNodeHierarchy());
        // Drops whatever building the tree may have written, so a test's journal holds only the
        // lines it caused itself.
        journal.clear();
    }
    // The nodes are destroyed while the model objects they were made from still exist, and both
    // happen before the base fixture is torn down. Source, component and settings are released
    // later, with the fixture's members.
    void TearDown() override {
        rootNode.reset();
        root = nullptr;
        NodeChangeFixture::TearDown();
    }

    // Makes a connection that is not yet in any list. Without a source, the component is null and
    // the unconnected value is what the row has to offer.
    SmartPtr<InportConnectionBase> connection(bool fromSource, int outport, double unconnected) {
        auto made = make<InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
        made->doSetProcessableSourceComponent(fromSource ? source.get() : nullptr);
        made->doSetEngineOutportIndex(outport);
        made->doSetUnconnectedValue(unconnected);
        // Starts as true so that a later change to false can be seen in the node's row.
        made->doSetHighQuality(true);
        return made;
    }
    // Reaches the settings' node through the component's node instead of asking the settings, so
    // tests can compare the two answers. It looks the node up afresh on each call and needs the
    // component to have a node: between deleting that node and making the next one it must not be
    // called.
    ComponentSettingsNode const* node() const {
        return static_cast<ComponentSettingsNode const*>(
            static_cast<mvr::core::ComponentNode const*>(component->getNode())->getSettingsNode());
    }

    // Declared first and so destroyed last: the journaling objects below keep a plain pointer to
    // it.
    Journal journal;
    SmartPtr<JournalingRoot> root;
    SmartPtr<JournalingGroup> source, component;
    SmartPtr<ComponentSettings> settings;
    std::unique_ptr<mvr::core::EngineObjectNode> rootNode;
};

TEST_F(ComponentSettingsTest, ConnectionsReachTheNodeAndEveryChangeInvalidatesTheRootsWiring) {
    ASSERT_NE(nullptr, node());
    // The settings do not hold a copy: their node is the very object inside the component's node.
    EXPECT_EQ(settings->getNode(), node());
    // Each row has its own port and unconnected value (3 and 0.0, 0 and 0.5, 1 and -1.0), so a row
    // that moves or is mixed up with another shows at once.
    std::vector<SmartPtr<InportConnectionBase>> connections = {connection(true, 3, 0.0), connection(false, 0, 0.5),
                                                               connection(true, 1, -1.0)};
    // All three adds share one change, yet the root gets one message for each add; they are not
    // merged into one.
    change([&] {
        for (size_t i = 0; i < connections.size(); ++i)
            settings->doAddInportConnection(connections[i].get(), i);
    });
    EXPECT_EQ((Journal{"root message 0", "root message 0", "root message 0"}), journal);
    ASSERT_EQ(3u, node()->getNumInports());
    // The connection names a model component; the row holds that component's node, which is what
    // the engine side works with.
    EXPECT_EQ(source->getNode(), node()->getConnectedFromComponent(0));
    EXPECT_EQ(3, node()->getConnectedFromComponentPort(0));
    // Row 1 was made without a source: it stays in the table with a null component, and its 0.5 is
    // kept for use in place of a signal.
    EXPECT_EQ(nullptr, node()->getConnectedFromComponent(1));
    EXPECT_DOUBLE_EQ(0.5, node()->getUnconnectedDoubleValue(1));
    EXPECT_TRUE(node()->isConnectionHiqhQuality(1));

    // Removing connection 1 of 3 moves the third to index 1.
    journal.clear();
    change([&] { settings->doRemoveInportConnection(connections[1].get(), 1, false); });
    EXPECT_EQ((Journal{"root message 0"}), journal);
    // The rows close up after a removal: old row 2, with port 1 and value -1.0, is now row 1, and
    // the next two checks read it there.
    ASSERT_EQ(2u, node()->getNumInports());
    EXPECT_EQ(1, node()->getConnectedFromComponentPort(1));
    EXPECT_DOUBLE_EQ(-1.0, node()->getUnconnectedDoubleValue(1));

    // Only the unconnected value changes: "inport_connection_changed" updates the entry in place.
    journal.clear();
    // These setters change only the connection. The node still answers -1.0 until the settings are
    // told, which then find the connection's present index, 1, and send the row anew.
    connections[2]->doSetUnconnectedValue(0.25);
    connections[2]->doSetHighQuality(false);
    EXPECT_DOUBLE_EQ(-1.0, node()->getUnconnectedDoubleValue(1));
    change([&] { settings->inportConnectionChanged(connections[2].get()); });
    EXPECT_EQ((Journal{"root message 0"}), journal);
    EXPECT_DOUBLE_EQ(0.25, node()->getUnconnectedDoubleValue(1));
    EXPECT_FALSE(node()->isConnectionHiqhQuality(1));
    // A connection that is not in the list names no row: nothing changes.
    change([&] { settings->inportConnectionChanged(connections[1].get()); });
    // connections[1] was taken out above, so the settings no longer find it. The count staying at
    // two shows that an unknown connection is not added as a new row either.
    EXPECT_EQ(2u, node()->getNumInports());

    // Clearing an empty list still tells the node and the root.
    change([&] { settings->doClearInportConnections(); });
    // The first clear removed the two remaining rows; emptying the journal here makes the line
    // checked below come from the second clear alone.
    journal.clear();
    change([&] { settings->doClearInportConnections(); });
    EXPECT_EQ((Journal{"root message 0"}), journal);
    EXPECT_EQ(0u, node()->getNumInports());
    idle();
    expectPoolsBack();
}

TEST_F(ComponentSettingsTest, EffectivePolyphonyReachesTheSettingsNodeAndTheComponent) {
    auto const* componentNode = static_cast<mvr::core::ComponentNode const*>(component->getNode());
    // Both sides start at false, so the true values below can only come from the change.
    EXPECT_FALSE(component->isEffectivelyPolyphonic());
    EXPECT_FALSE(componentNode->shouldBeEffectivelyPolyphonic());
    journal.clear();
    // One call on the settings must show in three places: the component's answer, its node's
    // answer and the component's voice count message. The journal is compared whole, so it also
    // proves that the flag alone does not make the root rewire.
    change([&] { settings->doSetIsEffectivelyPolyphonic(true); });
    EXPECT_TRUE(component->isEffectivelyPolyphonic());
    EXPECT_TRUE(componentNode->shouldBeEffectivelyPolyphonic());
    // The component's voice count went to its node too (one voice outside a root module's voices).
    EXPECT_EQ((Journal{"component message " + std::to_string(mvr::core::ComponentNode::SET_VOICE_COUNT_MESSAGE)}),
              journal);
    EXPECT_EQ(1, componentNode->getNumVoices());
    idle();
    expectPoolsBack();
}

// The settings' node is a member of the component's node: when that node comes back and is destroyed,
// the settings (kept alive here) answer no node, and the component's next node builds a new one.
TEST_F(ComponentSettingsTest, SettingsOutlivingTheComponentsNodeAnswerNoNode) {
    ASSERT_NE(nullptr, node());
    // The component leaves the root in one change and gives up its node in the next. The model
    // objects live on through the fixture's pointers; only the node goes.
    change([&] { root->doRemoveChildComponent(component.get(), 1, false); });
    change([&] { component->deleteEngineObjectNode(); });
    // The deleted node has to come back and be destroyed before the settings are asked; the checks
    // below rely on that having happened.
    idle();
    EXPECT_FALSE(component->hasNode());
    EXPECT_FALSE(settings->hasNode());
    EXPECT_EQ(settings->getNode(), nullptr);

    // Made outside a change and without a parent, the new node belongs to the caller, so the test
    // holds it itself.
    std::unique_ptr<mvr::core::EngineObjectNode> again(component->createEngineObjectNodeHierarchy());
    ASSERT_NE(nullptr, node());
    // The same settings object now answers the new node, so nothing of the old one was kept.
    EXPECT_EQ(settings->getNode(), node());
    component->deleteEngineObjectNode(); // outside a change: the test owns the node
    again.reset();
    // Second round of the same rule, this time with the node destroyed directly by its owner and
    // not by way of the queue.
    EXPECT_EQ(settings->getNode(), nullptr);
    journal.clear();
}

// Adds a hundred connections in ten batches and counts allocations only while the queue is
// processed, which is the part that stands for the audio thread. Room for more rows must therefore
// have been made before, on the sending side.
TEST_F(ComponentSettingsTest, ManyConnectionsGrowTheNodesTableOffTheAudioThread) {
    std::vector<SmartPtr<InportConnectionBase>> connections;
    // The port number equals the index, so the last loop can tell from the port alone whether each
    // row is in its place. Every other connection has no source.
    for (int i = 0; i < 100; ++i)
        connections.push_back(connection(i % 2 == 0, i, double(i)));
    // One root message per add makes 100 lines over the whole test, which stays below the 256
    // reserved.
    journal.reserve(256); // the root's journal lines fit their strings; the list must not grow here
    for (int step = 0; step < 10; ++step) {
        // The change is written out step by step so that counting can start between its end and
        // the processing of the queue; allocations made while sending are allowed and must not be
        // counted.
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        // The index runs on across the batches: step 3 with i 4 adds connection 34 at index 34,
        // always the end of the list.
        for (int i = 0; i < 10; ++i)
            settings->doAddInportConnection(connections[size_t(step * 10 + i)].get(), size_t(step * 10 + i));
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocations();
        manager.processQueue();
        // Counting stops before any failure text is put together, so the test's own strings are
        // not counted. Checking after each batch names the step in which the table grew.
        EXPECT_EQ(0, enginetest::stopCountingAllocations()) << "step " << step;
    }
    ASSERT_EQ(100u, node()->getNumInports());
    // Growing must keep the old rows as well as take the new ones: row 57 still has port 57.
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(int(i), node()->getConnectedFromComponentPort(i)) << i;
    idle();
    expectPoolsBack();
}

// Message 4 carries the flag the settings send, also when they already hold it; the node takes it as
// sent, also a value the settings do not hold (and the settings' next message 4 puts it right).
TEST_F(ComponentSettingsTest, TheNodesPolyphonicFlagIsTheOneMessageFourCarries) {
    // The steps run in order on the same settings and node, so each starts from what the one
    // before left behind. That is why value and stored are listed apart.
    struct Step {
        char const* name;
        bool fromSettings; // through the settings' hook, or sent to the node by itself
        bool value;
        bool stored; // what the settings hold afterwards
    } const steps[] = {
        {"on", true, true, true},
        {"on again", true, true, true},
        {"off", true, false, false},
        {"off again", true, false, false},
        {"a bare message 4", false, true, false},
        {"off through the settings", true, false, false},
    };
    // The fifth step sends true past the settings: the node says true while the settings still
    // hold false. The sixth sets false, which the settings already hold, and the node follows only
    // because they send it all the same.
    for (Step const& s : steps) {
        SCOPED_TRACE(s.name);
        change([&] {
            if (s.fromSettings)
                settings->doSetIsEffectivelyPolyphonic(s.value);
            else
                manager.sendMessageToNode(const_cast<ComponentSettingsNode*>(node()), 4,
                                          engine::Arguments::createWithBool(s.value));
        });
        EXPECT_EQ(s.value, node()->isEffectivelyPolyphonic());
        EXPECT_EQ(s.stored, settings->getIsEffectivelyPolyphonic());
    }
    idle();
    expectPoolsBack();
}

// A connection that is not in the settings' list, and a port that is not among a component's inports,
// answer the list's length as their index; the foreign connection's change replaces no row and still
// tells the root.
TEST_F(ComponentSettingsTest, AForeignConnectionOrPortIsAtTheCountAndChangesNoRow) {
    auto other = makeJournaling<JournalingGroup>("other", &journal); // no node: its ports are only stored
    std::vector<SmartPtr<InportConnectionBase>> connections = {connection(true, 4, 0.25), connection(false, 0, 0.75)};
    std::vector<SmartPtr<pindra::core::ModelObject>> ports;
    // Three ports are made, but only as many as there are connections, two, are put in the list.
    for (int i = 0; i < 3; ++i)
        ports.push_back(make<pindra::core::ModelObject>(mvr::core::AudioPortClass::getInstance()));
    // Port 9 and value -2.0 occur in no listed row, so a row wrongly overwritten by this
    // connection would be noticed.
    auto foreign = connection(false, 9, -2.0);
    auto foreignPort = make<pindra::core::ModelObject>(mvr::core::AudioPortClass::getInstance());
    // Goes from the empty list up to and including the full one. Pass 0 adds nothing; pass 2 adds
    // connections[1] and ports[1] at index 1, so both lists always have count entries.
    for (size_t count = 0; count <= connections.size(); ++count) {
        SCOPED_TRACE("list of " + std::to_string(count));
        if (count > 0) {
            change([&] { settings->doAddInportConnection(connections[count - 1].get(), count - 1); });
            other->doAddInPort(dynamic_cast<mvr::core::Port*>(ports[count - 1].get()), count - 1);
        }
        EXPECT_EQ(count, settings->getInportConnectionIndex(foreign.get()));
        // Null is looked up like any other connection that is not there and gets the count, not an
        // error.
        EXPECT_EQ(count, settings->getInportConnectionIndex(nullptr));
        EXPECT_EQ(count, other->getInPortIndex(dynamic_cast<mvr::core::Port*>(foreignPort.get())));
        journal.clear();
        change([&] { settings->inportConnectionChanged(foreign.get()); });
        // The message goes out even though no row was replaced, also with an empty list.
        EXPECT_EQ((Journal{"root message 0"}), journal);
        ASSERT_EQ(count, node()->getNumInports());
        for (size_t i = 0; i < count; ++i) {
            // Row 0 must still be port 4 with 0.25 and row 1 port 0 with 0.75, just as they were
            // added.
            EXPECT_EQ(i == 0 ? 4 : 0, node()->getConnectedFromComponentPort(i)) << i;
            EXPECT_DOUBLE_EQ(i == 0 ? 0.25 : 0.75, node()->getUnconnectedDoubleValue(i)) << i;
        }
    }
    idle();
    expectPoolsBack();
}

// ---- rewiring through devices ----

// A device's patch (a native device's contents, a plug-in contents' root module) whose node writes what
// it is sent, under its name.
template <typename Patch>
class JournalingPatch : public Patch {
public:
    // The journal is borrowed, not owned: it must outlive the patch and the nodes that write to
    // it.
    JournalingPatch(std::string name, Journal* journal) : mName(std::move(name)), mJournal(journal) {}
    // Replaces the patch's usual node with one that records its messages; the patch itself
    // otherwise behaves as its base class does.
    mvr::core::EngineObjectNode* doCreateNode() override {
        return new componenttest::JournalingModuleNode(this, mName, mJournal);
    }

private:
    std::string const mName;
    Journal* const mJournal;
};
using JournalingContents = JournalingPatch<mvr::core::DeviceContents>;
using JournalingPluginRoot = JournalingPatch<mvr::core::PluginRootGenericModule>;

// Builds devices piece by piece for tests about which root gets told. Only the patches are given
// nodes here; the helpers register model objects and nodes with the fixture, so tests can work
// with plain pointers.
class ComponentSettingsInDevicesTest : public componenttest::NodeChangeFixture {
protected:
    void TearDown() override {
        // Left to the members' destruction, the nodes would go only after the base fixture's
        // TearDown. The model objects in the list are still alive here.
        nodes.clear();
        NodeChangeFixture::TearDown();
    }
    template <typename T>
    T* keep(SmartPtr<T> const& object) {
        // Adds a reference that lasts as long as the fixture. Callers mostly pass a temporary,
        // whose own reference ends with the statement, so without this the returned pointer would
        // dangle.
        objects.push_back(SmartPtr<pindra::core::ModelObject>(object.get()));
        return object.get();
    }
    // A device inside a journaling root module ("outer"), the device's patch with a node.
    void inOuterRoot(mvr::core::Component* device) {
        auto outer = keep(makeJournaling<componenttest::JournalingRoot>(&outerJournal));
        outer->doAddChildComponent(device, 0);
    }
    mvr::core::NativeDevice* nativeDevice() {
        auto* device = keep(make<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance()));
        auto* contents = keep(makeJournaling<JournalingContents>("contents", &journal));
        mvr::core::AbstractDeviceClass::getInstance()->getDeviceContentsRelationshipDefinition()->initValue(device,
                                                                                                            contents);
        // Only the contents get a node, and the fixture takes ownership of it; the device is
        // placed in its outer root afterwards.
        nodes.emplace_back(contents->createEngineObjectNodeHierarchy());
        inOuterRoot(device);
        return device;
    }
    mvr::core::PluginDevice* pluginDevice(bool withRoot) {
        auto* device = keep(make<mvr::core::Vst2PluginDeviceBase>(mvr::core::Vst2PluginDeviceClass::getInstance()));
        auto* contents =
            keep(make<mvr::core::Vst2PluginDeviceContents>(mvr::core::Vst2PluginDeviceContentsClass::getInstance()));
        mvr::core::AbstractDeviceClass::getInstance()->getDeviceContentsRelationshipDefinition()->initValue(device,
                                                                                                            contents);
        // Without a root module the plug-in device still has contents, but no patch that could be
        // rewired and no node at all.
        if (withRoot) {
            auto* root = keep(makeJournaling<JournalingPluginRoot>("root", &journal));
            mvr::core::PluginDeviceContentsClass::getInstance()
                ->getPluginRootGenericModuleRelationshipDefinition()
                ->initValue(contents, root);
            // The node belongs to the root module inside the contents, one level deeper than in a
            // native device, where the contents are the patch themselves.
            nodes.emplace_back(root->createEngineObjectNodeHierarchy());
        }
        inOuterRoot(device);
        return device;
    }
    // A component with settings: the device's enabled atom, outside the patch.
    ComponentSettings* enabledAtomOf(mvr::core::Component* device) {
        auto* atom =
            keep(make<mvr::core::DeviceEnabledValueAtom>(mvr::core::DeviceEnabledValueAtomClass::getInstance()));
        // The atom hangs on the device and not on its contents, so the search for a root from here
        // cannot simply go up through the patch.
        mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->initValue(device, atom);
        return settingsOf(atom);
    }
    // A component with settings inside a module.
    ComponentSettings* componentIn(mvr::core::GenericModule* module) {
        auto* component = keep(makeJournaling<JournalingGroup>("component", &journal));
        module->doAddChildComponent(component, 0);
        return settingsOf(component);
    }
    ComponentSettings* settingsOf(mvr::core::Component* component) {
        auto* settings = keep(make<ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance()));
        component->doSetSettings(settings);
        return settings;
    }
    // Adds one fresh connection without a source and returns what the patches were sent for it.
    // The result is a copy, so the next call, which clears the journal, does not touch it.
    Journal rewired(ComponentSettings* settings) {
        journal.clear();
        auto made = make<InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
        change([&] { settings->doAddInportConnection(made.get(), 0); });
        return journal;
    }

    // Members are destroyed in reverse order, so the journals outlast the objects and nodes that
    // point to them.
    Journal journal, outerJournal;
    std::vector<SmartPtr<pindra::core::ModelObject>> objects;
    std::vector<std::unique_ptr<mvr::core::EngineObjectNode>> nodes;
};

TEST_F(ComponentSettingsInDevicesTest, AConnectionInsideADeviceRewiresTheNearestRoot) {
    // Both devices write to the same journal, but under different names, "contents" and "root", so
    // a message to the wrong device's patch would fail the comparison.
    mvr::core::NativeDevice* native = nativeDevice();
    mvr::core::PluginDevice* plugin = pluginDevice(true);
    mvr::core::GenericModule* pluginRoot =
        static_cast<mvr::core::PluginDeviceContents*>(plugin->getDeviceContents())->getPluginRootGenericModule();
    // Two cases start outside the patch and two inside it. For the enabled atoms the answer is the
    // patch of their own device, though the outer root is the module that encloses them.
    struct Case {
        char const* name;
        ComponentSettings* settings;
        Journal expected;
    } const cases[] = {
        {"native device, outside its patch", enabledAtomOf(native), {"contents message 0"}},
        {"plug-in device, outside its patch", enabledAtomOf(plugin), {"root message 0"}},
        {"inside the native device's patch",
         componentIn(static_cast<mvr::core::GenericModule*>(native->getDeviceContents())),
         {"contents message 0"}},
        {"inside the plug-in root module", componentIn(pluginRoot), {"root message 0"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected, rewired(c.settings)) << c.name;
    EXPECT_TRUE(outerJournal.empty()) << "no root above a device is told";
}

TEST_F(ComponentSettingsInDevicesTest, APlugInDeviceWithoutARootModuleRewiresNothing) {
    mvr::core::PluginDevice* plugin = pluginDevice(false);
    // Nobody is there to tell, and the add must still go through: neither the missing patch nor
    // the outer root stands in.
    EXPECT_TRUE(rewired(enabledAtomOf(plugin)).empty());
    EXPECT_TRUE(outerJournal.empty());
}

// ---- engine-side changes of a connection ----

// The engine's own changes of a connection go to the reduction buffer: "high_quality" reduces to the last
// value (and to nothing when that is the value the peer holds), "unconnected_value" does not reduce, and a
// new source is a pointer request that leaves the stored source to the peer's answer.
TEST(InportConnectionReductionTest, EngineChangesReachTheReductionBufferReducedOrNot) {
    using Lines = std::vector<std::string>;
    modeltest::registeredModel();
    // The ids matter: 8 appears as the target in the expected pointer request, while the
    // connection under test has id 1.
    SmartPtr<mvr::core::Component> source =
        modeltest::withDefaults<mvr::core::Component>(mvr::core::GroupModuleClass::getInstance(), 7);
    SmartPtr<mvr::core::Component> other =
        modeltest::withDefaults<mvr::core::Component>(mvr::core::GroupModuleClass::getInstance(), 8);
    ASSERT_TRUE(source && other);
    std::string const highQuality = "bool_value_change_request object_id=1 property_id=1943 value=";
    std::string const unconnected = "double_value_change_request object_id=1 property_id=6443 value=";
    struct Case {
        char const* name;
        // A std::function and not a plain function pointer, because the case with a new source
        // captures other. It does so by reference, and other outlives the table.
        std::function<void(InportConnectionBase*)> act;
        Lines sent;
        // What the connection holds afterwards.
        bool highQuality;
        double unconnected;
    };
    Case const cases[] = {
        {"high quality set to the stored value with nothing pending sends nothing",
         [](InportConnectionBase* c) { c->setHighQuality(true); },
         {},
         true,
         0.0},
        {"three changes ending at the start value send one, with that value",
         [](InportConnectionBase* c) {
             // The stored value is true at the start. The first false leaves a request pending, so
             // going back to true does not cancel it: the three calls end as one request with
             // true, unlike the case above.
             c->setHighQuality(false);
             c->setHighQuality(false);
             c->setHighQuality(true);
         },
         {highQuality + "true"},
         true,
         0.0},
        {"three alternating changes send the last",
         [](InportConnectionBase* c) {
             // The pending request takes the latest value each time, false, true, false, and only
             // the last is sent.
             c->setHighQuality(false);
             c->setHighQuality(true);
             c->setHighQuality(false);
         },
         {highQuality + "false"},
         false,
         0.0},
        {"the unconnected value set twice to one value sends two requests",
         [](InportConnectionBase* c) {
             // The second call brings no new value, but this property is not reduced, so both
             // requests go out in order.
             c->setUnconnectedValue(0.5);
             c->setUnconnectedValue(0.5);
         },
         {unconnected + "0.5", unconnected + "0.5"},
         true,
         0.5},
        {"the stored unconnected value still sends a request",
         [](InportConnectionBase* c) { c->setUnconnectedValue(0.0); },
         {unconnected + "0.0"},
         true,
         0.0},
        {"a new source sends one pointer request",
         [&](InportConnectionBase* c) { c->setProcessableSourceComponent(other.get()); },
         {"set_pointer_value_to_object_change_request object_id=1 property_id=6204 to_object_id=8"},
         true,
         0.0},
        {"no source sends one pointer-to-null request",
         [](InportConnectionBase* c) { c->setProcessableSourceComponent(nullptr); },
         {"set_pointer_value_to_null_change_request object_id=1 property_id=6204"},
         true,
         0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new connection, so neither stored values nor pending requests carry
        // over. Its defaults are the start values the cases count on: high quality true and
        // unconnected value 0.0.
        SmartPtr<InportConnectionBase> connection =
            modeltest::withDefaults<InportConnectionBase>(mvr::core::InportConnectionClass::getInstance(), 1);
        // Set directly and before recording starts, so it is not among the lines compared below.
        connection->doSetProcessableSourceComponent(source.get());
        Lines sent = documenttest::sentBy(connection.get(), [&](pindra::client::Client*) { c.act(connection.get()); });
        EXPECT_EQ(c.sent, sent);
        // The flag and the unconnected value are stored as soon as they are set, without waiting
        // for the peer.
        EXPECT_EQ(c.highQuality, connection->getHighQuality());
        EXPECT_DOUBLE_EQ(c.unconnected, connection->getUnconnectedValue());
        // The source changes only when the peer's answer arrives.
        EXPECT_EQ(source.get(), connection->getProcessableSourceComponent());
    }
}

} // namespace
