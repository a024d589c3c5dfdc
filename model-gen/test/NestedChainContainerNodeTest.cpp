// The parallel chain container's node: notes reach the chains whose channel filter takes them, on their
// override channel; every chain learns that the block had note input; fed chains are emptied next block.
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/DeviceChainMixerModuleClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/mavro_core/NoteEffectLayerClass.h"
#include "model-gen/mavro_core/ParallelNestedDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginOutputNestedDeviceChainClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/component/SleepState.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"
#include "src/main/model-cpp/device/NoteEffectLayerNode.h"
#include "src/main/model-cpp/device/ParallelNestedDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChain.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"
#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mvr::core::NestedDeviceChain;
using mvr::core::NestedDeviceChainNode;

// Takes ownership of the arguments and frees them once onMessage() has returned, so callers can
// create them inline and must not use them afterwards.
void message(NestedDeviceChainNode* node, unsigned int id, engine::Arguments* arguments) {
    std::unique_ptr<engine::Arguments> owned(arguments);
    node->onMessage(id, owned.get());
}

TEST(ParallelContainerNode, AChannelThreeNoteReachesTheChainsFilteringAnyOrThreeOnTheirOverride) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto container = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
        mvr::core::ParallelNestedDeviceChainContainerClass::getInstance());
    ASSERT_NE(container.get(), nullptr);
    std::vector<base::core::SmartPtr<NestedDeviceChain>> models;
    auto node = std::make_unique<mvr::core::ParallelNestedDeviceChainContainerNode>(container.get());
    node->init();
    EXPECT_FALSE(node->getProcessFunc().hasFunction()); // no chains: nothing to run

    // For a note on channel 3, {-1, -1} takes any channel and leaves the note on 3, {3, 9} takes
    // it and moves it to 9, and {2, -1} rejects it. So -1 means "any" as a filter and "unchanged"
    // as an override.
    struct {
        int32_t filter;
        int32_t override;
    } const chains[] = {{-1, -1}, {3, 9}, {2, -1}};
    std::vector<NestedDeviceChainNode*> nodes;
    for (auto const& c : chains) {
        // The vector holds a reference to each model, because the node is handed only a raw
        // pointer to it.
        models.push_back(modeltest::withDefaults<NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance()));
        auto* chain = new NestedDeviceChainNode(models.back().get());
        chain->init();
        // Without a dedicated note input, filteredNotes() of a new chain is null and the checks
        // below would have no buffer to read.
        message(chain, NestedDeviceChain::SET_HAS_DEDICATED_NOTE_INPUT, engine::Arguments::createWithBool(true));
        message(chain, NestedDeviceChain::SET_FILTER_NOTE_CHANNEL, engine::Arguments::createWithInt(c.filter));
        message(chain, NestedDeviceChain::SET_OVERRIDE_NOTE_CHANNEL, engine::Arguments::createWithInt(c.override));
        // The number of nodes collected so far serves as the child index. It is read before the
        // push_back, so the chains get 0, 1 and 2.
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, nodes.size());
        nodes.push_back(chain);
    }
    // Adding the chains is enough to give the container a process function; the test does not ask
    // for a new choice itself.
    ASSERT_TRUE(node->getProcessFunc().hasFunction());

    engine::EventOutport notes(12, 16);
    // Port 1 is the note input and port 0 the audio input, which stays unconnected here.
    node->connectInport(1, &notes);
    engine::NoteEvent on;
    on.channel = 3;
    on.key = 64;
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(on);
    node->process(engine.context());

    ASSERT_EQ(nodes[0]->filteredNotes()->getCount(), 1u);
    EXPECT_EQ(nodes[0]->filteredNotes()->getEvent(0)->channel, 3);
    ASSERT_EQ(nodes[1]->filteredNotes()->getCount(), 1u);
    EXPECT_EQ(nodes[1]->filteredNotes()->getEvent(0)->channel, 9);
    // The chain filtering channel 2 gets no note, yet the loop below expects its note input to
    // count as relevant: that flag follows the notes of the block, not the outcome of the filter.
    EXPECT_EQ(nodes[2]->filteredNotes()->getCount(), 0u);
    for (NestedDeviceChainNode* chain : nodes)
        EXPECT_TRUE(chain->isNoteInputRelevant());

    // With the input empty, the second block must remove what the first one put into the chains.
    // Otherwise they would play the same note again in every block.
    notes.getEventBuffer()->clear();
    node->process(engine.context());
    for (NestedDeviceChainNode* chain : nodes) {
        EXPECT_EQ(chain->filteredNotes()->getCount(), 0u);
        EXPECT_FALSE(chain->isNoteInputRelevant());
    }
}

