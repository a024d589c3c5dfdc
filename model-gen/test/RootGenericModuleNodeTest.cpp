// The modular root module node: its messages, the auto-sleep state machine at 48 kHz with 128-frame
// blocks, the voice mask, the ports that stand in for unconnected inputs, the outport converters the model
// stocks for every rewire of a running module (64-bit transport outputs, a component joining the list,
// a connected pair joining it in the orders of a paste, an undo or a move, a recompiled DSP-language atom
// with other ports, lists past 512 functions; a connection made before its source had a node needs none)
// and the report of a miss, and the voice-parallel sections on a pool of its own (bit-identical to
// straight processing, at most eight sections a block, nothing on the pool for a single voice, and each
// voice exactly once per section under many threads).
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "model-gen/mavro_common_atoms/TransportComponentClass.h"
#include "model-gen/mavro_common_atoms/VortaAtomClass.h"
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/OutportConverter.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponent.h"
#include "src/main/model-cpp/atoms/frames-delays/TransportComponentNode.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtom.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/GroupModule.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/port/SignalPort.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::common_atoms::VortaAtom;
using mvr::core::AbstractAtomNode;
using mvr::core::ComponentNode;
using mvr::core::RootGenericModule;
using mvr::core::RootGenericModuleNode;
using mvr::core::SleepState;

// A root node that sleeps on its output level (as the device contents' node does).
class SleepyRootNode final : public RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return true; }
};

class TestRoot final : public mvr::core::PluginRootGenericModule {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new SleepyRootNode(this); }
    int getEffectiveVoices() const override { return voices; }
    int voices = 1;
};

// A component with ports as given, a stereo output, a process function that counts its runs, and the
// outports its inputs were connected to.
class FakeComponent final : public ComponentNode {
public:
    explicit FakeComponent(std::vector<engine::PortType> inputs = {})
        : ComponentNode(nullptr), mInputs(std::move(inputs)) {
        connected.resize(mInputs.size(), nullptr);
        configureProcessFunc();
    }
    unsigned int getNumInPorts() const override { return unsigned(mInputs.size()); }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int index) const override { return mInputs[index]; }
    engine::PortType getOutPortType(unsigned int) const override { return 1; }
    engine::Outport* getOutport(unsigned int) override { return &output; }
    void connectInport(unsigned int port, engine::Outport const* outport) override { connected[port] = outport; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &FakeComponent::processf);
    }
    void processf(engine::Context const*) { ++runs; }
    void preventSleeping(bool prevents) { setPreventsSleeping(prevents); }
    void oversample(int level) { setOversampling(level); }
    void setLoud(bool loud) {
        if (loud)
            output.getBuffer()->setUncompressedValue(0.5f, 128);
        else
            output.getBuffer()->clear();
    }

    engine::AudioOutport output{128, 2};
    std::vector<engine::Outport const*> connected;
    int runs = 0;

private:
    std::vector<engine::PortType> mInputs;
};

struct RootNodeFixture : componenttest::NodeChangeFixture {
    void SetUp() override {
        NodeChangeFixture::SetUp();
        device = SmartPtr<rootnodetest::RecordingDevice>(new rootnodetest::RecordingDevice(2));
        engine = std::make_unique<rootnodetest::TestEngine>(device.get(), 128);
        model = componenttest::makeJournaling<TestRoot>();
        // The model's defaults, as reading a new device would apply them.
        model->setSleepLevelThreshold(-96.0);
        model->setSleepLevelTimeout(0.05);
    }
    void TearDown() override {
        node.reset();
        components.clear();
        model = nullptr;
        engine.reset();
        device = nullptr;
        NodeChangeFixture::TearDown();
    }
    // The node with a stereo output proxy (outputProxy) and `count` components to execute.
    RootGenericModuleNode* build(int count, bool withOutputProxy = true) {
        node.reset(static_cast<RootGenericModuleNode*>(model->doCreateNode()));
        if (withOutputProxy) {
            outputProxy = new FakeComponent({1}); // owned by the node (child type 2)
            node->doAddChildNode(mvr::core::GenericModule::PROXY_OUT_PORTS, outputProxy, 0);
        }
        node->init();
        for (int i = 0; i < count; ++i)
            add(std::make_unique<FakeComponent>());
        node->afterInit();
        return node.get();
    }
    void add(std::unique_ptr<ComponentNode> component) {
        node->doAddChildNode(RootGenericModule::COMPONENTS_TO_EXECUTE, component.get(), components.size());
        components.push_back(std::move(component));
    }
    void message(unsigned int number, engine::Arguments* arguments) {
        node->onMessage(number, arguments);
        delete arguments;
    }
    void block() { node->processf(engine->context()); }

    SmartPtr<rootnodetest::RecordingDevice> device;
    std::unique_ptr<rootnodetest::TestEngine> engine;
    SmartPtr<TestRoot> model;
    std::unique_ptr<RootGenericModuleNode> node;
    std::vector<std::unique_ptr<ComponentNode>> components;
    FakeComponent* outputProxy = nullptr;
};

using RootGenericModuleNodeTest = RootNodeFixture;

TEST_F(RootGenericModuleNodeTest, TheModelsDefaultsGiveATimeoutOf2400SamplesAndSleepAfterThe20thQuietBlock) {
    EXPECT_DOUBLE_EQ(-96.0, model->getSleepLevelThreshold());
    build(1);
    EXPECT_EQ(2400, node->getSleepTimeout());
    // The component's arrival queued a connection update, which wakes the module so the next block
    // applies it.
    EXPECT_EQ(SleepState::Awake, node->getSleepState());
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    for (int quiet = 1; quiet < 20; ++quiet) {
        block();
        ASSERT_EQ(SleepState::FallingAsleep, node->getSleepState()) << "quiet block " << quiet;
    }
    EXPECT_EQ(2400 - 18 * 128, node->getSleepCountDown());
    block();
    EXPECT_EQ(SleepState::Sleeping, node->getSleepState());
    EXPECT_FALSE(node->isProcessing());
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    EXPECT_EQ(20, static_cast<FakeComponent*>(components[0].get())->runs);
}

TEST_F(RootGenericModuleNodeTest, LoudWhileFallingAsleepWakesWithTheCountDownAtZero) {
    build(1);
    node->wakeUp();
    block();
    block();
    ASSERT_EQ(SleepState::FallingAsleep, node->getSleepState());
    outputProxy->setLoud(true);
    block();
    EXPECT_EQ(SleepState::Awake, node->getSleepState());
    EXPECT_EQ(0, node->getSleepCountDown());
}