// A chain that emits one note at a chosen frame each block.
class EmittingChain : public NestedDeviceChainNode {
public:
    // Frame and key come from the constructor, not from the model, so several of these nodes can
    // share one model and still emit different notes.
    EmittingChain(NestedDeviceChain const* chain, int frame, int key)
        : NestedDeviceChainNode(chain), mFrame(frame), mKey(key) {}
    // Replaces only the note output on port 1, where a container collects the chain's notes; the
    // other ports stay those of the base class.
    engine::Outport* getOutport(unsigned int index) override {
        return index == 1 ? &mNotes : NestedDeviceChainNode::getOutport(index);
    }
    // Puts emit() in the place of the chain's normal processing, so neither devices nor input have
    // a say in what comes out.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &EmittingChain::emit);
    }
    void emit(engine::Context const*) {
        auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(mNotes.getEventBuffer());
        // The buffer outlives the block, so it has to be emptied first; without this each block
        // would add one more note to those before.
        buffer->clear();
        engine::NoteEvent on;
        // Event time is the frame multiplied by 256: frame 5 becomes 1280 and frame 2 becomes 512.
        on.time = mFrame * 256;
        on.key = mKey;
        buffer->addEvent(on);
    }

private:
    int mFrame;
    int mKey;
    engine::EventOutport mNotes{12, 8};
};

TEST(NoteEffectLayerNode, NotesOfTheChainsLeaveInFrameOrder) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto layer = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
        mvr::core::NoteEffectLayerClass::getInstance());
    ASSERT_NE(layer.get(), nullptr);
    auto model = modeltest::withDefaults<NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    auto node = std::make_unique<mvr::core::NoteEffectLayerNode>(layer.get());
    node->init();
    // Unlike the parallel container, which has nothing to run without chains, the layer needs a
    // process function even when empty, because it has to hand its notes on.
    node->configureProcessFunc();

    // Without chains the notes pass through.
    engine::EventOutport notes(12, 16);
    node->connectInport(1, &notes);
    engine::NoteEvent input;
    input.key = 40;
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer())->addEvent(input);
    node->process(engine.context());
    ASSERT_EQ(node->getOutport(1)->getNumEvents(), 1);

    // The first and third chain emit at the same frame and the second one earlier. This covers
    // both sorting by time and the order among equal times.
    struct {
        int frame;
        int key;
    } const chains[] = {{5, 1}, {2, 2}, {5, 3}};
    for (size_t i = 0; i < 3; ++i) {
        auto* chain = new EmittingChain(model.get(), chains[i].frame, chains[i].key);
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, i);
        // Makes the node choose its function through the override, so that emit() is what runs in
        // the next block.
        chain->configureProcessFunc();
    }
    // The note with key 40 is still in the input buffer here. It is missing from the expected
    // keys, so the input no longer passes straight through once the layer has chains.
    node->process(engine.context());
    auto const* out = static_cast<engine::EventOutport const*>(node->getOutport(1));
    std::vector<int> keys;
    for (unsigned i = 0; i < out->getNumEvents(); ++i)
        keys.push_back(out->getEventAt<engine::NoteEvent>(i)->key);
    // By time the notes are 512 for key 2, then 1280 for keys 1 and 3. Equal times keep the order
    // of the chains, so 1 comes before 3.
    EXPECT_EQ(keys, (std::vector<int>{2, 1, 3}));
    // The layer deals in notes only, and its audio output stays silent even while the chains run.
    EXPECT_TRUE(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer()->isSilent());
}