TEST_F(RootGenericModuleNodeTest, WhatKeepsTheDeviceAwake) {
    struct Case {
        char const* name;
        int keep; // 0 component prevents sleeping, 1 audio input relevant, 2 note input relevant, 3 active voice,
                  // 4 threshold disabled
    };
    for (Case const& c : {Case{"prevents sleeping", 0}, Case{"audio input", 1}, Case{"note input", 2},
                          Case{"active voice", 3}, Case{"threshold at -160 dB", 4}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(1);
        node->wakeUp();
        auto* component = static_cast<FakeComponent*>(components[0].get());
        if (c.keep == 0) {
            component->preventSleeping(true);
        } else if (c.keep == 1 || c.keep == 2) {
            node->setInputHasRelevantData(c.keep - 1, true);
        } else if (c.keep == 3) {
            node->setNumVoices(4);
            node->getVoiceMask()->setSleepState(2, SleepState::Awake);
        } else {
            message(RootGenericModule::SET_SLEEP_THRESHOLD_MESSAGE, engine::Arguments::createWithDouble(-160.0));
        }
        for (int i = 0; i < 40; ++i)
            block();
        EXPECT_NE(SleepState::Sleeping, node->getSleepState());
        EXPECT_EQ(40, component->runs);
    }
}

TEST_F(RootGenericModuleNodeTest, ADisabledThresholdWakesASleepingDevice) {
    build(0);
    // A device that may sleep on its threshold starts asleep, without a process function.
    ASSERT_EQ(SleepState::Sleeping, node->getSleepState());
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    message(RootGenericModule::SET_SLEEP_THRESHOLD_MESSAGE, engine::Arguments::createWithDouble(-170.0));
    EXPECT_EQ(SleepState::Awake, node->getSleepState());
    EXPECT_TRUE(node->isProcessing());
}

TEST_F(RootGenericModuleNodeTest, MessagesAndTheirLimits) {
    build(0);
    message(RootGenericModule::SET_SLEEP_TIMEOUT_MESSAGE, engine::Arguments::createWithDouble(0.5));
    EXPECT_EQ(24000, node->getSleepTimeout());
    message(RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE, engine::Arguments::createWithInt(1));
    EXPECT_EQ(1, node->getProcessingStrategy());
    // The defaults in the node's units: 10^(0.05 x -96) and 0.05 s at 48 kHz; "parallel_components".
    message(RootGenericModule::SET_SLEEP_THRESHOLD_MESSAGE, engine::Arguments::createWithDouble(-96.0));
    EXPECT_NEAR(1.585e-5, node->getSleepThreshold(), 1e-8);
    message(RootGenericModule::SET_SLEEP_TIMEOUT_MESSAGE, engine::Arguments::createWithDouble(0.05));
    EXPECT_EQ(2400, node->getSleepTimeout());
    message(RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE, engine::Arguments::createWithInt(2));
    EXPECT_EQ(2, node->getProcessingStrategy());
    message(RootGenericModule::WAKE_UP_MESSAGE, nullptr);
    EXPECT_EQ(SleepState::Awake, node->getSleepState());
    // The framework's voice count reaches the component node's handling.
    message(ComponentNode::SET_VOICE_COUNT_MESSAGE, engine::Arguments::createWithInt(3));
    EXPECT_EQ(3, node->getNumVoices());
    EXPECT_EQ(3, node->getVoiceMask()->getNumVoices());
    EXPECT_DEATH(node->onMessage(4, nullptr), "Illegal state: bad message id");
    EXPECT_DEATH(node->onMessage(5, nullptr), "Illegal state: bad message id");
}

TEST_F(RootGenericModuleNodeTest, AnEmptyModuleHasNoProcessFunctionUnlessAConnectionUpdateIsPending) {
    build(0, false);
    node->wakeUp();
    node->prepareComponentFuncs();
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    node->queueUpdateConnections();
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    block();
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
}

TEST_F(RootGenericModuleNodeTest, TheVoiceMaskKeepsTheActiveVoicesInWakingOrder) {
    build(1);
    node->setNumVoices(4);
    mvr::core::GenericModuleNodeVoiceMask* mask = node->getVoiceMask();
    mask->setSleepState(3, SleepState::Awake);
    mask->setSleepState(1, SleepState::Awake);
    mask->setSleepState(2, SleepState::Awake);
    mask->setSleepState(1, SleepState::Releasing);
    EXPECT_TRUE(mask->isReleased(1));
    EXPECT_EQ((std::vector<int32_t>{3, 1, 2}), mask->getActiveVoices());
    mask->setSleepState(3, SleepState::Sleeping);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), mask->getActiveVoices());
    // Stopping the module stops every voice.
    node->wakeUp();
    node->stopProcessing();
    EXPECT_TRUE(mask->getActiveVoices().empty());
}

TEST_F(RootGenericModuleNodeTest, TheVoiceCountArrivesWithAMaskMadeByTheModelAndTheOldOneGoesBack) {
    node.reset(static_cast<RootGenericModuleNode*>(model->createEngineObjectNodeHierarchy()));
    mvr::core::GenericModuleNodeVoiceMask const* before = node->getVoiceMask();
    mvr::core::NodeManager::setCurrent(&manager);
    manager.beginChange();
    model->sendPolyphonySettingsToNode();
    manager.endChange();
    mvr::core::NodeManager::setCurrent(nullptr);
    enginetest::startCountingAllocations();
    manager.processQueue();
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    EXPECT_NE(before, node->getVoiceMask());
    EXPECT_EQ(1, node->getVoiceMask()->getNumVoices());
    idle(); // the old mask is destroyed here
}