TEST(PluginOutputChainNode, ChannelsComeFromTheIndicesAndFromMessageSeven) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto chain = modeltest::withDefaults<mvr::core::PluginOutputNestedDeviceChain>(
        mvr::core::PluginOutputNestedDeviceChainClass::getInstance());
    // One index is used for both channels, two are taken as they are, none gives -1 for both, and
    // anything after the second is ignored, so {1, 2, 3} becomes {1, 2}.
    struct {
        std::vector<int32_t> indices;
        std::pair<int32_t, int32_t> channels;
    } const cases[] = {{{6}, {6, 6}}, {{2, 5}, {2, 5}}, {{}, {-1, -1}}, {{1, 2, 3}, {1, 2}}};
    for (auto const& c : cases) {
        // The indices are set on the model first and a new node is then built for each case; the
        // channels can be read without calling init().
        chain->doSetOutputIndices(c.indices);
        mvr::core::PluginOutputNestedDeviceChainNode node(chain.get());
        EXPECT_EQ(node.getChannels(), c.channels);
    }
    // The model still carries {1, 2, 3} from the last case, so this node starts out with {1, 2}.
    // The message then replaces both channels on the node while the model stays as it is.
    mvr::core::PluginOutputNestedDeviceChainNode node(chain.get());
    std::unique_ptr<engine::Arguments> pair(engine::Arguments::createWithInt(2, 3));
    node.onMessage(mvr::core::PluginOutputNestedDeviceChain::SET_OUTPUT_CHANNELS, pair.get());
    EXPECT_EQ(node.getChannels(), (std::pair<int32_t, int32_t>{2, 3}));
}

// Chains without devices pass their (fed) input through, so the output shows which pairs were fed.
TEST(PluginMultioutContainerNode, OnlyPairsInsideThePluginsOutputsAreFed) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto container = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
        mvr::core::PluginMultioutDeviceChainContainerClass::getInstance());
    auto node = std::make_unique<mvr::core::PluginMultioutDeviceChainContainerNode>(container.get());
    node->init();
    std::vector<base::core::SmartPtr<mvr::core::PluginOutputNestedDeviceChain>> models;
    std::vector<mvr::core::PluginOutputNestedDeviceChainNode*> chains;
    // The plugin below delivers four channels, numbered 0 to 3. The pair {2, 3} just fits, while
    // {4, 5} lies wholly beyond them.
    for (std::vector<int32_t> const& pair : {std::vector<int32_t>{2, 3}, std::vector<int32_t>{4, 5}}) {
        models.push_back(modeltest::withDefaults<mvr::core::PluginOutputNestedDeviceChain>(
            mvr::core::PluginOutputNestedDeviceChainClass::getInstance()));
        models.back()->doSetOutputIndices(pair);
        auto* chain = new mvr::core::PluginOutputNestedDeviceChainNode(models.back().get());
        chain->init();
        node->addChildNode(mvr::core::MultiNestedDeviceChainContainerNode::CHAINS, chain, chains.size());
        chains.push_back(chain);
    }
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    // One array per channel, with a single non-zero sample in channel 2 at frame 10. Channel 2 is
    // the first of the pair {2, 3}, so the sample should arrive in the first channel of chain 0.
    std::vector<std::vector<float>> data(4, std::vector<float>(256, 0.0f));
    data[2][10] = 0.5f;
    float const* channels[4] = {data[0].data(), data[1].data(), data[2].data(), data[3].data()};
    engine::AudioOutport output(256, 2);
    // The plugin's outputs must be set before process(), which distributes them to the chains. The
    // count of 4 is the limit that the pairs are held against.
    node->setPluginOutputs(channels, 4, output.getBuffer());
    node->process(engine.context());
    EXPECT_TRUE(chains[0]->isAudioInputRelevant());
    EXPECT_FALSE(chains[1]->isAudioInputRelevant());
    // The chain's buffer interleaves its two channels, so frame 10 of the first channel is at
    // index 10 * 2 = 20.
    EXPECT_EQ(chains[0]->getAudioBufferPortForContainer()->getBuffer()->data()[10 * 2], 0.5f);
    // A pair out of range leaves its chain with silence and without the relevant-input flag,
    // rather than with data from some other channel.
    EXPECT_TRUE(chains[1]->getAudioBufferPortForContainer()->getBuffer()->isSilent());
}