TEST(RootGenericModuleDefaultPortTest, UnconnectedInputsReadTheirDefaultValue) {
    EXPECT_TRUE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(0));
    EXPECT_TRUE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(3));
    EXPECT_TRUE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(24));
    EXPECT_TRUE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(25));
    EXPECT_TRUE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(98305));
    EXPECT_FALSE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(12));
    EXPECT_FALSE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(4));
    EXPECT_FALSE(RootGenericModuleNode::canPortTypeUseUnconnectedDefaultValue(0x8000));

    std::unique_ptr<engine::Outport> quad(RootGenericModuleNode::getUnconnectedDefaultValuePort(2, 0.5));
    engine::AudioBuffer const* buffer = static_cast<engine::AudioOutport*>(quad.get())->getBuffer();
    EXPECT_EQ(4u, buffer->getChannels());
    EXPECT_TRUE(buffer->isCompressed());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0.5f, buffer->data()[i]);

    std::unique_ptr<engine::Outport> integer(RootGenericModuleNode::getUnconnectedDefaultValuePort(24, 2.7));
    auto const* intPort = static_cast<engine::EventOutport*>(integer.get());
    EXPECT_EQ(INT32_MIN, intPort->getEventAt<engine::IntEvent>(0)->time);
    EXPECT_EQ(2, intPort->getEventAt<engine::IntEvent>(0)->value);

    for (engine::PortType type : {engine::PortType(25), engine::PortType(98305)}) {
        std::unique_ptr<engine::Outport> off(RootGenericModuleNode::getUnconnectedDefaultValuePort(type, 0.0));
        std::unique_ptr<engine::Outport> on(RootGenericModuleNode::getUnconnectedDefaultValuePort(type, 0.25));
        EXPECT_FALSE(static_cast<engine::EventOutport*>(off.get())->getEventAt<engine::BoolEvent>(0)->value);
        EXPECT_TRUE(static_cast<engine::EventOutport*>(on.get())->getEventAt<engine::BoolEvent>(0)->value);
    }
    EXPECT_EQ(nullptr, RootGenericModuleNode::getUnconnectedDefaultValuePort(12, 1.0));
}

TEST_F(RootGenericModuleNodeTest, AConnectionUpdateGivesUnconnectedInputsTheirPortsAndLeavesTheNoPortTypeAlone) {
    build(0);
    auto owned = std::make_unique<FakeComponent>(std::vector<engine::PortType>{2, 30, 12});
    FakeComponent* target = owned.get();
    add(std::move(owned));
    target->connected[1] = &target->output; // type 30 is never connected
    node->connect(nullptr, 0, target, 0, true, 0.5);
    node->connect(nullptr, 0, target, 1, true, 0.5);
    node->connect(nullptr, 0, target, 2, true, 0.5);
    ASSERT_NE(nullptr, target->connected[0]);
    EXPECT_TRUE(
        static_cast<engine::AudioOutport const*>(target->connected[0])->getBuffer()->compressedValueEquals(0.5f));
    EXPECT_EQ(&target->output, target->connected[1]);
    EXPECT_EQ(nullptr, target->connected[2]);
    // Later updates reuse the ports made at init: connecting unconnected inputs allocates nothing.
    node->updateConnections();
    enginetest::startCountingAllocations();
    for (int i = 0; i < 3; ++i) {
        node->connect(nullptr, 0, target, 0, true, 0.25 * i);
        node->connect(nullptr, 0, target, 2, true, 0.5);
        node->updateConnections();
    }
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    auto const* audio = static_cast<engine::AudioOutport const*>(target->connected[0]);
    ASSERT_NE(nullptr, audio);
    EXPECT_TRUE(audio->getBuffer()->compressedValueEquals(0.5f)); // 0.25 * 2, set on a reused port
}

TEST_F(RootGenericModuleNodeTest, StockedDefaultValuePortsTakeTheirNewValues) {
    build(0);
    for (double value : {2.7, -3.2, 0.0}) {
        auto const* integer = static_cast<engine::EventOutport const*>(node->takeDefaultValuePort(24, value));
        EXPECT_EQ(int32_t(value), integer->getEventAt<engine::IntEvent>(0)->value);
        auto const* flag = static_cast<engine::EventOutport const*>(node->takeDefaultValuePort(98305, value));
        EXPECT_EQ(value != 0.0, flag->getEventAt<engine::BoolEvent>(0)->value);
        auto const* audio = static_cast<engine::AudioOutport const*>(node->takeDefaultValuePort(3, value));
        EXPECT_EQ(8u, audio->getBuffer()->getChannels());
        EXPECT_TRUE(audio->getBuffer()->compressedValueEquals(float(value)));
    }
    EXPECT_EQ(nullptr, node->takeDefaultValuePort(12, 1.0));
}

// --- Outport converters ---

// Connection changes inside a running module, each as updateConnections makes it (marks cleared,
// inputs connected, the unused freed): the converters come from the stock the model made with message 0
// and go back to spares, so the audio thread makes and frees none; a shape nobody stocked is made there
// and counted.
TEST_F(RootGenericModuleNodeTest, ConnectionChangesTakeConvertersFromTheStockAndFreeNoneOnTheAudioThread) {
    build(0);
    auto made = std::make_unique<FakeComponent>();
    FakeComponent* source = made.get();
    add(std::move(made));
    made = std::make_unique<FakeComponent>(std::vector<engine::PortType>{1});
    FakeComponent* upsampled = made.get();
    upsampled->oversample(1);
    add(std::move(made));
    made = std::make_unique<FakeComponent>(std::vector<engine::PortType>{0});
    FakeComponent* mono = made.get();
    add(std::move(made));
    using Shape = RootGenericModuleNode::ConverterShape;
    std::vector<Shape> const shapes{{0, 1, 1, 1, true}, {0, 0, 1, 0, false}};
    engine::Arguments* stock = (new engine::Arguments())->addOwnedPointer(node->makeConverterStock(shapes, 1));
    stock->handOverOwnedPointers(); // as the node manager does when it applies the message
    auto rewire = [&](bool withMono) {
        node->clearWasOutportConverterUsedState();
        node->connect(source, 0, upsampled, 0, true, 0.0);
        if (withMono)
            node->connect(source, 0, mono, 0, false, 0.0);
        node->freeUnusedOutportConverters();
        node->prepareComponentFuncs();
    };
    mvr::core::NodeManager::setCurrent(&manager); // the leftovers go back through its ring
    enginetest::startCountingAllocations();
    node->onMessage(RootGenericModule::UPDATE_CONNECTIONS_MESSAGE, stock);
    rewire(true);
    size_t const sparesWithBoth = node->getNumSpareConverters();
    size_t const functionsWithBoth = node->getComponentFuncs().size();
    rewire(false);
    size_t const sparesWithoutMono = node->getNumSpareConverters();
    rewire(true);
    long const counted = enginetest::stopCountingAllocations();
    mvr::core::NodeManager::setCurrent(nullptr);
    EXPECT_EQ(0, counted);
    EXPECT_EQ(0u, node->getConverterStockMisses());
    EXPECT_EQ(0u, sparesWithBoth);
    EXPECT_EQ(5u, functionsWithBoth); // three components and the two converters of the source
    EXPECT_EQ(1u, sparesWithoutMono);
    EXPECT_EQ(0u, node->getNumSpareConverters());
    for (FakeComponent* target : {upsampled, mono}) {
        ASSERT_NE(nullptr, target->connected[0]);
        EXPECT_NE(&source->output, target->connected[0]);
    }
    auto const* entry = node->getComponentConnections(source);
    ASSERT_NE(nullptr, entry);
    entry->getConverters().forEach([&](RootGenericModuleNode::OutportConverterUser const& user) {
        EXPECT_EQ(&source->output, user.getConverter()->getSource());
    });
    delete stock;

    // Without a stock the update still works: the converter is made here and the miss counted.
    made = std::make_unique<FakeComponent>(std::vector<engine::PortType>{1});
    FakeComponent* fourTimes = made.get();
    fourTimes->oversample(2);
    add(std::move(made));
    node->connect(source, 0, fourTimes, 0, true, 0.0);
    EXPECT_EQ(1u, node->getConverterStockMisses());
    EXPECT_NE(&source->output, fourTimes->connected[0]);
    idle();
}

// A group whose node fixes its ports when it is built: an output of outType (stereo unless said), inputs of
// the types given (any number of one type), its oversampling, and optionally polyphonic inputs and
// outputs; it keeps the outports its inputs were connected to (voice 0's for polyphonic inputs).
class PortedNode final : public mvr::core::GenericModuleNode {
public:
    struct Ports {
        std::vector<engine::PortType> inputs;
        engine::PortType outType = 1;
        int oversampling = 0;
        bool polyphonic = false;
    };
    PortedNode(mvr::core::GenericModule const* module, Ports ports)
        : GenericModuleNode(module), mPorts(std::move(ports)), mOutput(128, engine::numChannels(mPorts.outType)) {
        setOversampling(mPorts.oversampling);
        connected.resize(std::max<size_t>(mPorts.inputs.size(), 1), nullptr);
    }
    unsigned int getNumInPorts() const override { return unsigned(mPorts.inputs.size()); }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int index) const override {
        return mPorts.inputs.empty() ? 30 : mPorts.inputs[std::min<size_t>(index, mPorts.inputs.size() - 1)];
    }
    engine::PortType getOutPortType(unsigned int) const override { return mPorts.outType; }
    engine::Outport* getOutport(unsigned int) override { return &mOutput; }
    bool areInputsPolyphonic() const override { return mPorts.polyphonic; }
    bool areOutputsPolyphonic() const override { return mPorts.polyphonic; }
    void connectInport(unsigned int index, engine::Outport const* outport) override {
        if (index < connected.size())
            connected[index] = outport;
    }
    void connectVoiceInport(unsigned int index, unsigned int voice, engine::Outport const* outport) override {
        if (voice == 0)
            connectInport(index, outport);
    }

    std::vector<engine::Outport const*> connected;

private:
    Ports const mPorts;
    engine::AudioOutport mOutput;
};

class PortedGroup final : public mvr::core::GroupModule {
public:
    explicit PortedGroup(engine::PortType input) : mPorts{{input}} {}
    explicit PortedGroup(PortedNode::Ports ports) : mPorts(std::move(ports)) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new PortedNode(this, mPorts); }
    PortedNode* node() const { return static_cast<PortedNode*>(getNode()); }

private:
    PortedNode::Ports const mPorts;
};

// The model plans the stock from its connections: one spare for the stereo output feeding a mono input,
// none where the types are compatible or the input has no source.
TEST_F(RootGenericModuleNodeTest, TheModelStocksOneConverterForEachConnectionThatNeedsOne) {
    auto source = componenttest::makeJournaling<PortedGroup>(engine::PortType(1));
    std::vector<SmartPtr<PortedGroup>> targets{componenttest::makeJournaling<PortedGroup>(engine::PortType(0)),
                                               componenttest::makeJournaling<PortedGroup>(engine::PortType(1))};
    model->doAddChildComponent(source.get(), 0);
    model->doAddComponentToExecute(source.get(), 0);
    std::vector<SmartPtr<mvr::core::ComponentSettings>> settings;
    std::vector<SmartPtr<mvr::core::InportConnectionBase>> connections;
    for (size_t i = 0; i < targets.size(); ++i) {
        settings.push_back(
            componenttest::make<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance()));
        targets[i]->doSetSettings(settings.back().get());
        for (bool connected : {true, false}) {
            connections.push_back(
                componenttest::make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance()));
            connections.back()->doSetProcessableSourceComponent(connected ? source.get() : nullptr);
            connections.back()->doSetHighQuality(false);
            settings.back()->doAddInportConnection(connections.back().get(), connected ? 0 : 1);
        }
        model->doAddChildComponent(targets[i].get(), i + 1);
        model->doAddComponentToExecute(targets[i].get(), i + 1);
    }
    EXPECT_EQ(nullptr, model->makeConverterStockArguments()); // no node yet
    std::unique_ptr<mvr::core::EngineObjectNode> built(model->createEngineObjectNodeHierarchy());
    // The node, built but not yet attached, wired itself: the converter the first block needs is there.
    auto* root = static_cast<RootGenericModuleNode*>(built.get());
    auto const* entry = root->getComponentConnections(static_cast<ComponentNode const*>(source->getNode()));
    ASSERT_NE(nullptr, entry);
    size_t converters = 0;
    entry->getConverters().forEach([&converters](RootGenericModuleNode::OutportConverterUser const&) { ++converters; });
    EXPECT_EQ(1u, converters);
    EXPECT_EQ(0u, root->getConverterStockMisses());
    engine::Arguments* arguments = model->makeConverterStockArguments();
    ASSERT_NE(nullptr, arguments);
    ASSERT_EQ(1, arguments->getCount());
    auto const* stock = static_cast<RootGenericModuleNode::ConverterStock const*>(arguments->getPointer(0));
    std::vector<RootGenericModuleNode::ConverterShape> shapes;
    stock->converters.forEach(
        [&shapes](RootGenericModuleNode::OutportConverterUser const& user) { shapes.push_back(user.getShape()); });
    EXPECT_EQ((std::vector<RootGenericModuleNode::ConverterShape>{{0, 0, 1, 0, false}}), shapes);
    delete arguments; // never applied: the stock goes with it
    built.reset();
    idle();
}