// A device's contents, asleep until something wakes them.
class ContentsRootNode final : public mvr::core::RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool isTrueMono() const override { return false; }
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

TEST(ChainContainerNodes, EveryContainerHasTheAudioAndNotePortsOfANestedChain) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto slot =
        modeltest::withDefaults<mvr::core::NestedDeviceChainSlot>(mvr::core::NestedDeviceChainSlotClass::getInstance());
    auto parallel = modeltest::withDefaults<mvr::core::MultiNestedDeviceChainContainer>(
        mvr::core::ParallelNestedDeviceChainContainerClass::getInstance());
    mvr::core::NestedDeviceChainSlotNode slotNode(slot.get());
    mvr::core::ParallelNestedDeviceChainContainerNode parallelNode(parallel.get());
    // The casts bring both nodes to their common base, because a braced list in a range-for needs
    // elements of one type.
    for (mvr::core::NestedDeviceChainContainerNode const* node :
         {static_cast<mvr::core::NestedDeviceChainContainerNode const*>(&slotNode),
          static_cast<mvr::core::NestedDeviceChainContainerNode const*>(&parallelNode)}) {
        EXPECT_EQ(node->getNumInPorts(), 2u);
        EXPECT_EQ(node->getNumOutPorts(), 2u);
        // Ports 0 and 1 have the types 1 and 12. Indices past the two ports, such as 2 and 7, are
        // still answered, with type 29, so a caller may ask without checking the count first.
        for (auto [index, type] : {std::pair{0u, 1u}, {1u, 12u}, {2u, 29u}, {7u, 29u}}) {
            EXPECT_EQ(node->getInPortType(index), type) << index;
            EXPECT_EQ(node->getOutPortType(index), type) << index;
        }
    }
}

TEST(ChainContainerNodes, AChainWakesTheContentsHoldingItsContainerAndNoOtherParent) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    // Built with plain new instead of withDefaults(), so afterAllocation() has to be called by
    // hand. Both contents nodes share this one model.
    base::core::SmartPtr<mvr::core::PluginRootGenericModule> root(new mvr::core::PluginRootGenericModule);
    root->afterAllocation();
    auto slot =
        modeltest::withDefaults<mvr::core::NestedDeviceChainSlot>(mvr::core::NestedDeviceChainSlotClass::getInstance());
    auto chainModel = modeltest::withDefaults<NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    ContentsRootNode contents(root.get());
    ContentsRootNode unrelated(root.get());
    mvr::core::NestedDeviceChainSlotNode container(slot.get());
    mvr::core::NestedDeviceChainSlotNode outer(slot.get());
    NestedDeviceChainNode chain(chainModel.get());
    chain.init();
    // The chain finds the device to wake through its parents: first its container, then whatever
    // holds that container.
    chain.setParentProcessable(&container);

    // No parent, then a parent that is no device's contents: nothing wakes.
    chain.wakeUpParentDevice();
    // Here the container sits in another slot, and only that slot sits in a device's contents. The
    // search looks at the container's direct parent and climbs no further, so the contents two
    // levels up stay asleep.
    container.setParentProcessable(&outer);
    outer.setParentProcessable(&unrelated);
    chain.wakeUpParentDevice();
    EXPECT_EQ(unrelated.getSleepState(), mvr::core::SleepState::Sleeping);

    container.setParentProcessable(&contents);
    // Confirms that the contents are asleep beforehand, so that the awake state below can only
    // come from the call in between.
    ASSERT_EQ(contents.getSleepState(), mvr::core::SleepState::Sleeping);
    chain.wakeUpParentDevice();
    EXPECT_EQ(contents.getSleepState(), mvr::core::SleepState::Awake);
    // Takes the links between these stack objects apart before they are destroyed, so that none is
    // left pointing to a node that is already gone.
    chain.setParentProcessable(nullptr);
    container.setParentProcessable(nullptr);
    outer.setParentProcessable(nullptr);
}