// A running module built from its model: components added to it, their inputs fed, the node hierarchy
// built in one change and a first block run; later changes are applied with one block each, the
// allocations and frees of both counted (the audio thread's share of a change).
class ConverterPlanTest : public RootNodeFixture {
protected:
    void TearDown() override {
        if (model->hasNode())
            change([&] { model->deleteEngineObjectNode(); });
        idle();
        kept.clear();
        connections.clear();
        settings.clear();
        RootNodeFixture::TearDown();
    }
    template <typename T>
    T* keep(SmartPtr<T> component) {
        kept.emplace_back(component.get());
        return component.get();
    }
    void addToModule(mvr::core::Component* component) {
        model->doAddChildComponent(component, model->getChildComponentCount());
        model->doAddComponentToExecute(component, model->getComponentToExecuteCount());
    }
    mvr::core::ComponentSettings* settingsOf(mvr::core::Component* target) {
        settings.push_back(
            componenttest::make<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance()));
        target->doSetSettings(settings.back().get());
        return settings.back().get();
    }
    // The next input of target, fed from outport `port` of source.
    void feed(mvr::core::ComponentSettings* of, mvr::core::Component* source, int port) {
        connections.push_back(
            componenttest::make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance()));
        connections.back()->doSetProcessableSourceComponent(source);
        connections.back()->doSetEngineOutportIndex(port);
        connections.back()->doSetHighQuality(false);
        of->doAddInportConnection(connections.back().get(), of->getInportConnectionCount());
    }
    void start() {
        // Oversampled converters run in the context of their rate.
        engine->context()->createOversampledCopy(&twice, 1);
        model->setSleepLevelThreshold(-200.0); // never asleep
        change([&] { model->createEngineObjectNodeHierarchy(); });
        root = static_cast<RootGenericModuleNode*>(model->getNode());
        ASSERT_NE(nullptr, root);
        root->processf(engine->context());
    }
    template <typename Edit>
    void countedChange(Edit const& edit) {
        commit(edit);
        enginetest::startCountingAllocations();
        manager.processQueue();
        root->processf(engine->context());
        allocations = enginetest::stopCountingAllocations();
        frees = enginetest::countedFrees();
    }
    void expectNothingMadeOrFreed() {
        EXPECT_EQ(0, allocations);
        EXPECT_EQ(0, frees);
        EXPECT_EQ(0u, root->getConverterStockMisses());
    }

    std::vector<SmartPtr<mvr::core::Component>> kept;
    std::vector<SmartPtr<mvr::core::ComponentSettings>> settings;
    std::vector<SmartPtr<mvr::core::InportConnectionBase>> connections;
    engine::Context twice;
    RootGenericModuleNode* root = nullptr;
    long allocations = -1;
    long frees = -1;
};

// The five position outputs of a transport component turn 64-bit with "use_double_precision_beattime":
// the module rewires each into its float input through a converter from the stock, and back without one.
TEST_F(ConverterPlanTest, DoublePrecisionTransportOutputsRewireFromTheStockAndReadAsTheDoublesRoundedToFloat) {
    using mvr::common_atoms::TransportComponent;
    using mvr::common_atoms::TransportComponentNode;
    for (unsigned int outport : {1u, 3u, 6u, 7u, 9u}) {
        SCOPED_TRACE(outport);
        TearDown();
        SetUp();
        auto* transport =
            keep(componenttest::make<TransportComponent>(mvr::common_atoms::TransportComponentClass::getInstance()));
        auto* target = keep(componenttest::makeJournaling<PortedGroup>(engine::PortType(0)));
        addToModule(transport);
        addToModule(target);
        feed(settingsOf(target), transport, int(outport));
        start();
        auto* transportNode = static_cast<TransportComponentNode*>(transport->getNode());
        EXPECT_EQ(transportNode->getOutport(outport), target->node()->connected[0]); // float into float
        // A position whose low bits a float cannot hold.
        engine->context()->setBeatTime(engine::BeatTime(1234.56789 * 4294967296.0),
                                       engine::BeatTime(2469.13578 * 4294967296.0));
        engine->context()->setTimeInSeconds(3.14159265358979);

        countedChange([&] { transport->doSetUseDoublePrecisionBeattime(true); });
        expectNothingMadeOrFreed();
        ASSERT_TRUE(transportNode->isDoublePrecision());
        auto const* converted = static_cast<engine::AudioOutport const*>(target->node()->connected[0]);
        ASSERT_NE(nullptr, converted);
        ASSERT_NE(transportNode->getOutport(outport), converted);
        auto const* doubles = reinterpret_cast<double const*>(
            static_cast<engine::AudioOutport*>(transportNode->getOutport(outport))->getBuffer()->data());
        engine::AudioBuffer const* floats = converted->getBuffer();
        ASSERT_FALSE(floats->isCompressed());
        for (unsigned i = 0; i < 128; ++i)
            ASSERT_EQ(float(doubles[i]), floats->data()[i]) << "frame " << i;

        countedChange([&] { transport->doSetUseDoublePrecisionBeattime(false); });
        expectNothingMadeOrFreed();
        EXPECT_EQ(transportNode->getOutport(outport), target->node()->connected[0]);
    }
}

// A component that already has its node and two inputs that need converters (mono into stereo, and
// from an oversampled source) joins the running module's list: the stock sent with the add wires it at
// the next block; leaving the list, its converters wait as spares.
TEST_F(ConverterPlanTest, AComponentAddedToTheListIsWiredFromTheStockSentWithTheAddAndLeavesWithoutFreeing) {
    auto* mono = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{}, 0, 0, false}));
    auto* oversampled = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{}, 1, 1, false}));
    addToModule(mono);
    addToModule(oversampled);
    start();
    auto* target = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{1, 1}, 1, 0, false}));
    mvr::core::ComponentSettings* inputs = settingsOf(target);
    feed(inputs, mono, 0);
    feed(inputs, oversampled, 0);
    change([&] { model->doAddChildComponent(target, 2); });
    ASSERT_TRUE(target->hasNode());
    EXPECT_EQ(0u, root->getNumSpareConverters()); // not in the list yet: nothing to plan

    countedChange([&] { model->doAddComponentToExecute(target, 2); });
    expectNothingMadeOrFreed();
    for (size_t input = 0; input < 2; ++input) {
        SCOPED_TRACE(input);
        ASSERT_NE(nullptr, target->node()->connected[input]);
        EXPECT_NE(mono->node()->getOutport(0), target->node()->connected[input]);
        EXPECT_NE(oversampled->node()->getOutport(0), target->node()->connected[input]);
    }
    EXPECT_EQ(5u, root->getComponentFuncs().size()); // three components and two converters

    countedChange([&] { model->doRemoveComponentToExecute(target, 2, false); });
    expectNothingMadeOrFreed();
    EXPECT_EQ(2u, root->getComponentFuncs().size());
    EXPECT_EQ(2u, root->getNumSpareConverters());
}

// Sixteen voices, each with a converter of its own on every source's output: two more connections take
// the module past the 512 functions its lists hold; the longer lists come with the stock.
TEST_F(ConverterPlanTest, APolyphonicModuleOutgrowingItsListsRewiresWithoutAllocatingOnTheAudioThread) {
    model->voices = 16;
    std::vector<std::pair<mvr::core::ComponentSettings*, PortedGroup*>> later;
    for (int i = 0; i < 29; ++i) {
        auto* source = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{}, 0, 0, true}));
        auto* target = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{1}, 1, 0, true}));
        addToModule(source);
        addToModule(target);
        mvr::core::ComponentSettings* inputs = settingsOf(target);
        if (i < 27)
            feed(inputs, source, 0);
        else
            later.emplace_back(inputs, source);
    }
    start();
    ASSERT_EQ(16, root->getNumVoices());
    EXPECT_EQ(58u + 27u * 16u, root->getComponentFuncs().size());
    ASSERT_LE(root->getFunctionCapacity(), RootGenericModuleNode::RESERVED_FUNCTIONS);

    countedChange([&] {
        for (auto const& [inputs, source] : later)
            feed(inputs, source, 0);
    });
    expectNothingMadeOrFreed();
    EXPECT_EQ(58u + 29u * 16u, root->getComponentFuncs().size());
    EXPECT_EQ(root->getComponentFuncs().size(), root->getVoiceParallelFlags().size());
}

// A connection made while its source had no node holds no source in the target's settings node (the
// settings send the source's node, or none): once the source has its node and joins the list, the input
// still reads its unconnected value, so the rewire needs no converter and makes none. The spare that the
// stock sent with the source's node brought (planned from the model's connections) goes back unused.
TEST_F(ConverterPlanTest, AConnectionMadeBeforeItsSourceHadANodeStaysUnconnectedAndNeedsNoConverter) {
    auto* target = keep(componenttest::makeJournaling<PortedGroup>(engine::PortType(0)));
    addToModule(target);
    mvr::core::ComponentSettings* inputs = settingsOf(target);
    start();
    auto* source = keep(componenttest::makeJournaling<PortedGroup>(engine::PortType(1))); // stereo out
    commit([&] {
        feed(inputs, source, 0); // no node for the source yet
        model->doAddChildComponent(source, 1);
    });
    manager.processQueue();
    EXPECT_EQ(1u, root->getNumSpareConverters()); // from the node's stock

    countedChange([&] { model->doAddComponentToExecute(source, 1); });
    expectNothingMadeOrFreed();
    auto const* input = static_cast<engine::AudioOutport const*>(target->node()->connected[0]);
    ASSERT_NE(nullptr, input);
    EXPECT_NE(source->node()->getOutport(0), input);
    EXPECT_TRUE(input->getBuffer()->isCompressed());
    EXPECT_EQ(0.0f, input->getBuffer()->data()[0]);
    auto const* entry = root->getComponentConnections(source->node());
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(entry->getConverters().empty());
    EXPECT_EQ(0u, root->getNumSpareConverters());
}

// A converter made on the audio thread shows at the next idle tick as one line naming the count and the
// module; later ticks and later misses add none.
TEST_F(ConverterPlanTest, TheFirstStockMissIsReportedOnceAtTheIdleTick) {
    auto* source = keep(componenttest::makeJournaling<PortedGroup>(engine::PortType(1)));
    auto* target = keep(componenttest::makeJournaling<PortedGroup>(engine::PortType(0)));
    addToModule(source);
    addToModule(target);
    feed(settingsOf(target), source, 0);
    start();
    auto countLines = [](std::string const& text) {
        size_t lines = 0;
        for (size_t at = text.find("converter stock misses"); at != std::string::npos;
             at = text.find("converter stock misses", at + 1))
            ++lines;
        return lines;
    };
    std::ostringstream quiet;
    RootGenericModule::reportRealtimeMisses(quiet);
    EXPECT_EQ(0u, countLines(quiet.str()));
    // An input the model never planned, wired on the audio thread: its converter is made there.
    FakeComponent unplanned({0});
    unplanned.oversample(1);
    root->connect(static_cast<ComponentNode*>(source->getNode()), 0, &unplanned, 0, false, 0.0);
    ASSERT_NE(nullptr, unplanned.connected[0]);
    ASSERT_EQ(1u, root->getConverterStockMisses());
    ::testing::internal::CaptureStderr();
    RootGenericModule::reportRealtimeMisses();
    root->connect(static_cast<ComponentNode*>(source->getNode()), 0, &unplanned, 0, false, 0.0); // reused
    FakeComponent another({1});
    another.oversample(1);
    root->connect(static_cast<ComponentNode*>(source->getNode()), 0, &another, 0, false, 0.0);
    ASSERT_EQ(2u, root->getConverterStockMisses());
    RootGenericModule::reportRealtimeMisses();
    std::string const written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, countLines(written)) << written;
    EXPECT_NE(std::string::npos, written.find("plugin_root_generic_module")) << written;
    idle();
}