TEST(ChainContainerNodes, AnInactiveChainPassesItsInputsThroughAndKeepsItsDedicatedNoteBuffer) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto chainModel = modeltest::withDefaults<NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    NestedDeviceChainNode chain(chainModel.get());
    chain.init();
    engine::AudioOutport audio(256, 2);
    engine::EventOutport notes(12, 16);
    chain.connectInport(0, &audio);
    chain.connectInport(1, &notes);
    // Switching the chain off makes its outputs point at the buffers of the connected inputs.
    // Anything written into such an output would therefore change the input as well.
    message(&chain, NestedDeviceChain::SET_ACTIVE, engine::Arguments::createWithBool(false));
    EXPECT_TRUE(chain.isDisabled());
    auto const* audioOut = static_cast<engine::AudioOutport const*>(chain.getOutport(0));
    auto const* notesOut = static_cast<engine::EventOutport const*>(chain.getOutport(1));
    EXPECT_EQ(audioOut->getBuffer(), audio.getBuffer()) << "the input itself, not a copy";
    EXPECT_EQ(notesOut->getEventBuffer(), notes.getEventBuffer());

    // Null until a dedicated note input is requested for the first time, even though the buffer
    // itself already exists.
    EXPECT_EQ(chain.filteredNotes(), nullptr);
    // Created ahead of the counted section and passed to onMessage() directly. The helper
    // message() would need its arguments allocated between start and stop, and that allocation
    // would be counted too.
    std::unique_ptr<engine::Arguments> dedicated(engine::Arguments::createWithBool(true));
    enginetest::startCountingAllocations();
    chain.onMessage(NestedDeviceChain::SET_HAS_DEDICATED_NOTE_INPUT, dedicated.get());
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0) << "the buffer was made with the node";
    auto* buffer = chain.filteredNotes();
    ASSERT_NE(buffer, nullptr);
    message(&chain, NestedDeviceChain::SET_HAS_DEDICATED_NOTE_INPUT, engine::Arguments::createWithBool(false));
    // After the first request the pointer stays non-null even when the dedicated input is switched
    // off. A non-null result therefore does not tell whether that input is in use.
    EXPECT_EQ(chain.filteredNotes(), buffer) << "the buffer stays for the next time";
}

// A chain mixer that always has work, counting its runs, what it heard of the device chain, and its clears.
class CountingMixerNode final : public mvr::core::DeviceChainMixerModuleNode {
public:
    using DeviceChainMixerModuleNode::DeviceChainMixerModuleNode;
    // Returns a function unconditionally, so the chain can never leave the mixer out for lack of
    // work.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CountingMixerNode::run);
    }
    // Counts the call and then passes it on, so the real clearing still takes place.
    void clearBuffers() override {
        ++clears;
        DeviceChainMixerModuleNode::clearBuffers();
    }
    // Each run adds one entry, so the length of the vector is the number of runs and each value is
    // what the mixer was told in that block.
    void run(engine::Context const*) { heard.push_back(hasRelevantAudioInput()); }

    std::vector<bool> heard;
    int clears = 0;
};

class CountingMixer : public mvr::core::DeviceChainMixerModule {
public:
    // The chain node creates its mixer node from the model. Overriding this is what puts the
    // counting node inside an otherwise ordinary chain, where getMixer() returns it.
    mvr::core::EngineObjectNode* doCreateNode() override { return new CountingMixerNode(this); }
};