// A stereo source and the mono input it feeds join a running module in the orders that a paste, an undo
// or a move brings: each wiring takes its converter from the stock sent with the list's adds or the
// connection's change, so the audio thread makes and frees none. A target whose node is made before its
// source's keeps no source and reads its unconnected value.
TEST_F(ConverterPlanTest, APairJoiningARunningModuleInAnyOrderIsWiredFromTheStocksOfItsChanges) {
    struct Pair {
        PortedGroup* source = nullptr;
        PortedGroup* target = nullptr;
        mvr::core::ComponentSettings* inputs = nullptr;
    };
    using Step = std::function<void(Pair&)>;
    struct Order {
        char const* name;
        Step before;  // in the module as it is built
        Step earlier; // a change applied before the one counted
        Step counted;
        size_t converters; // on the source's output once the counted change is applied
    };
    auto& fixture = *this;
    auto make = [&fixture](Pair& pair) {
        pair.source = fixture.keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{}, 1, 0, false}));
        pair.target = fixture.keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{0}, 1, 0, false}));
        pair.inputs = fixture.settingsOf(pair.target);
    };
    auto connected = [&fixture, make](Pair& pair) {
        make(pair);
        fixture.feed(pair.inputs, pair.source, 0);
    };
    auto child = [&fixture](mvr::core::Component* component) {
        fixture.model->doAddChildComponent(component, fixture.model->getChildComponentCount());
    };
    auto listed = [&fixture](mvr::core::Component* component) {
        fixture.model->doAddComponentToExecute(component, fixture.model->getComponentToExecuteCount());
    };
    Step const nothing = [](Pair&) {};
    std::vector<Order> const orders{
        {"pasted: the source's node first, then the list", nothing, nothing,
         [&](Pair& pair) {
             connected(pair);
             child(pair.source);
             child(pair.target);
             listed(pair.source);
             listed(pair.target);
         },
         1},
        {"pasted: the target listed first", nothing, nothing,
         [&](Pair& pair) {
             connected(pair);
             child(pair.source);
             child(pair.target);
             listed(pair.target);
             listed(pair.source);
         },
         1},
        {"pasted inside a group", nothing, nothing,
         [&](Pair& pair) {
             connected(pair);
             auto* group = fixture.keep(componenttest::makeJournaling<mvr::core::GroupModule>());
             group->doAddChildComponent(pair.source, 0);
             group->doAddChildComponent(pair.target, 1);
             child(group);
             listed(pair.source);
             listed(pair.target);
         },
         1},
        {"connected between the nodes and the list", nothing, nothing,
         [&](Pair& pair) {
             make(pair);
             child(pair.source);
             child(pair.target);
             fixture.feed(pair.inputs, pair.source, 0);
             listed(pair.source);
             listed(pair.target);
         },
         1},
        {"listed, then connected", nothing,
         [&](Pair& pair) {
             make(pair);
             fixture.addToModule(pair.source);
             fixture.addToModule(pair.target);
         },
         [&](Pair& pair) { fixture.feed(pair.inputs, pair.source, 0); }, 1},
        {"a deleted target brought back by an undo",
         [&](Pair& pair) {
             connected(pair);
             fixture.addToModule(pair.source);
             fixture.addToModule(pair.target);
         },
         [&](Pair& pair) {
             fixture.model->doRemoveComponentToExecute(pair.target, 1, true);
             fixture.model->doRemoveChildComponent(pair.target, 1, true);
             fixture.kept.pop_back(); // destroyed: its node goes back
         },
         [&](Pair& pair) {
             pair.target =
                 fixture.keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{0}, 1, 0, false}));
             fixture.feed(fixture.settingsOf(pair.target), pair.source, 0);
             child(pair.target);
             listed(pair.target);
         },
         1},
        {"a target moved out and back",
         [&](Pair& pair) {
             connected(pair);
             fixture.addToModule(pair.source);
             fixture.addToModule(pair.target);
         },
         [&](Pair& pair) {
             fixture.model->doRemoveComponentToExecute(pair.target, 1, false);
             fixture.model->doRemoveChildComponent(pair.target, 1, false);
         },
         [&](Pair& pair) {
             child(pair.target);
             listed(pair.target);
         },
         1},
        {"pasted: the target's node first", nothing, nothing,
         [&](Pair& pair) {
             connected(pair);
             child(pair.target);
             child(pair.source);
             listed(pair.target);
             listed(pair.source);
         },
         0},
    };
    for (Order const& order : orders) {
        SCOPED_TRACE(order.name);
        TearDown();
        SetUp();
        Pair pair;
        order.before(pair);
        start();
        change([&] { order.earlier(pair); });
        root->processf(engine->context());
        idle();
        countedChange([&] { order.counted(pair); });
        expectNothingMadeOrFreed();
        ASSERT_TRUE(pair.source->hasNode() && pair.target->hasNode());
        auto const* entry = root->getComponentConnections(pair.source->node());
        ASSERT_NE(nullptr, entry);
        size_t converters = 0;
        entry->getConverters().forEach(
            [&converters](RootGenericModuleNode::OutportConverterUser const&) { ++converters; });
        EXPECT_EQ(order.converters, converters);
        engine::Outport const* input = pair.target->node()->connected[0];
        ASSERT_NE(nullptr, input);
        if (order.converters > 0)
            EXPECT_EQ(entry->getConverters().first()->getConverter()->getOutport(0), input);
        else
            EXPECT_TRUE(static_cast<engine::AudioOutport const*>(input)->getBuffer()->isCompressed());
        EXPECT_EQ(2u + converters, root->getComponentFuncs().size());
    }
}

// A DSP-language atom recompiled after the application changed its ports: the compile sends processors
// for the new ports, whose stereo input now reads a mono one; the module rewires it through a converter
// from a stock sent with the compile, and back without one.
TEST_F(ConverterPlanTest, ARecompiledDspLanguageAtomWithOtherPortsIsRewiredFromAStockSentWithTheCompile) {
    auto* source = keep(componenttest::makeJournaling<PortedGroup>(PortedNode::Ports{{}, 1, 0, false}));
    auto* atom = keep(modeltest::withDefaults<VortaAtom>(mvr::common_atoms::VortaAtomClass::getInstance()));
    auto port = componenttest::make<mvr::core::SignalPort>(mvr::core::AudioPortClass::getInstance());
    port->mvr::core::SignalPortBase::doSetChannelCount(mvr::core::ChannelCount::STEREO);
    atom->doAddInPort(port.get(), 0);
    addToModule(source);
    addToModule(atom);
    feed(settingsOf(atom), source, 0);
    start();
    auto const* entry = root->getComponentConnections(source->node());
    ASSERT_NE(nullptr, entry);
    auto converters = [entry] {
        size_t count = 0;
        entry->getConverters().forEach([&count](RootGenericModuleNode::OutportConverterUser const&) { ++count; });
        return count;
    };
    EXPECT_EQ(0u, converters()); // stereo into stereo

    for (mvr::core::ChannelCount* channels : {mvr::core::ChannelCount::MONO, mvr::core::ChannelCount::STEREO}) {
        SCOPED_TRACE(channels->get());
        countedChange([&] {
            port->mvr::core::SignalPortBase::doSetChannelCount(channels);
            atom->doSetReadyForEngine(true); // no cache entry named: the processors are replaced all the same
        });
        expectNothingMadeOrFreed();
        auto const* atomNode = static_cast<AbstractAtomNode const*>(atom->getNode());
        ASSERT_EQ(channels == mvr::core::ChannelCount::MONO ? 0 : 1, atomNode->getInPortType(0));
        EXPECT_EQ(channels == mvr::core::ChannelCount::MONO ? 1u : 0u, converters());
        EXPECT_EQ(1u + converters(), root->getComponentFuncs().size()); // no code compiled: the atom has none
    }
}

// --- Voice-parallel sections ---

// One voice of a chain of atoms: each block it folds the value of the same voice one atom up the chain
// into its own, so a wrong order inside a voice, a voice run twice or skipped changes the result.
class ChainProcessor final : public mvr::core::AtomProcessor {
public:
    ChainProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment)
        : AtomProcessor(specification, environment), voice(environment.getSecond()) {}
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ChainProcessor::processf);
    }
    void processf(engine::Context const*) {
        double const before = upstream != nullptr ? upstream->value : 1.0;
        value = value * 0.75 + before + double(voice);
        runs.fetch_add(1, std::memory_order_relaxed);
    }

    unsigned int const voice;
    ChainProcessor* upstream = nullptr;
    double value = 0;
    std::atomic<int> runs{0};
};

class ChainAtom final : public mvr::core::Atom {
public:
    engine::ProcessorCreator getProcessorCreator() const override { return engine::processorCreator<ChainProcessor>(); }
};

class RootGenericModuleVoiceTest : public RootNodeFixture {
protected:
    void TearDown() override {
        node.reset();
        components.clear();
        chain.clear();
        atoms.clear();
        idle();
        RootNodeFixture::TearDown();
    }
    // A chain of `runs` voice-parallel runs of `perRun` atoms each, runs separated by a plain component.
    void buildChain(int voices, int runs, int perRun, int strategy) {
        build(0);
        node->setNumVoices(voices);
        message(RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE, engine::Arguments::createWithInt(strategy));
        std::vector<ChainProcessor*> previous;
        for (int r = 0; r < runs; ++r) {
            if (r > 0)
                add(std::make_unique<FakeComponent>());
            for (int a = 0; a < perRun; ++a)
                previous = addAtom(voices, previous);
        }
        node->wakeUp();
    }
    std::vector<ChainProcessor*> addAtom(int voices, std::vector<ChainProcessor*> const& upstream) {
        SmartPtr<ChainAtom> atom = componenttest::makeJournaling<ChainAtom>();
        auto* atomNode = static_cast<AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy());
        atomNode->setNumVoices(voices);
        auto const made = rootnodetest::makeVoiceProcessors(*atom, voices, upstream);
        change([&] {
            manager.sendMessageToNode(atomNode, AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE, made.installMessage());
        });
        idle();
        atoms.push_back(atom);
        add(std::unique_ptr<ComponentNode>(atomNode));
        chain.push_back(made.processors);
        return made.processors;
    }
    void activate(int count) {
        for (int v = 0; v < count; ++v)
            node->getVoiceMask()->setSleepState(v, SleepState::Awake);
    }
    std::vector<double> values() const {
        std::vector<double> all;
        for (auto const& atom : chain)
            for (ChainProcessor const* processor : atom)
                all.push_back(processor->value);
        return all;
    }

    std::vector<SmartPtr<ChainAtom>> atoms;
    std::vector<std::vector<ChainProcessor*>> chain;
};

TEST_F(RootGenericModuleVoiceTest, SixteenVoicesInParallelGiveTheSameBitsAsStraight) {
    std::vector<double> results[2];
    for (int strategy : {0, 1}) {
        SCOPED_TRACE(strategy);
        TearDown();
        SetUp();
        base::core::ThreadPool pool(base::core::String("audio"), 4, 4);
        buildChain(16, 2, 3, strategy);
        node->setThreadPoolForTesting(&pool);
        activate(16);
        for (int i = 0; i < 10; ++i)
            block();
        ASSERT_EQ(strategy == 1 ? 20u : 0u, node->getSectionsOnPool());
        for (auto const& atom : chain)
            for (ChainProcessor const* processor : atom)
                ASSERT_EQ(10, processor->runs.load());
        results[strategy] = values();
        node.reset(); // before the pool: no section task may outlive the pool's queue
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(RootGenericModuleVoiceTest, NineRunsUseThePoolForTheFirstEightOnly) {
    base::core::ThreadPool pool(base::core::String("audio"), 4, 4);
    buildChain(4, 9, 1, 1);
    node->setThreadPoolForTesting(&pool);
    activate(4);
    block();
    ASSERT_EQ(17u, node->getComponentFuncs().size()); // nine atoms, eight plain components between them
    EXPECT_EQ(8u, node->getSectionsOnPool());
    block();
    EXPECT_EQ(16u, node->getSectionsOnPool());
    // The ninth run was processed by its atom node, voice by voice, once per block.
    for (ChainProcessor const* processor : chain.back())
        EXPECT_EQ(2, processor->runs.load());
    node.reset();
}

TEST_F(RootGenericModuleVoiceTest, OneActiveVoiceNeverUsesThePool) {
    base::core::ThreadPool pool(base::core::String("audio"), 4, 4);
    buildChain(8, 2, 2, 1);
    node->setThreadPoolForTesting(&pool);
    activate(1);
    block();
    EXPECT_EQ(0u, node->getSectionsOnPool());
    // Each atom node runs only the voices its voice mask holds awake.
    EXPECT_EQ(1, chain[0][0]->runs.load());
    EXPECT_EQ(0, chain[0][7]->runs.load());
    node.reset();
}

TEST_F(RootGenericModuleVoiceTest, ManySectionsOnManyThreadsProcessEachVoiceOncePerSectionStress) {
    constexpr int VOICES = 64;
    constexpr int BLOCKS = 200;
    base::core::ThreadPool pool(base::core::String("audio"), 8, 4);
    buildChain(VOICES, 8, 2, 1);
    node->setThreadPoolForTesting(&pool);
    activate(VOICES);
    block(); // the function list is built at the first block
    enginetest::startCountingAllocations();
    for (int i = 1; i < BLOCKS; ++i)
        block();
    EXPECT_EQ(0, enginetest::stopCountingAllocations());
    EXPECT_EQ(uint64_t(8 * BLOCKS), node->getSectionsOnPool());
    for (auto const& atom : chain)
        for (ChainProcessor const* processor : atom)
            ASSERT_EQ(BLOCKS, processor->runs.load());
    std::vector<double> const parallel = values();
    node.reset();
    // The same chain run straight.
    TearDown();
    SetUp();
    buildChain(VOICES, 8, 2, 0);
    activate(VOICES);
    for (int i = 0; i < BLOCKS; ++i)
        block();
    EXPECT_EQ(parallel, values());
}

} // namespace