TEST(ChainContainerNodes, AProcessingMixerRunsAlsoForIdleDevicesHearingWhetherTheyRanAndSwitchingOffClearsBoth) {
    engine::test::TestEngine engine{256};
    modeltest::registeredModel();
    auto chainModel = modeltest::withDefaults<NestedDeviceChain>(mvr::core::NestedDeviceChainClass::getInstance());
    auto devices = modeltest::withDefaults<mvr::core::DeviceChain>(mvr::core::DeviceChainClass::getInstance());
    base::core::SmartPtr<CountingMixer> mixer(new CountingMixer);
    mixer->afterAllocation();
    // The mixer does not come from withDefaults(), so the properties its class lists are given
    // their default values here.
    for (pindra::core::PropertyDefinition* property :
         mvr::core::DeviceChainMixerModuleClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(mixer.get());
    // Both relationships have to be filled before the chain node is built, because the node takes
    // its device chain and mixer from the model.
    mvr::core::NestedDeviceChainClass::getInstance()->getDeviceChainRelationshipDefinition()->initValue(
        chainModel.get(), devices.get());
    mvr::core::NestedDeviceChainClass::getInstance()->getMixerRelationshipDefinition()->initValue(chainModel.get(),
                                                                                                  mixer.get());
    auto device = modeltest::withDefaults<mvr::core::NativeDevice>(mvr::core::NativeDeviceClass::getInstance());
    {
        NestedDeviceChainNode chain(chainModel.get());
        chain.init();
        chain.afterInit();
        // The cast succeeds only if the mixer node was made by CountingMixer::doCreateNode();
        // otherwise the assertion ends the test before the pointer is used.
        auto* mixerNode = dynamic_cast<CountingMixerNode*>(chain.getMixer());
        ASSERT_NE(mixerNode, nullptr);
        ASSERT_NE(chain.getDeviceChain(), nullptr);
        auto* deviceNode = new mvr::core::NativeDeviceNode(device.get(), true, false);
        deviceNode->init();
        deviceNode->afterInit();
        // The device chain's model has no devices, so one is added to the node by hand. Without it
        // there would be nothing to be idle, to run, or to clear later.
        chain.getDeviceChain()->addChildNode(mvr::core::DeviceChainNode::DEVICES, deviceNode, 0);
        engine::AudioOutport audio(256, 2);
        chain.connectInport(0, &audio);
        // The process function is chosen once the device and the input are in place, since the
        // choice made earlier could not take them into account.
        chain.configureProcessFunc();

        chain.process(engine.context());
        // Input that carries something makes the device chain run; the mixer runs either way.
        chain.setDeviceInputHasRelevantData(true, false);
        chain.process(engine.context());
        // Taking the flag back must show in the very next block, so what the mixer hears is not
        // carried over from the block before.
        chain.setDeviceInputHasRelevantData(false, false);
        chain.process(engine.context());
        // Three entries for three blocks show that the mixer ran each time, and only the second
        // block, in which the devices ran, is reported as relevant input.
        EXPECT_EQ(mixerNode->heard, (std::vector<bool>{false, true, false}));
        // While the chain is active, its audio output is the mixer's own buffer and not a copy;
        // once switched off, it would be the input's buffer instead.
        EXPECT_EQ(static_cast<engine::AudioOutport const*>(chain.getOutport(0))->getBuffer(),
                  static_cast<engine::AudioOutport const*>(mixerNode->getOutport(0))->getBuffer());

        // Checked first so that the pending state below can be put down to the message alone.
        EXPECT_FALSE(deviceNode->isClearBuffersPending());
        message(&chain, NestedDeviceChain::SET_ACTIVE, engine::Arguments::createWithBool(false));
        EXPECT_TRUE(deviceNode->isClearBuffersPending()) << "switched off, the devices clear at their next block";
        // No block is processed after the message, so the mixer was cleared at once, while the
        // device is only marked. The count of exactly 1 also shows that none of the three blocks
        // before cleared it.
        EXPECT_EQ(mixerNode->clears, 1);
    }
}

} // namespace
