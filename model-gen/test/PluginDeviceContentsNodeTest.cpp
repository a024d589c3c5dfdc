// The plug-in device contents' node on a test audio thread: the transport record the plug-in reads, the
// automation events it gets, the 20 ms fade, suspension after two seconds of silence, the restart and
// unload handshakes, a dying host, the plug-in's note output, and the note-to-MIDI conversion in its
// three modes, byte for byte.
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "model-gen/mavro_core/NestedDeviceChainClass.h"
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/mavro_core/PluginAudioSidechainRoutingComponentClass.h"
#include "model-gen/mavro_core/PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/PluginMultioutDeviceChainContainerClass.h"
#include "model-gen/mavro_core/PluginOutputNestedDeviceChainClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceContentsClass.h"
#include "model-gen/mavro_core/Vst2PluginDeviceParameterAtomClass.h"
#include "model-gen/mavro_core/Vst3PluginDeviceParameterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/TypedDelay.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"
#include "src/main/model-cpp/device/NestedDeviceChain.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlot.h"
#include "src/main/model-cpp/device/NestedDeviceChainSlotNode.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainer.h"
#include "src/main/model-cpp/device/PluginMultioutDeviceChainContainerNode.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChain.h"
#include "src/main/model-cpp/device/PluginOutputNestedDeviceChainNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/device/Vst3PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/PluginAudioSidechainRoutingComponent.h"

#include "base/core/Exception.h"
#include "base/core/SharedResourceName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
namespace core = mvr::core;
using Bytes = std::vector<int>;

// At this rate the 20 ms fade is 960 samples and the two seconds of silence are 96000 samples; the
// expected numbers in the tests below follow from it.
constexpr double RATE = 48000.0;
// The chunk length in frames. 960 / 128 = 7.5, so a fade ends in the middle of its eighth chunk,
// while 96000 / 128 = 750 comes out even, which lets the suspension test stand exactly on the
// limit.
constexpr unsigned N = 128;

// A private name for the shared audio memory, so that a running engine is not disturbed.
class PrivateAudioMemory {
public:
    // The process id goes into USER before init makes the audio memory, so that two test processes
    // running side by side do not meet in the same memory.
    PrivateAudioMemory() {
        char const* user = std::getenv("USER");
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        mUser = user != nullptr ? user : "";
        setenv("USER", ("quenda-test-pdcn-" + std::to_string(getpid())).c_str(), 1);
        PluginAudioThreadContextManager::init(1, true);
    }
    ~PrivateAudioMemory() {
        PluginAudioThreadContextManager::shutdown();
        // The unlink comes before USER is put back, so that the name is worked out under the same
        // environment as in the constructor. After the restore it could name the memory of a
        // running engine.
        shm_unlink(base::core::getSharedResourceName(String("quenda-plugin-audio")).c_str());
        setenv("USER", mUser.c_str(), 1);
    }

private:
    std::string mUser;
};

// Reads one sample in either layout of a buffer. A compressed buffer holds a single value per
// channel that stands for the whole chunk, so the frame is ignored; otherwise the frames are
// interleaved, and frame 5 of channel 1 in a stereo buffer is at index 5 * 2 + 1 = 11.
float sampleOf(engine::AudioBuffer const* buffer, unsigned frame, unsigned channel) {
    return buffer->isCompressed() ? buffer->data()[channel] : buffer->data()[frame * buffer->getChannels() + channel];
}

// Builds the channel layout that a context is made with. A count of 0 adds no bus at all rather
// than an empty one; the converter tests ask for 0 inputs this way.
SmartPtr<PluginIOState> layout(int inputs, int outputs, bool noteOutput) {
    SmartPtr<PluginIOState> state(new PluginIOState);
    if (inputs > 0)
        state->addInputBus(new PluginAudioBus(String("in"), 0, inputs));
    if (outputs > 0)
        state->addOutputBus(new PluginAudioBus(String("out"), 0, outputs));
    state->setHasNoteOutput(noteOutput);
    return state;
}

// A plug-in that writes a constant level into its outputs, remembers what it was given and can fail
// like a dead host process.
class ScriptedContext : public PluginAudioContext {
public:
    ScriptedContext(PluginIOState const* state, std::vector<std::string>* journal)
        : PluginAudioContext(1024, state), mJournal(journal) {}

    // The journal line is written before the failure is checked, so a start that throws is still
    // on record.
    void doStartProcessing() override {
        mJournal->push_back("start");
        if (failNext)
            throw base::core::IOException(String("pipe closed"));
    }
    // Runs inside the node's chunk with the slot bound. What the node put into the slot is copied
    // into the members below, so that a test can look at it after the chunk is over. Both failure
    // switches are looked at first: after a failed chunk the copies and processCalls are still
    // those of the last good one.
    int doProcessAudio(unsigned frames, bool, bool) override {
        if (failNext)
            throw base::core::IOException(String("pipe closed"));
        if (failQuietly) {
            // As a worker command that failed: nothing is written, the slot keeps what it held.
            failed = true;
            return 0;
        }
        ++processCalls;
        // assign reuses the vector's capacity, so once a chunk with as many events has gone by,
        // this copy allocates nothing. The allocation tests run uncounted chunks first for this
        // reason.
        automation.assign(getAutomationEvents(), getAutomationEvents() + getNumAutomationEvents());
        inputEvents.assign(getInputEvents(), getInputEvents() + getNumInputEvents());
        transport = *getTransportInfo();
        // A layout without inputs has no channel 0 to read, and firstInput then stays empty.
        if (getNumInputChannels() > 0)
            firstInput.assign(getInputChannels()[0], getInputChannels()[0] + frames);
        // Filled in place, so that chunks after the first allocate nothing here.
        inputs.resize(size_t(getNumInputChannels()));
        for (int c = 0; c < getNumInputChannels(); ++c)
            inputs[size_t(c)].assign(getInputChannels()[c], getInputChannels()[c] + frames);
        // With level 0.5 and channelLevels {1, 1, 0.25}, outputs 0 to 3 carry 0.5, 0.5, 0.125 and
        // 0.5. The last is past the end of the list and so takes the factor 1.
        for (int c = 0; c < getNumOutputChannels(); ++c)
            for (unsigned i = 0; i < frames; ++i)
                getOutputChannels()[c][i] = level * (size_t(c) < channelLevels.size() ? channelLevels[c] : 1.0f);
        // addOutputEvent gives null when it has no record to hand out; the scripted event is then
        // skipped and the loop goes on.
        for (PluginHostEvent const& e : outputEvents)
            if (PluginHostEvent* out = addOutputEvent())
                *out = e;
        // This stands after the events on purpose: whatever count adding them left behind, the
        // scripted number is what the node finds when it reads the word.
        if (writesOutputCount)
            *outputCountWord() = outputCount;
        // With 0 the node may suspend the plug-in after the silence; with 1 the plug-in asks to
        // keep running, as the suspension test shows.
        return result;
    }
    void doStopProcessing() override { mJournal->push_back("stop"); }
    // A quiet failure throws nothing and returns 0 like a good chunk, so this flag is what tells
    // the two apart.
    bool hasFailed() const noexcept override { return failed; }

    // The bound slot's words as a host process sees them.
    uint8_t* slot() const { return PluginAudioThreadContext::get(getBoundThreadIndex()); }
    // The address is worked out from the bound thread index, so this is for use while the slot is
    // bound, as it is inside doProcessAudio.
    int32_t* outputCountWord() const {
        return reinterpret_cast<int32_t*>(slot() + PluginAudioThreadContext::OUTPUT_EVENT_COUNT_OFFSET);
    }
    PluginHostEvent* outputRecords() const {
        return reinterpret_cast<PluginHostEvent*>(slot() + PluginAudioThreadContext::OUTPUT_EVENTS_OFFSET);
    }

    float level = 1.0f;
    int result = 0;
    // Makes both the start and the processing throw, so a failure can be placed at the first chunk
    // or at a later one.
    bool failNext = false;
    // Fails as a context in a host process does, without throwing.
    bool failQuietly = false;
    // Set by the first quiet failure and not reset: this context stays failed, and a test goes on
    // with a new one.
    bool failed = false;
    // The output event count the plug-in's side writes into the slot after its events, whatever it is.
    bool writesOutputCount = false;
    int32_t outputCount = 0;
    // Counts the chunks that got past both failure checks. While it is 0 the copies below hold
    // nothing the node has written.
    int processCalls = 0;
    std::vector<PluginAutomationEvent> automation;
    std::vector<PluginHostEvent> inputEvents;
    std::vector<PluginHostEvent> outputEvents;
    std::vector<float> firstInput;
    // One vector per input channel in the layout's order, so index 2 is the first sidechain
    // channel of a plug-in with four inputs.
    std::vector<std::vector<float>> inputs;
    // Output channel c carries level times channelLevels[c] (1 where missing).
    std::vector<float> channelLevels;
    // Zeroed at the start, so the playing bit reads as off until the first chunk has copied a
    // record.
    PluginTransportInfo transport{};

private:
    // Not owned. It is the fixture's journal, which the contents write into as well.
    std::vector<std::string>* mJournal;
};

// Contents that write down what their node tells them.
class JournalingContents : public core::Vst2PluginDeviceContents {
public:
    // Shares its journal with the scripted context. The order between a plug-in being stopped and
    // the model being told can therefore be read from one list.
    explicit JournalingContents(std::vector<std::string>* journal) : mJournal(journal) {}
    // Writes the line first and then passes the message on, so that the contents still do their
    // real work, such as letting go of a context or a list that came back. Messages appear by
    // number: "model 14 31" is a released plug-in with request id 31.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = "model " + std::to_string(message);
        // The request id is appended for this message alone, and a message without arguments
        // leaves the line at its number.
        if (message == PLUGIN_RELEASED && arguments != nullptr)
            line += " " + std::to_string(arguments->getInt(0));
        if (message == RETURN_NOT_AUTOMATABLE_VALUES)
            line += " list";
        mJournal->push_back(line);
        core::Vst2PluginDeviceContents::onMessage(message, arguments);
    }

private:
    std::vector<std::string>* mJournal;
};

// The per-sample histories of the transport, written as the transport would, one chunk at a time.
struct Transport {
    // The histories hold far more than the tests look back: with a delay of 100 and chunks of 128
    // the oldest frame read is 227 behind the newest.
    engine::TypedDelay<engine::BeatTime> beats{8192};
    engine::TypedDelay<engine::BeatTime> diffs{8192};
    engine::TypedDelay<char> flags{8192};
    engine::TypedDelay<double> tempos{8192};
    // The number of frames written so far, which makes written - 1 the newest frame. It keeps
    // counting across chunks, so the beat and the tempo are plain functions of it and a test can
    // predict them.
    int64_t written = 0;

    // Frame f of the song: beat f / 1000 quarter notes, tempo 100 + f / 1000.
    void write(unsigned frames, char flag) {
        // One entry goes into the beat, flag and tempo histories per frame, which keeps them
        // aligned: looking back by the same distance in each gives values of the same frame.
        for (unsigned i = 0; i < frames; ++i, ++written) {
            // A BeatTime counts in units of 2^-32 quarter notes, hence the factor 4294967296.
            // Frame 500 is beat 0.5 and is written as 2^31.
            beats.write(engine::BeatTime(double(written) / 1000.0 * 4294967296.0));
            flags.write(flag);
            tempos.write(100.0 + double(written) / 1000.0);
        }
    }
    // The context is given addresses inside this object, so the histories have to be there for as
    // long as chunks are run with it. The same beats fill two of the places.
    void attach(engine::Context& context) { context.setDelayedBufferPointers(&beats, &diffs, &beats, &flags, &tempos); }
};

// Sets one node up as the audio thread would find it and drives it by hand. A test calls plugIn to
// hand over a context, activate to allow processing and chunk for each step of 128 frames; then it
// reads the output with out, the journal directly, or the queued model messages with fromNode.
// Settings go in through message, as they would from the model.
class PluginDeviceContentsNodeTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The contents are the real class with journaling on top, so the node's answers are
        // handled as they would be in use.
        contents = modeltest::withDefaults(new JournalingContents(&journal),
                                           core::Vst2PluginDeviceContentsClass::getInstance(), 20);
        // Tests that need another starting state replace this node with a fresh one. The contents,
        // the context and the histories stay.
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        context.setSampleRate(RATE);
        context.setLen(N);
        transport.attach(context);
    }
    // The node goes first, while the contents it refers to still exist. The messages it queued are
    // delivered after that and before the base fixture shuts down.
    void TearDown() override {
        node.reset();
        // The references the node handed back to the contents are let go with their messages.
        idle();
        NodeChangeFixture::TearDown();
    }

    // Delivers a message directly, without a queue. The Arguments object stays the caller's and is
    // deleted here, while pointers packed inside it pass to the node. Deleting null does nothing,
    // so messages without arguments need no special case.
    void message(unsigned int id, engine::Arguments* arguments = nullptr) {
        node->onMessage(id, arguments);
        delete arguments;
    }
    // Hands the node a new scripted context, as the model does when a plug-in is loaded. The
    // returned pointer is not counted: it can be used while the node or a queued message holds the
    // context. A test that looks at it after the node gave it up has to keep its own SmartPtr.
    ScriptedContext* plugIn(int inputs = 2, int outputs = 2, bool noteOutput = false) {
        auto state = layout(inputs, outputs, noteOutput);
        auto* made = new ScriptedContext(state.get(), &journal);
        // The message carries a bare pointer, so the reference that the node takes over is added
        // here by hand.
        made->incrementRefCount();
        message(core::PluginDeviceContents::SET_HOST_PROXY,
                engine::Arguments::createWithPointer(nullptr)->addPointer(made)->addBool(noteOutput));
        // The main input goes to plug-in channels 0 and 1. A test that wants another assignment
        // sends this message again after plugIn, since the later one counts.
        message(core::PluginDeviceContents::SET_MAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(0, 1));
        return made;
    }
    // Allows processing but does not start the plug-in yet. The context's start comes with the
    // next chunk, which is why a test can clear the journal after this call and still find "start"
    // in it.
    void activate() {
        node->setDeviceActive(true);
        node->startProcessing();
    }
    // One chunk as the audio thread runs it (the node's messages to the model queue up meanwhile).
    void chunk(char flag = 1) {
        // The histories are written before the node runs, so the chunk's own frames are already
        // the newest ones when the node looks back.
        transport.write(N, flag);
        // The sample time is the index of the chunk's first frame, written - 128. The first chunk
        // thus begins at 0 and the second at 128.
        context.setSampleTime(uint64_t(transport.written - 1 - (N - 1)));
        context.setTimeInSeconds(double(context.getSampleTime()) / RATE);
        // The manager is current just while the node runs, so that messages to the model find a
        // queue. A test that makes the node answer outside a chunk has to set it itself.
        core::NodeManager::setCurrent(&manager);
        // A sleeping node is not called. Time still moves on, since the histories and the
        // iteration count are advanced either way.
        if (!node->isAsleep())
            node->processf(&context);
        core::NodeManager::setCurrent(nullptr);
        context.incrementIteration();
    }
    // Delivers the queued messages and returns those the contents got, in order. The journal is
    // emptied first, so "start" and "stop" lines written before this call are lost; a test that
    // cares about them has to compare the journal beforehand.
    std::vector<std::string> fromNode() {
        journal.clear();
        idle();
        std::vector<std::string> lines;
        for (auto const& line : journal)
            if (line.rfind("model ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // Reads what the device as a whole gives out at port 0, which is the effect chain's output
    // where there is one and the plug-in's own otherwise. The conversion to channel arrays also
    // spreads a compressed buffer over the chunk. Frames from 128 on are not filled in.
    float out(unsigned channel, unsigned frame) {
        engine::AudioBuffer* buffer = static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer();
        float left[1024], right[1024];
        float* pair[2] = {left, right};
        buffer->toChannelArray(pair, N);
        return channel == 0 ? left[frame] : right[frame];
    }

    // Declared first and therefore destroyed last, after the node and the contexts that use the
    // shared memory.
    PrivateAudioMemory memory;
    // Stands before the contents, which hold a pointer to it, so that it outlives them.
    std::vector<std::string> journal;
    SmartPtr<JournalingContents> contents;
    std::unique_ptr<core::PluginDeviceContentsNode> node;
    engine::Context context;
    Transport transport;
};

// The record is written for the moment the chunk is heard rather than for the newest frame. After
// four chunks the newest frame is 511, and with a delay of 100 the window is frames 284 to 411:
// the last 100 frames of the third chunk and the first 28 of the fourth.
TEST_F(PluginDeviceContentsNodeTest, TheTransportRecordReadsTheDelayedWindow) {
    struct Case {
        char const* what;
        std::vector<char> chunkFlags; // the flag of every sample of each chunk, oldest chunk first
        bool playing;
        int bits;
    };
    // d = 100 and n = 128: the window spans frames 227 to 100 behind the newest written one.
    Case const cases[] = {
        {"playing throughout", {1, 1, 1, 1}, true, 1},
        {"stopped in the newest 100 frames: the window still played", {1, 1, 1, 0}, true, 1},
        {"stopped two chunks ago: the held positions", {1, 1, 0, 0}, false, 0},
        {"a start mark (2) and a jump mark (4) inside the window", {1, 1, 3, 5}, true, 1 | 4 | 8},
    };
    // A new node and empty histories for each case, so that no position held from the case before
    // can make a result look right.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        transport = Transport();
        transport.attach(context);
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        message(core::PluginDeviceContents::SET_TRANSPORT_TIME_ALIGNMENT_DELAY, engine::Arguments::createWithInt(100));
        ScriptedContext* plugin = plugIn();
        activate();
        // With a chunk of 128 the expected output latency is (300 - 100) + (200 - 128) = 272: what
        // is left of the processing delay after the alignment delay, plus what is left of the
        // device latency after one chunk.
        context.setTotalProcessingDelay(300);
        context.setAudioIoLatency(200);
        context.setTimeSignatureArray(nullptr);
        double heldBeat = 0;
        for (char flag : c.chunkFlags) {
            // The beat is taken before the next chunk overwrites the record, and only while the
            // playing bit is set. In the stopped case the third chunk's window still begins on a
            // playing frame, 383 - 227 = 156, so the beat held through the fourth chunk is 0.156.
            if (plugin->processCalls > 0 && (plugin->transport.flags & 1))
                heldBeat = plugin->transport.songPositionInQuarterNotes;
            chunk(flag);
        }
        PluginTransportInfo const& t = plugin->transport;
        int64_t const newest = transport.written - 1;
        EXPECT_EQ(t.sampleRate, RATE);
        EXPECT_EQ(t.inputLatency, 100);
        EXPECT_EQ(t.outputLatency, (300 - 100) + (200 - 128));
        // The comparison covers the low four bits; other bits of the record are left unchecked.
        // Bit 1 is playing, while 4 and 8 appear together once the window holds both a start mark
        // and a jump mark.
        EXPECT_EQ(t.flags & 0x0F, c.bits);
        if (c.playing) {
            // For newest frame 511 this is beat 0.284, and the tempo below is 100.284. Both are
            // those of the window's first frame.
            EXPECT_NEAR(t.songPositionInQuarterNotes, double(newest - 227) / 1000.0, 1e-9);
            EXPECT_DOUBLE_EQ(t.tempo, 100.0 + double(newest - 227) / 1000.0);
            // The sample time of the fourth chunk is 384, so the position is 384 - 100 = 284, the
            // same frame that the beat and tempo belong to.
            EXPECT_EQ(t.songPositionInSamples, int64_t(context.getSampleTime()) - 100);
            EXPECT_DOUBLE_EQ(t.songPositionInSeconds, double(context.getSampleTime()) / RATE - 100 / RATE);
        } else {
            EXPECT_DOUBLE_EQ(t.songPositionInQuarterNotes, heldBeat) << "the position stays where playback stopped";
        }
    }
}

// The sub-numerators are added up and the exponents are powers of two. The second value has 3 + 2
// = 5 over 2^3 = 8, and its tick rate is 2^3 = 8, dotted to 12. In the third the dotted rate of 1
// would be 1.5 and is cut to 1.
TEST_F(PluginDeviceContentsNodeTest, TheRecordsTimeSignatureAndTickRate) {
    struct Case {
        int32_t value;
        int numerator, denominator, tickRate;
    };
    // Sub-numerators in bits 26, 20, 14 and 8; the denominator's exponent in bits 4-7; the tick
    // exponent in bits 0-2 and the dotted mark in bit 3.
    Case const cases[] = {
        {(3 << 26) | (2 << 4) | 4, 3, 4, 16},
        {(3 << 26) | (2 << 20) | (3 << 4) | 8 | 3, 5, 8, 12},
        {(7 << 26) | (3 << 4) | 8 | 0, 7, 8, 1},
    };
    ScriptedContext* plugin = plugIn();
    activate();
    for (Case const& c : cases) {
        // The array lives on the stack for one round, so the context holds a valid pointer just
        // until the end of that round. The next round sets a new array before it runs a chunk, and
        // after the loop the pointer is cleared.
        engine::TimeSignature signatures[N];
        for (auto& s : signatures)
            s = engine::TimeSignature(c.value);
        context.setTimeSignatureArray(signatures);
        chunk();
        EXPECT_EQ(plugin->transport.timeSignatureNumerator, c.numerator);
        EXPECT_EQ(plugin->transport.timeSignatureDenominator, c.denominator);
        EXPECT_EQ(plugin->transport.tickRate, c.tickRate);
    }
    context.setTimeSignatureArray(nullptr);
}

// Works on the queue alone, without running a chunk. The comparison is with the last queued event:
// once another parameter has been queued in between, an equal value is let through again. In the
// second case the difference is 0.0000005, which is under the limit of 1e-6.
TEST_F(PluginDeviceContentsNodeTest, AutomationEventsAreCoalescedPerParameterAndOffset) {
    struct Step {
        unsigned offset;
        int index;
        float value;
        // True when the plug-in has the value already. It becomes bit 15 of the packed offset, so
        // offset 5 with the mark is 0x8005.
        bool known;
    };
    struct Case {
        char const* what;
        std::vector<Step> steps;
        std::vector<PluginAutomationEvent> expected;
    };
    Case const cases[] = {
        {"the same offset overwrites value and mark",
         {{5, 3, 0.25f, false}, {5, 3, 0.5f, true}},
         {{0.5f, 3, 5 | 0x8000}}},
        {"within 1e-6 of the last queued value is dropped",
         {{0, 3, 0.25f, false}, {9, 3, 0.2500005f, false}},
         {{0.25f, 3, 0}}},
        {"an earlier offset is dropped", {{9, 3, 0.25f, false}, {4, 3, 0.75f, false}}, {{0.25f, 3, 9}}},
        {"another parameter in between lets the value through",
         {{0, 3, 0.25f, false}, {0, 4, 0.5f, false}, {0, 3, 0.25f, false}},
         {{0.25f, 3, 0}, {0.5f, 4, 0}, {0.25f, 3, 0}}},
        {"values are clamped to 0..1", {{0, 1, 1.5f, false}, {2, 1, -0.5f, false}}, {{1.0f, 1, 0}, {0.0f, 1, 2}}},
    };
    ScriptedContext* plugin = plugIn();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The automation queue lies in a thread's slot, so the context has to be bound before the
        // queue can be cleared or filled.
        plugin->beginCallsFromAudioThread(0);
        plugin->clearAutomationEvents();
        for (Step const& s : c.steps)
            node->sendParameterValueToPlugin(s.offset, s.index, s.value, s.known);
        ASSERT_EQ(plugin->getNumAutomationEvents(), int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Read while the slot is still bound, before endCallsFromAudioThread.
            PluginAutomationEvent const& e = plugin->getAutomationEvents()[i];
            EXPECT_FLOAT_EQ(e.value, c.expected[i].value) << i;
            EXPECT_EQ(e.parameterIndex, c.expected[i].parameterIndex) << i;
            EXPECT_EQ(e.sampleOffsetAndFlags, c.expected[i].sampleOffsetAndFlags) << i;
        }
        plugin->endCallsFromAudioThread();
    }
    // Without an audio context nothing is queued (and nothing breaks).
    message(core::PluginDeviceContents::UNLOAD_PLUGIN, engine::Arguments::createWithInt(4));
    node->sendParameterValueToPlugin(0, 1, 0.5f, false);
}

// A list is allocated by the model and freed by the model: the node sends each one back in message
// 16 after use, so that nothing is freed on the audio thread.
TEST_F(PluginDeviceContentsNodeTest, NotAutomatableValuesReachThePluginOnceAndTheListsGoBack) {
    ScriptedContext* plugin = plugIn();
    activate();
    message(core::PluginDeviceContents::SET_NOT_AUTOMATABLE_VALUES,
            engine::Arguments::createWithPointer(
                new core::PluginDeviceContents::NotAutomatableValues{{3, 0.25f}, {5, 0.5f}}));
    // Parameter 3 is in both waiting lists. Its first value, 0.25, is passed over, so the plug-in
    // gets parameter 5 from the first list and then parameter 3 with 0.75 from the second.
    message(core::PluginDeviceContents::SET_NOT_AUTOMATABLE_VALUES,
            engine::Arguments::createWithPointer(new core::PluginDeviceContents::NotAutomatableValues{{3, 0.75f}}));
    EXPECT_EQ(node->getPendingValueListCount(), 2u);
    chunk();
    ASSERT_EQ(plugin->automation.size(), 2u);
    EXPECT_EQ(plugin->automation[0].parameterIndex, 5);
    EXPECT_EQ(plugin->automation[0].sampleOffsetAndFlags, 0x8000) << "known to the plug-in";
    EXPECT_EQ(plugin->automation[1].parameterIndex, 3);
    EXPECT_FLOAT_EQ(plugin->automation[1].value, 0.75f) << "the later list's value";
    EXPECT_EQ(node->getPendingValueListCount(), 0u);
    EXPECT_EQ(fromNode(), (std::vector<std::string>{"model 16 list", "model 16 list"}));

    // Ten lists are worked off per chunk; an eleventh waits for the next one.
    for (int i = 0; i < 11; ++i)
        message(core::PluginDeviceContents::SET_NOT_AUTOMATABLE_VALUES,
                engine::Arguments::createWithPointer(new core::PluginDeviceContents::NotAutomatableValues{{i, 0.5f}}));
    chunk();
    EXPECT_EQ(node->getPendingValueListCount(), 1u);
    chunk();
    EXPECT_EQ(node->getPendingValueListCount(), 0u);
    EXPECT_EQ(fromNode().size(), 11u);
}

// Follows one plug-in through a fade-out and its successor through a fade-in, and compares the
// samples with (3 - 2c) * c * c, where c moves by one step per sample. The plug-in's constant
// level of 1 makes the output equal to the gain.
TEST_F(PluginDeviceContentsNodeTest, AFadeInFollowsTheSmoothstepOver960Samples) {
    plugIn();
    activate();
    chunk();
    EXPECT_FLOAT_EQ(out(0, 0), 1.0f) << "the first start is not faded";
    // A restart while playing fades out over 20 ms, then answers.
    message(core::PluginDeviceContents::RESTART_PROCESSING);
    EXPECT_TRUE(node->isRestartRequested());
    // Empties the journal of the earlier "start", so that the comparison after the loop finds the
    // "stop" alone.
    fromNode();
    std::vector<float> fadeOut;
    // Eight chunks are 1024 samples, which covers the 960 of the fade and some silence behind it.
    for (int i = 0; i < 8; ++i) {
        chunk();
        for (unsigned f = 0; f < N; ++f)
            fadeOut.push_back(out(0, f));
    }
    // Compared before fromNode is called, because that clears the journal. The order in the next
    // comparison counts too: the model gets the context back before it hears that the restart can
    // go on.
    EXPECT_EQ(journal, (std::vector<std::string>{"stop"}));
    // The context goes back to the model (18), which lets go of it off the audio thread.
    EXPECT_EQ(fromNode(), (std::vector<std::string>{"model 18", "model 12"}));
    EXPECT_EQ(node->getAudioContext(), nullptr);
    EXPECT_FALSE(node->isRestartRequested());
    // One step is close to 1/960, written as the single-precision quotient so that the repeated
    // subtraction here rounds alike. The tolerance takes up what is left.
    float const step = 49.999996f / 48000.0f;
    float c = 1.0f;
    // The loop ends ten samples short of 960. At the very end, rounding decides on which sample c
    // reaches 0, so that part is covered by the check of sample 965 instead.
    for (size_t i = 0; i < 950; ++i) {
        c = std::max(0.0f, c - step);
        ASSERT_NEAR(fadeOut[i], (3 - 2 * c) * c * c, 1e-6) << i;
    }
    EXPECT_EQ(fadeOut[965], 0.0f) << "the chunk that ends the fade keeps its faded tail";

    // A new IO state fades the plug-in in from 0.
    plugIn();
    // The restart left processing stopped, so it has to be allowed again for the new context to be
    // started in the next chunk.
    node->startProcessing();
    chunk();
    EXPECT_EQ(journal.back(), "start");
    std::vector<float> fadeIn;
    // The first faded chunk has been run already, so each round reads first and runs the next
    // chunk afterwards. The other way round would lose the first 128 samples.
    for (int i = 0; i < 8; ++i) {
        for (unsigned f = 0; f < N; ++f)
            fadeIn.push_back(out(1, f));
        chunk();
    }
    c = 0.0f;
    for (size_t i = 0; i < 960; ++i) {
        // c is raised before it is used, so the first sample is not exactly 0: c is 1/960 there
        // and the gain about 0.000003.
        c = std::min(1.0f, c + step);
        ASSERT_NEAR(fadeIn[i], (3 - 2 * c) * c * c, 1e-6) << i;
    }
    // Sample 479 is the 480th, where c has made 480 steps of 1/960: (3 - 1) * 0.25 = 0.5.
    EXPECT_NEAR(fadeIn[479], 0.5f, 1e-3) << "0.5 at c = 0.5";
    EXPECT_EQ(fadeIn[1000], 1.0f);
}

// activate is not called here, so there is no sound to fade out. The node answers within the
// message itself and gives its context up without a chunk being run. The output is compared as a
// whole, so handing over the context has to print nothing.
TEST_F(PluginDeviceContentsNodeTest, ARestartWhileAsleepOrNotStartedAnswersAtOnce) {
    testing::internal::CaptureStdout();
    plugIn();
    message(core::PluginDeviceContents::RESTART_PROCESSING);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PluginDeviceContentsNode request restart processing\n"
              "PluginDeviceContentsNode not processing so sending ready to restart processing message\n");
    EXPECT_EQ(node->getAudioContext(), nullptr);
}

// The silence has to last longer than two seconds, not just as long. 750 chunks make 96000
// samples, which is the limit itself, and the 751st chunk goes past it.
TEST_F(PluginDeviceContentsNodeTest, TwoSecondsOfSilenceSuspendThePlugin) {
    struct Case {
        char const* what;
        int autoSuspend;
        bool windowOpen;
        bool noteOutput;
        int result;
        bool suspends;
    };
    Case const cases[] = {
        {"on", 1, false, false, 0, true},
        {"from the plug-in", 2, false, false, 0, true},
        {"off", 0, false, false, 0, false},
        {"an open window", 1, true, false, 0, false},
        {"a plug-in with note output", 1, false, true, 0, false},
        {"a plug-in that asks to keep running", 1, false, false, 1, false},
    };
    unsigned const twoSeconds = unsigned(2 * RATE) / N; // 750 chunks hold exactly 2 * sample rate samples
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        message(core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(c.autoSuspend));
        message(core::PluginDeviceContents::SET_WINDOW_OPEN, engine::Arguments::createWithBool(c.windowOpen));
        ScriptedContext* plugin = plugIn(2, 2, c.noteOutput);
        plugin->level = 0.0f;
        plugin->result = c.result;
        activate();
        // The plug-in is started by the first chunk, so clearing here does not lose the "start"
        // that the comparison expects.
        journal.clear();
        for (unsigned i = 0; i < twoSeconds; ++i)
            chunk();
        EXPECT_FALSE(node->isAsleep()) << "exactly two seconds are not more";
        chunk();
        EXPECT_EQ(node->isAsleep(), c.suspends);
        // A suspended plug-in has been stopped properly and has exactly these two lines. One that
        // keeps running has no "stop".
        EXPECT_EQ(journal == (std::vector<std::string>{"start", "stop"}), c.suspends);
        EXPECT_EQ(node->isPluginStarted(), !c.suspends);
    }
    // One loud enough chunk resets the count; opening the window and the mode "off" wake the plug-in.
    node.reset(new core::PluginDeviceContentsNode(contents.get()));
    message(core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(1));
    ScriptedContext* plugin = plugIn();
    activate();
    plugin->level = 0.0f;
    for (unsigned i = 0; i < twoSeconds; ++i)
        chunk();
    // The limit itself counts as sound: a peak of 2^-23 sets the count back to 0, and half of it
    // is silence again. Without this chunk the node would fall asleep on the next silent one.
    plugin->level = 0x1p-23f;
    chunk();
    EXPECT_EQ(node->getSilenceCounter(), 0);
    plugin->level = 0x1p-24f;
    chunk();
    EXPECT_EQ(node->getSilenceCounter(), int64_t(N)) << "a peak below 2^-23 is silence";
    // Together with the silent chunk above this makes 751, one past the limit, so the last of
    // these chunks suspends the plug-in.
    for (unsigned i = 0; i < twoSeconds; ++i)
        chunk();
    ASSERT_TRUE(node->isAsleep());
    // Opening the window wakes the node at once. The context was stopped when it was suspended, so
    // the chunk that follows has to start it before it can process.
    message(core::PluginDeviceContents::SET_WINDOW_OPEN, engine::Arguments::createWithBool(true));
    EXPECT_FALSE(node->isAsleep());
    journal.clear();
    chunk();
    EXPECT_EQ(journal, (std::vector<std::string>{"start"})) << "a woken plug-in is started again";
    message(core::PluginDeviceContents::SET_WINDOW_OPEN, engine::Arguments::createWithBool(false));
    // One more round than two seconds hold, so the count passes the limit even if it begins at 0.
    // Calls after the node has fallen asleep do nothing to it.
    for (unsigned i = 0; i <= twoSeconds; ++i)
        chunk();
    ASSERT_TRUE(node->isAsleep());
    message(core::PluginDeviceContents::SET_AUTO_SUSPEND, engine::Arguments::createWithInt(0));
    EXPECT_FALSE(node->isAsleep());
    node->setDeviceInputHasRelevantData(false, false);
}

// The scripted exception is thrown in the middle of a chunk. The node takes it as the end of the
// host: it drops the context, silences its output and sleeps. No restart message is needed
// afterwards; a new context clears the state.
TEST_F(PluginDeviceContentsNodeTest, ADeadHostLeavesTheNodeSilentAndAsleepUntilANewIoState) {
    ScriptedContext* plugin = plugIn();
    // The node gives up its reference when the host dies, yet the test asks this context for its
    // thread index afterwards, so it holds a reference of its own.
    SmartPtr<ScriptedContext> keep(plugin);
    activate();
    chunk();
    plugin->failNext = true;
    chunk();
    EXPECT_TRUE(node->hasHostDied());
    EXPECT_TRUE(node->isAsleep());
    EXPECT_FALSE(node->isPluginStarted());
    EXPECT_EQ(node->getAudioContext(), nullptr);
    // An index of -1 means that no thread's slot is bound. A slot left bound after the exception
    // would tie the dead context to the audio thread.
    EXPECT_EQ(plugin->getCurrentThreadIndex(), -1) << "the calls were ended on the failing path too";
    EXPECT_EQ(out(0, 0), 0.0f);
    plugIn();
    EXPECT_FALSE(node->isAsleep());
    EXPECT_FALSE(node->hasHostDied());
    chunk();
    // The new plug-in is at full level in its first chunk. After a dead host there is no fade-in,
    // unlike after a requested restart.
    EXPECT_EQ(out(0, 5), 1.0f);
}

// The unload does not fade and does not wait for a chunk: the plug-in is stopped inside the
// message. The context goes back first (18), and the answer with the request's id follows (14).
TEST_F(PluginDeviceContentsNodeTest, AnUnloadStopsThePluginAndAnswersWithTheRequestId) {
    plugIn();
    activate();
    chunk();
    journal.clear();
    // The node answers during this message, outside chunk, so the manager is made current here and
    // cleared again afterwards.
    core::NodeManager::setCurrent(&manager);
    message(core::PluginDeviceContents::UNLOAD_PLUGIN, engine::Arguments::createWithInt(31));
    core::NodeManager::setCurrent(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(fromNode(), (std::vector<std::string>{"model 18", "model 14 31"}));
    EXPECT_EQ(node->getAudioContext(), nullptr);
    chunk();
    EXPECT_TRUE(node->isAsleep());
}

// The second channel -1 says that the main input has a single plug-in channel. Left and right are
// then averaged: (0.25 - 0.5) / 2 = -0.125.
TEST_F(PluginDeviceContentsNodeTest, TheMainInputReachesThePairOrTheOneChannel) {
    engine::AudioOutport input(N, 2);
    float left[N], right[N];
    for (unsigned i = 0; i < N; ++i) {
        left[i] = 0.25f;
        right[i] = -0.5f;
    }
    float const* pair[2] = {left, right};
    input.getBuffer()->fromChannelArray(pair, N);
    node->connectInport(0, &input);
    ScriptedContext* plugin = plugIn(1, 2);
    // Sent after plugIn, which assigns channels 0 and 1 itself and would replace this.
    message(core::PluginDeviceContents::SET_MAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(0, -1));
    activate();
    chunk();
    ASSERT_EQ(plugin->firstInput.size(), N);
    EXPECT_FLOAT_EQ(plugin->firstInput[7], (0.25f - 0.5f) / 2) << "the mono mix of the two channels";
}

// A nested chain that scales its audio input, so that its output shows the audio went through it.
class ScalingChain : public core::NestedDeviceChainNode {
public:
    ScalingChain(core::NestedDeviceChain const* chain, float gain) : NestedDeviceChainNode(chain), mGain(gain) {}
    engine::Outport* getOutport(unsigned int index) override {
        return index == 0 ? &mOut : NestedDeviceChainNode::getOutport(index);
    }
    // The index tells the kind of the port, 0 for audio and 1 for notes, and the casts rely on
    // that. The ports are noted for the tests and then passed on, so the base class is connected
    // as usual.
    void connectInport(unsigned int index, engine::Outport const* outport) override {
        if (index == 0)
            audioIn = static_cast<engine::AudioOutport const*>(outport);
        else if (index == 1)
            notesIn = static_cast<engine::EventOutport const*>(outport);
        NestedDeviceChainNode::connectInport(index, outport);
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &ScalingChain::scale);
    }
    // Writes into a buffer of its own and leaves the input as it is. That is why a test can
    // compare the plug-in's output before the chain with the device's output after it.
    void scale(engine::Context const*) {
        ++chunks;
        mOut.getBuffer()->mulTo(*audioIn->getBuffer(), mGain, N);
    }

    // Not owned; both point to outports of the device's side and are null until something is
    // connected.
    engine::AudioOutport const* audioIn = nullptr;
    engine::EventOutport const* notesIn = nullptr;
    // Shows whether the chain was run in a chunk, which the samples alone do not tell, since its
    // buffer keeps the last result.
    int chunks = 0;

private:
    float mGain;
    engine::AudioOutport mOut{1024, 2};
};

class ScalingChainModel : public core::NestedDeviceChain {
public:
    // The slot's node gets its chain through this factory method, which is how the scaling node
    // gets into a real slot. The gain of 0.5 makes 0.25 out of 0.5.
    core::EngineObjectNode* doCreateNode() override { return new ScalingChain(this, 0.5f); }
};

// Contents with the parts a loaded plug-in device has: the sidechain component, the output chains and
// the output effect chain slot holding a chain that halves the audio.
class PluginDevicePartsTest : public PluginDeviceContentsNodeTest {
protected:
    // The base set-up has made a node of contents without parts. The parts are put into the
    // contents first and the node is then built anew, so that it finds them when it is
    // initialised.
    void SetUp() override {
        PluginDeviceContentsNodeTest::SetUp();
        auto* definition = core::PluginDeviceContentsClass::getInstance();
        sidechain = modeltest::withDefaults<core::PluginAudioSidechainRoutingComponent>(
            core::PluginAudioSidechainRoutingComponentClass::getInstance(), 31);
        outputChains = modeltest::withDefaults<core::PluginMultioutDeviceChainContainer>(
            core::PluginMultioutDeviceChainContainerClass::getInstance(), 32);
        slot =
            modeltest::withDefaults<core::NestedDeviceChainSlot>(core::NestedDeviceChainSlotClass::getInstance(), 33);
        chainModel = modeltest::withDefaults(new ScalingChainModel, core::NestedDeviceChainClass::getInstance(), 34);
        // The slot is filled before the node is built, so the chain's node is there as soon as the
        // slot's node is.
        slot->doSetNestedDeviceChain(chainModel.get());
        definition->getAudioSidechainRoutingComponentRelationshipDefinition()->initValue(contents.get(),
                                                                                         sidechain.get());
        definition->getOutputChainsRelationshipDefinition()->initValue(contents.get(), outputChains.get());
        definition->getOutputFxChainRelationshipDefinition()->initValue(contents.get(), slot.get());
        // The order is fixed: the parts' nodes have to exist and be linked before the process
        // function is chosen.
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        node->init();
        node->afterInit();
        node->configureProcessFunc();
    }
    void TearDown() override {
        // The slot's node holds the chain's node; with no node manager to retire a node given back, the
        // chain lets go of it first, so that it goes with the slot's node.
        chainModel->deleteEngineObjectNode();
        PluginDeviceContentsNodeTest::TearDown();
    }
    // A pass-through output chain on the plug-in's outputs left and right.
    void addOutputChain(int32_t left, int32_t right) {
        // The model is kept in the fixture because the chain's node refers to it.
        outputModels.push_back(modeltest::withDefaults<core::PluginOutputNestedDeviceChain>(
            core::PluginOutputNestedDeviceChainClass::getInstance()));
        outputModels.back()->doSetOutputIndices({left, right});
        auto* chain = new core::PluginOutputNestedDeviceChainNode(outputModels.back().get());
        chain->init();
        // The chain count as the index appends the new chain behind the existing ones.
        node->getOutputChainsNode()->addChildNode(core::MultiNestedDeviceChainContainerNode::CHAINS, chain,
                                                  node->getOutputChainsNode()->getChainCount());
        chain->configureProcessFunc();
    }
    // Null when the slot is empty or holds a chain of another type, so the first test asserts it
    // before the others rely on it.
    ScalingChain* chain() const { return dynamic_cast<ScalingChain*>(node->getOutputEffectChainSlot()->getChain()); }

    SmartPtr<core::PluginAudioSidechainRoutingComponent> sidechain;
    SmartPtr<core::PluginMultioutDeviceChainContainer> outputChains;
    SmartPtr<core::NestedDeviceChainSlot> slot;
    SmartPtr<ScalingChainModel> chainModel;
    std::vector<SmartPtr<core::PluginOutputNestedDeviceChain>> outputModels;
};

// Shows the path of the audio: the plug-in's output goes to port 0 of the effect chain, and the
// device's port 0 then gives out what the chain made of it, 0.5 * 0.5 = 0.25.
TEST_F(PluginDevicePartsTest, TheNodeBuildsItsPartsAndReadsThroughTheOutputEffectChain) {
    ASSERT_NE(node->getSidechainNode(), nullptr);
    ASSERT_NE(node->getOutputChainsNode(), nullptr);
    ASSERT_NE(node->getOutputEffectChainSlot(), nullptr);
    ASSERT_NE(chain(), nullptr);
    EXPECT_EQ(chain()->audioIn, node->getPluginAudioOutport()) << "the slot plays the plug-in's output";

    ScriptedContext* plugin = plugIn(2, 2);
    plugin->level = 0.5f;
    activate();
    chunk();
    EXPECT_EQ(chain()->chunks, 1);
    EXPECT_FLOAT_EQ(out(0, 5), 0.25f) << "the device reads the chain's output";
    EXPECT_FLOAT_EQ(out(1, 5), 0.25f);
    engine::AudioBuffer const* own = node->getPluginAudioOutport()->getBuffer();
    EXPECT_FLOAT_EQ(sampleOf(own, 5, 0), 0.5f) << "the plug-in's own output before the chain";

    // A chunk that ends silent and asleep shows silence, not what the chain held from the chunk before.
    plugin->failNext = true;
    chunk();
    EXPECT_TRUE(node->isAsleep());
    EXPECT_EQ(chain()->chunks, 1);
    EXPECT_FLOAT_EQ(out(0, 5), 0.0f);
}

// The connection is made when the context is handed over, so no chunk is needed to see it. The
// third case goes back to a plug-in without notes and shows that the device's notes are connected
// again.
TEST_F(PluginDevicePartsTest, TheSlotTakesThePluginsNotesOnlyWhenItHasNoteOutput) {
    engine::EventOutport deviceNotes(12, 8);
    node->connectInport(1, &deviceNotes);
    struct Case {
        bool noteOutput;
        bool pluginNotes;
    };
    for (Case const c : {Case{false, false}, Case{true, true}, Case{false, false}}) {
        plugIn(2, 2, c.noteOutput);
        EXPECT_EQ(chain()->notesIn,
                  c.pluginNotes ? static_cast<engine::EventOutport const*>(node->getPluginNoteOutport()) : &deviceNotes)
            << c.noteOutput;
    }
}

// Channels 0 and 1 of the four are the main input, which leaves 2 and 3 for the sidechain. The
// second case swaps them, so the left signal follows the first index rather than the lower one.
TEST_F(PluginDevicePartsTest, TheSidechainChannelsCarryTheRoutedAudio) {
    engine::AudioOutport routed(N, 2);
    float left[N], right[N];
    for (unsigned i = 0; i < N; ++i) {
        left[i] = 0.75f;
        right[i] = -0.25f;
    }
    float const* pair[2] = {left, right};
    routed.getBuffer()->fromChannelArray(pair, N);
    // Without a selected source the component forwards what reaches its inport.
    node->getSidechainNode()->connectInport(0, &routed);
    ScriptedContext* plugin = plugIn(4, 2);
    struct Case {
        int32_t first, second;
        float left, right; // what reaches the pair's channels
    };
    Case const cases[] = {
        {2, 3, 0.75f, -0.25f}, {3, 2, 0.75f, -0.25f}, {2, -1, (0.75f - 0.25f) / 2, 0.0f}, // one channel: the mono mix
    };
    activate();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.first);
        // Sent to a running node, with no new context in between: the next chunk already fills the
        // new channels.
        message(core::PluginDeviceContents::SET_SIDECHAIN_INPUT_CHANNELS,
                engine::Arguments::createWithInt(c.first, c.second));
        chunk();
        ASSERT_EQ(plugin->inputs.size(), 4u);
        EXPECT_FLOAT_EQ(plugin->inputs[size_t(c.first)][9], c.left);
        // With -1 there is no second channel to look at, and the value must not be used as an
        // index.
        if (c.second >= 0) {
            EXPECT_FLOAT_EQ(plugin->inputs[size_t(c.second)][9], c.right);
        }
    }
}

// Once there are output chains, the plug-in's first two outputs are no longer taken directly.
// Outputs 2 and 3 carry 0.25 and 0.5, the chain passes them through as left and right, and the
// effect chain halves the right one to 0.25.
TEST_F(PluginDevicePartsTest, WithOutputChainsTheirSumIsThePluginsOutput) {
    ScriptedContext* plugin = plugIn(2, 4);
    plugin->channelLevels = {1.0f, 1.0f, 0.25f, 0.5f};
    activate();
    addOutputChain(2, 3);
    chunk();
    engine::AudioBuffer const* own = node->getPluginAudioOutport()->getBuffer();
    EXPECT_FLOAT_EQ(sampleOf(own, 3, 0), 0.25f) << "outputs 2 and 3, not 0 and 1";
    EXPECT_FLOAT_EQ(sampleOf(own, 3, 1), 0.5f);
    EXPECT_FLOAT_EQ(out(1, 3), 0.25f) << "then through the output effect chain";
    EXPECT_EQ(node->getSilenceCounter(), 0);

    // Silent chains count as silence, whatever outputs 0 and 1 carry.
    plugin->channelLevels = {1.0f, 1.0f, 0.0f, 0.0f};
    chunk();
    chunk();
    EXPECT_EQ(node->getSilenceCounter(), int64_t(2 * N));
    EXPECT_TRUE(node->getPluginAudioOutport()->getBuffer()->isSilent());
}

// A chain that plays its input one chunk late, as a delay line does: what reaches it is heard afterwards.
class DelayChain : public core::NestedDeviceChainNode {
public:
    explicit DelayChain(core::NestedDeviceChain const* chain) : NestedDeviceChainNode(chain) {}
    engine::Outport* getOutport(unsigned int index) override {
        return index == 0 ? &mOut : NestedDeviceChainNode::getOutport(index);
    }
    void connectInport(unsigned int index, engine::Outport const* outport) override {
        if (index == 0)
            audioIn = static_cast<engine::AudioOutport const*>(outport);
        NestedDeviceChainNode::connectInport(index, outport);
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DelayChain::delay);
    }
    // The held chunk is given out before the new one is taken in. With the two copies the other
    // way round the input would pass straight through and nothing would be delayed.
    void delay(engine::Context const*) {
        ++chunks;
        mOut.getBuffer()->copyTo(*mHeld.getBuffer(), N);
        mHeld.getBuffer()->copyTo(*audioIn->getBuffer(), N);
    }

    // Not owned: the outport that the slot connected.
    engine::AudioOutport const* audioIn = nullptr;
    int chunks = 0;

private:
    engine::AudioOutport mOut{1024, 2};
    engine::AudioOutport mHeld{1024, 2};
};

class DelayChainModel : public core::NestedDeviceChain {
public:
    core::EngineObjectNode* doCreateNode() override { return new DelayChain(this); }
};

// Contents whose output effect chain slot holds a one-chunk delay.
class PluginDeviceDelayChainTest : public PluginDeviceContentsNodeTest {
protected:
    // As in the fixture with all the parts, the slot is filled and attached before the node is
    // built anew. There is no sidechain component and no output chain here, so the plug-in's
    // output reaches the delay directly.
    void SetUp() override {
        PluginDeviceContentsNodeTest::SetUp();
        slot =
            modeltest::withDefaults<core::NestedDeviceChainSlot>(core::NestedDeviceChainSlotClass::getInstance(), 33);
        chainModel = modeltest::withDefaults(new DelayChainModel, core::NestedDeviceChainClass::getInstance(), 34);
        slot->doSetNestedDeviceChain(chainModel.get());
        core::PluginDeviceContentsClass::getInstance()->getOutputFxChainRelationshipDefinition()->initValue(
            contents.get(), slot.get());
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        node->init();
        node->afterInit();
        node->configureProcessFunc();
    }
    void TearDown() override {
        // The chain's node is let go before the slot's node goes, as in the fixture above.
        chainModel->deleteEngineObjectNode();
        PluginDeviceContentsNodeTest::TearDown();
    }
    DelayChain* delay() const { return dynamic_cast<DelayChain*>(node->getOutputEffectChainSlot()->getChain()); }
    // The loudest sample of both channels at the device's output. Looking at the whole chunk finds
    // a leak of even a single frame.
    float peak() {
        float most = 0;
        for (unsigned frame = 0; frame < N; ++frame)
            most = std::max({most, std::fabs(out(0, frame)), std::fabs(out(1, frame))});
        return most;
    }

    SmartPtr<core::NestedDeviceChainSlot> slot;
    SmartPtr<DelayChainModel> chainModel;
};

// A worker command that fails leaves the slot as it was: with another plug-in's output of this audio
// thread in it. None of that chunk may reach the output effect chain, whose delay would play it once the
// plug-in is loaded again.
TEST_F(PluginDeviceDelayChainTest, AfterAFailedWorkerCommandNothingOfTheChunkReachesTheOutputEffectChain) {
    ASSERT_NE(delay(), nullptr);
    ScriptedContext* plugin = plugIn(2, 2);
    // The plug-in is silent in this test from start to end, so a sound at the output can come from
    // nothing but the level written into the slot below.
    plugin->level = 0.0f;
    activate();
    chunk();
    chunk();
    ASSERT_EQ(delay()->chunks, 2);
    EXPECT_EQ(peak(), 0.0f);
    uint8_t* slotBytes = PluginAudioThreadContext::get(0);
    // Both output channels are filled over their full length with 0.75, so reading the slot at
    // whatever frame would show.
    for (int channel = 0; channel < 2; ++channel) {
        auto* samples = reinterpret_cast<float*>(slotBytes + PluginAudioThreadContext::OUTPUT_AUDIO_OFFSET +
                                                 size_t(channel) * PluginAudioThreadContext::CHANNEL_BYTES);
        std::fill(samples, samples + PluginAudioThreadContext::CHANNEL_SAMPLES, 0.75f);
    }
    // The context now returns without writing and without throwing. The node has to ask whether it
    // has failed before it takes the output from the slot.
    plugin->failQuietly = true;
    chunk();
    EXPECT_TRUE(node->isAsleep());
    EXPECT_EQ(delay()->chunks, 2) << "the chain did not run on the failed chunk";
    EXPECT_EQ(peak(), 0.0f);

    // Loaded again (a new IO state): the delay plays what it holds.
    ScriptedContext* again = plugIn(2, 2);
    again->level = 0.0f;
    // Two chunks are needed. The first plays what the delay took in before the failure, and the
    // second plays what it took in during the first.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        chunk();
        EXPECT_EQ(peak(), 0.0f) << "the delay holds nothing of the failed chunk";
    }
    EXPECT_EQ(delay()->chunks, 4);
}

// The contents have no parts here, so even a fully initialised node finds neither a slot nor a
// sidechain component. Port 0 is then the plug-in's own buffer, not a copy of it.
TEST_F(PluginDeviceContentsNodeTest, WithoutPartsTheDeviceReadsThePluginsOwnOutports) {
    node->init();
    node->afterInit();
    EXPECT_EQ(node->getOutputEffectChainSlot(), nullptr);
    EXPECT_EQ(node->getSidechainNode(), nullptr);
    ScriptedContext* plugin = plugIn(4, 2);
    message(core::PluginDeviceContents::SET_SIDECHAIN_INPUT_CHANNELS, engine::Arguments::createWithInt(2, 3));
    activate();
    chunk();
    EXPECT_FLOAT_EQ(out(0, 0), 1.0f);
    EXPECT_EQ(static_cast<engine::AudioOutport*>(node->getOutport(0))->getBuffer(),
              node->getPluginAudioOutport()->getBuffer());
    EXPECT_FLOAT_EQ(plugin->inputs[2][0], 0.0f) << "no sidechain component: its channels are silent";
    EXPECT_FLOAT_EQ(plugin->inputs[3][0], 0.0f);
}

// The records are put right rather than trusted as they come: times are brought into the chunk and
// into rising order, and a key outside the MIDI range drops its record without stopping the ones
// behind it.
TEST_F(PluginDeviceContentsNodeTest, ThePluginsNoteOutputBecomesNoteEvents) {
    ScriptedContext* plugin = plugIn(2, 2, true);
    activate();
    PluginHostEvent on{};
    on.kind = PluginHostEvent::NOTE_ON;
    // Offset 500 becomes frame 127, the last of the chunk, and the event's time is 127 << 8 =
    // 32512, since the low 8 bits are a fraction of a frame.
    on.sampleOffset = 500; // beyond the chunk: clamped to its last frame
    on.data.note = {2, 60, 0.5f, 0};
    PluginHostEvent bad = on;
    bad.data.note.key = 200; // no such key: skipped
    PluginHostEvent midi{};
    midi.kind = PluginHostEvent::MIDI;
    midi.sampleOffset = 3; // earlier than the event before: moved up to it
    // Status 0x82 is a note-off on channel 2, so it ends the note that the first record started.
    // Moved up to frame 127 it still comes after that note-on in the buffer.
    midi.data.midi[0] = 0x80 | 2;
    midi.data.midi[1] = 60;
    plugin->outputEvents = {on, bad, midi};
    chunk();
    auto const* buffer = static_cast<engine::EventBuffer<engine::NoteEvent> const*>(
        static_cast<engine::EventOutport*>(node->getOutport(1))->getEventBuffer());
    ASSERT_GE(buffer->getCount(), 2);
    EXPECT_EQ(buffer->getEvent(0)->type, engine::NoteEvent::NOTE_ON);
    EXPECT_EQ(buffer->getEvent(0)->key, 60);
    EXPECT_EQ(buffer->getEvent(0)->channel, 2);
    EXPECT_EQ(buffer->getEvent(0)->time, int32_t(N - 1) << 8);
    EXPECT_EQ(buffer->getEvent(1)->type, engine::NoteEvent::NOTE_OFF);
    EXPECT_EQ(buffer->getEvent(1)->time, int32_t(N - 1) << 8);
}

// A host writes the output event count into its slot, and may write any number there: the node reads at
// most the slot's 256 records, and its audio and what it makes of the records it reads are those of a sound
// count. The record just past the array (the first bytes of the automation area, which a host can write as
// well) holds a note on channel 2, which must never be read.
TEST_F(PluginDeviceContentsNodeTest, TheOutputEventCountAHostWritesIsBoundedByTheSlotsArray) {
    struct Case {
        char const* what;
        int32_t count;
        int notes; // the note-ons the node makes of the records it reads
    };
    Case const cases[] = {
        {"three", 3, 3},                    // a count a sound host writes
        {"the array's 256", 256, 256},      // every record
        {"one past the array", 257, 256},   // the record past the array stays unread
        {"100,000", 100000, 256},           // far past the slot and the mapping
        {"-1", -1, 0},                      // none
        {"the lowest int32", INT32_MIN, 0}, // none
    };
    uint8_t* slot = PluginAudioThreadContext::get(0);
    ASSERT_NE(slot, nullptr);
    // The records are written straight into the slot, because the scripted context's own way of
    // adding events could not put one past the end of the array.
    auto* records = reinterpret_cast<PluginHostEvent*>(slot + PluginAudioThreadContext::OUTPUT_EVENTS_OFFSET);
    // Holds the assumption of this test at compile time: record 256 begins exactly where the
    // automation area does.
    static_assert(PluginAudioThreadContext::OUTPUT_EVENTS_OFFSET + 256 * sizeof(PluginHostEvent) ==
                  PluginAudioThreadContext::AUTOMATION_EVENTS_OFFSET);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        ScriptedContext* plugin = plugIn(2, 2, true);
        plugin->level = 0.5f;
        activate();
        // 256 note-ons on distinct keys of channels 0 and 1, and the one past the array on channel 2.
        for (int i = 0; i <= 256; ++i) {
            // Keys 0 to 127 on channel 0 are records 0 to 127, and the same keys on channel 1 are
            // records 128 to 255. No key repeats, so the node has no held note to end and makes
            // one event per record.
            PluginHostEvent on{};
            on.kind = PluginHostEvent::NOTE_ON;
            on.data.note = {int16_t(i < 256 ? i / 128 : 2), int16_t(i % 128), 0.5f, 0};
            records[i] = on;
        }
        plugin->writesOutputCount = true;
        plugin->outputCount = c.count;
        chunk();
        auto const* notes = static_cast<engine::EventBuffer<engine::NoteEvent> const*>(
            static_cast<engine::EventOutport*>(node->getOutport(1))->getEventBuffer());
        int noteOns = 0;
        for (unsigned i = 0; i < notes->getCount(); ++i) {
            engine::NoteEvent const* event = notes->getEvent(i);
            // Only the record behind the array has channel 2, so one such event is proof of a read
            // past the end.
            EXPECT_NE(event->channel, 2) << "a record past the slot's array was read";
            noteOns += event->type == engine::NoteEvent::NOTE_ON ? 1 : 0;
        }
        EXPECT_EQ(noteOns, c.notes);
        EXPECT_EQ(notes->getCount(), unsigned(c.notes)) << "nothing but the records' note-ons";
        // An odd count is not treated as a dead host: the node stays awake and the audio of the
        // same chunk is played unchanged.
        EXPECT_FALSE(node->isAsleep());
        for (unsigned frame : {0u, 5u, N - 1}) {
            EXPECT_FLOAT_EQ(out(0, frame), 0.5f);
            EXPECT_FLOAT_EQ(out(1, frame), 0.5f);
        }
    }
}

// Makes a note record at sample offset 0, the rest zeroed. The expression type matters for
// NOTE_EXPRESSION records; note-ons and note-offs leave it at 0.
PluginHostEvent noteRecord(uint16_t kind, int channel, int key, float value, uint8_t expression = 0) {
    PluginHostEvent record{};
    record.kind = kind;
    record.data.note = {int16_t(channel), int16_t(key), value, expression};
    return record;
}

// Returns copies, because the port's buffer is used again in the next chunk.
std::vector<engine::NoteEvent> noteEventsOf(core::PluginDeviceContentsNode& node) {
    auto const* buffer = static_cast<engine::EventBuffer<engine::NoteEvent> const*>(
        static_cast<engine::EventOutport*>(node.getOutport(1))->getEventBuffer());
    std::vector<engine::NoteEvent> events;
    for (unsigned i = 0; i < buffer->getCount(); ++i)
        events.push_back(*buffer->getEvent(i));
    return events;
}

// A plug-in's velocities and pressures are its own (a VST 3 plug-in may report velocities in 0..127, a
// host write anything): each reaches the note events in [0, 1], NaN as 0, and every note it started is
// ended. Six note-ons on keys 60 to 65 with the table's values, pressures on keys 60 and 61, then the
// note-offs with the same values, then the chunks in which the pressures' ramp ends fall due.
TEST_F(PluginDeviceContentsNodeTest, ThePluginsNoteValuesReachTheNoteEventsInZeroToOne) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct Value {
        float written;
        float seen;
    };
    // The values as written and as they arrive: what is above 1 or infinite becomes 1, what is
    // negative becomes 0, and NaN, which no comparison would clamp, becomes 0 as well.
    Value const velocities[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {127.0f, 1.0f}, {-1.0f, 0.0f}, {inf, 1.0f}, {nan, 0.0f}};
    Value const pressures[] = {{nan, 0.0f}, {3.0f, 1.0f}};
    ScriptedContext* plugin = plugIn(2, 2, true);
    activate();
    std::vector<PluginHostEvent> ons, offs;
    for (int i = 0; i < 6; ++i) {
        ons.push_back(noteRecord(PluginHostEvent::NOTE_ON, 0, 60 + i, velocities[i].written));
        offs.push_back(noteRecord(PluginHostEvent::NOTE_OFF, 0, 60 + i, velocities[i].written));
    }
    // The pressures follow the note-ons in the same chunk, so the keys they belong to are already
    // held.
    for (int i = 0; i < 2; ++i)
        ons.push_back(
            noteRecord(PluginHostEvent::NOTE_EXPRESSION, 0, 60 + i, pressures[i].written, PluginHostEvent::PRESSURE));
    std::vector<engine::NoteEvent> events;
    // 20 ms of ramp are 960 samples: the ramp ends are out by the tenth chunk of 128.
    for (int c = 0; c < 10; ++c) {
        // The notes start in the first chunk and end in the second. The remaining eight chunks add
        // no records; what they bring out is what the node still had to send.
        plugin->outputEvents = c == 0 ? ons : c == 1 ? offs : std::vector<PluginHostEvent>{};
        chunk();
        // Collected chunk by chunk, since a later chunk replaces the events of the one before.
        for (engine::NoteEvent const& e : noteEventsOf(*node))
            events.push_back(e);
    }
    int started[128] = {}, ended[128] = {}, pressured[128] = {};
    for (engine::NoteEvent const& e : events) {
        SCOPED_TRACE(::testing::Message() << "type " << e.type << ", key " << e.key);
        // Has to stop the test on failure, because the key is about to be used as an index into
        // the table of velocities.
        ASSERT_TRUE(e.key >= 60 && e.key < 66);
        float const value = e.transition.value;
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
        int const i = e.key - 60;
        if (e.type == engine::NoteEvent::NOTE_ON) {
            ++started[e.key];
            EXPECT_EQ(value, velocities[i].seen);
        } else if (e.type == engine::NoteEvent::NOTE_OFF) {
            ++ended[e.key];
            EXPECT_EQ(value, velocities[i].seen);
        } else {
            ASSERT_EQ(e.type, engine::NoteEvent::PRESSURE);
            // Just keys 60 and 61 were given a pressure, and the table has no third entry to
            // compare with.
            ASSERT_LT(i, 2);
            ++pressured[e.key];
            EXPECT_EQ(value, pressures[i].seen);
        }
    }
    // Exactly one start and one end per key. A note-on with an odd velocity must not be lost, or
    // its note-off would have nothing to end, nor may a note be ended twice.
    for (int key = 60; key < 66; ++key) {
        EXPECT_EQ(started[key], 1) << key;
        EXPECT_EQ(ended[key], 1) << key;
    }
    // Each pressure and its ramp end.
    EXPECT_EQ(pressured[60], 2);
    EXPECT_EQ(pressured[61], 2);
}

// The note outport has room, made before the audio thread uses it, for every note event a chunk's 256
// output records can make: nothing is allocated or freed on the chunk's thread, and nothing is lost of
// the notes. 256 note-ons on held keys make 512 events (the end of each held note and its new start).
// Pressures on a key held on all 16 channels make 16 updates each, far beyond the room: they go on only
// while the room for the notes after them is kept, so the 16 note-offs behind them all arrive.
TEST_F(PluginDeviceContentsNodeTest, AChunksNoteOutputAllocatesNothingAndLosesNoNote) {
    struct Case {
        char const* what;
        std::vector<PluginHostEvent> held;  // the first chunk's records
        std::vector<PluginHostEvent> chunk; // the counted chunk's
        unsigned events;                    // what the counted chunk makes, 0 for not checked
        int ends;                           // its note-offs
    };
    // Each list stays within the slot's 256 records: 2 channels of 128 keys, or 240 pressures and
    // 16 note-offs. The pressures come first, so that they could use up the room that the ends
    // need.
    std::vector<PluginHostEvent> onEveryKey, pressuresThenEnds, onKey60;
    for (int i = 0; i < 256; ++i)
        onEveryKey.push_back(noteRecord(PluginHostEvent::NOTE_ON, i / 128, i % 128, 0.5f));
    for (int channel = 0; channel < 16; ++channel)
        onKey60.push_back(noteRecord(PluginHostEvent::NOTE_ON, channel, 60, 0.5f));
    for (int i = 0; i < 240; ++i)
        pressuresThenEnds.push_back(
            noteRecord(PluginHostEvent::NOTE_EXPRESSION, i % 16, 60, float(i) / 240.0f, PluginHostEvent::PRESSURE));
    for (int channel = 0; channel < 16; ++channel)
        pressuresThenEnds.push_back(noteRecord(PluginHostEvent::NOTE_OFF, channel, 60, 0.5f));
    // The same as MIDI records: polyphonic key pressure (0xA0), then note-offs (0x80).
    std::vector<PluginHostEvent> midiPressuresThenEnds;
    // Packs status, key and value into the three bytes of a MIDI record, at sample offset 0.
    auto midi = [](uint8_t status, int key, int value) {
        PluginHostEvent record{};
        record.kind = PluginHostEvent::MIDI;
        record.data.midi[0] = status;
        record.data.midi[1] = uint8_t(key);
        record.data.midi[2] = uint8_t(value);
        return record;
    };
    for (int i = 0; i < 240; ++i)
        midiPressuresThenEnds.push_back(midi(uint8_t(0xA0 | (i % 16)), 60, i % 128));
    for (int channel = 0; channel < 16; ++channel)
        midiPressuresThenEnds.push_back(midi(uint8_t(0x80 | channel), 60, 64));
    Case const cases[] = {
        {"256 note-ons on held keys", onEveryKey, onEveryKey, 512, 256},
        {"240 pressures on a key held on 16 channels, then its 16 ends", onKey60, pressuresThenEnds, 0, 16},
        {"240 MIDI key pressures on a key held on 16 channels, then its 16 note-offs", onKey60, midiPressuresThenEnds,
         0, 16},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each case, so that room which an earlier case might have gained does not
        // help a later one.
        node.reset(new core::PluginDeviceContentsNode(contents.get()));
        ScriptedContext* plugin = plugIn(2, 2, true);
        activate();
        // This chunk starts the notes to be held and is not counted. It also lets the scripted
        // context's vectors take their size.
        plugin->outputEvents = c.held;
        chunk();
        ASSERT_EQ(noteEventsOf(*node).size(), c.held.size());
        // Assigning the vector may allocate, so it is done before the counting starts.
        plugin->outputEvents = c.chunk;
        enginetest::startCountingAllocationsOnThisThread();
        chunk();
        // Read straight after the chunk. Copying the events out below allocates and must not be
        // counted.
        long const allocations = enginetest::stopCountingAllocations();
        long const frees = enginetest::countedFrees();
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        std::vector<engine::NoteEvent> const events = noteEventsOf(*node);
        if (c.events != 0) {
            ASSERT_EQ(events.size(), c.events);
        }
        int ends = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            ends += events[i].type == engine::NoteEvent::NOTE_OFF ? 1 : 0;
            if (c.events != 0) {
                // Per record: the held note's end, then the new start, of the record's key.
                EXPECT_EQ(events[i].type, i % 2 == 0 ? engine::NoteEvent::NOTE_OFF : engine::NoteEvent::NOTE_ON) << i;
                // The channel and key give back the record's number, so event 300 has to belong to
                // record 150: channel 1, key 22. This shows that the records are handled in order
                // and that none is left out.
                EXPECT_EQ(events[i].channel * 128 + events[i].key, int(i / 2)) << i;
            }
        }
        EXPECT_EQ(ends, c.ends);
    }
}

// A parameter node with a new value in every chunk, as one under automation.
class MovingParameter : public core::EngineObjectNode {
public:
    MovingParameter(core::PluginDeviceContentsNode* contents, int index)
        : EngineObjectNode(nullptr), mContents(contents), mIndex(index) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MovingParameter::processf);
    }
    void processf(engine::Context const*) {
        // The step of 0.01 is far above the limit under which equal values are dropped, and the
        // fall back to 0 keeps the value inside 0..1. Each chunk therefore has a new value to
        // queue.
        mValue = mValue > 0.9f ? 0.0f : mValue + 0.01f;
        mContents->sendParameterValueToPlugin(0, mIndex, mValue, false);
    }

private:
    core::PluginDeviceContentsNode* mContents;
    int mIndex;
    float mValue = 0;
};

// Puts a heavy chunk together: 300 moving parameters, note input in MPE mode, and a plug-in that
// starts the same note again in each chunk. After three uncounted chunks, fifty more have to run
// without an allocation.
TEST_F(PluginDeviceContentsNodeTest, AChunkAllocatesNothingAndEveryParameterIsCalled) {
    ScriptedContext* plugin = plugIn(2, 2, true);
    PluginHostEvent on{};
    on.kind = PluginHostEvent::NOTE_ON;
    on.data.note = {0, 64, 0.5f, 0};
    plugin->outputEvents = {on};
    message(core::PluginDeviceContents::SET_FORCE_MPE, engine::Arguments::createWithBool(true));
    engine::EventOutport notes{12, 256};
    node->connectInport(1, &notes);
    std::vector<std::unique_ptr<MovingParameter>> parameters;
    for (int i = 0; i < 300; ++i) {
        parameters.emplace_back(new MovingParameter(node.get(), i));
        parameters.back()->configureProcessFunc();
        // The node gets a bare pointer, while the vector keeps the ownership for the time of this
        // test.
        node->doAddChildNode(core::PluginDeviceContents::PARAMETERS, parameters.back().get(), size_t(i));
    }
    activate();
    auto* buffer = static_cast<engine::EventBuffer<engine::NoteEvent>*>(notes.getEventBuffer());
    // Fifteen notes, as many as MPE has member channels here, start in chunk 0. The later chunks
    // change their transposition by tenths, so the converter has expressions to send throughout.
    auto expressions = [&](int chunkIndex) {
        buffer->clear();
        for (int key = 40; key < 55; ++key) {
            engine::NoteEvent event;
            event.type = chunkIndex == 0 ? engine::NoteEvent::NOTE_ON : engine::NoteEvent::TRANSPOSE;
            event.key = key;
            event.transition.value = float(chunkIndex % 10) / 10.0f;
            buffer->addEvent(event);
        }
    };
    // The first chunks start the plug-in and the notes and let the vectors grow to the size they
    // need.
    for (int i = 0; i < 3; ++i) {
        expressions(i);
        chunk();
    }
    ASSERT_EQ(plugin->automation.size(), 300u) << "beyond the 256 reserved, every parameter is called";
    enginetest::startCountingAllocationsOnThisThread();
    for (int i = 3; i < 53; ++i) {
        expressions(i);
        chunk();
    }
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(plugin->automation.size(), 300u);
    // The nodes are taken out before the local vector deletes them. The contents' node would
    // otherwise still hold them when the fixture takes it down.
    node->doClearChildNodes(core::PluginDeviceContents::PARAMETERS);
}

// Parameter nodes under the contents' node: what each chunk queues for the plug-in.
class PluginParameterNodeTest : public PluginDeviceContentsNodeTest {
protected:
    // The plug-in is loaded and allowed to run before a parameter is added, so that parameter()
    // can run a chunk of its own.
    void SetUp() override {
        PluginDeviceContentsNodeTest::SetUp();
        plugin = plugIn();
        activate();
        recorderModel = modeltest::withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
        recorder = std::make_unique<core::TrackRecorderNode>(recorderModel.get(), nullptr);
    }
    void TearDown() override {
        // The contents' node owns the children it still holds.
        node->doClearChildNodes(core::PluginDeviceContents::PARAMETERS);
        parameters.clear();
        recorder.reset();
        PluginDeviceContentsNodeTest::TearDown();
    }
    // A parameter of plug-in index 7 at 0.5, under the contents' node.
    core::PluginDeviceParameterAtomNode* parameter(bool vst3) {
        SmartPtr<core::PluginDeviceParameterAtom> atom;
        if (vst3)
            atom = modeltest::withDefaults<core::Vst3PluginDeviceParameterAtom>(
                core::Vst3PluginDeviceParameterAtomClass::getInstance(), 41);
        else
            atom = modeltest::withDefaults<core::Vst2PluginDeviceParameterAtom>(
                core::Vst2PluginDeviceParameterAtomClass::getInstance(), 42);
        // The qualified names call the base class's setters directly, and the values are in place
        // before the node is made from the atom.
        atom->PluginDeviceParameterAtomBase::doSetPluginParamIndex(7);
        atom->PluginDeviceParameterAtomBase::doSetGuiValue(0.5);
        // The node refers to its atom, so the atom is kept until the fixture goes.
        atoms.push_back(atom);
        parameters.emplace_back(new core::PluginDeviceParameterAtomNode(atom.get()));
        auto* made = static_cast<core::PluginDeviceParameterAtomNode*>(parameters.back().get());
        node->doAddChildNode(core::PluginDeviceContents::PARAMETERS, made, 0);
        made->setTrackRecorderNode(recorder.get());
        send(made, core::ValueAtom::SET_ALLOW_AUTOMATION, engine::Arguments::createWithBool(true));
        // Runs the chunk in which the new parameter sends what it has to send at first. A test
        // then sees nothing but the changes it makes itself.
        chunk();
        return made;
    }
    // Has the same ownership rule as message(): the node reads the arguments and they are deleted
    // here.
    static void send(core::EngineObjectNode* to, unsigned int id, engine::Arguments* arguments) {
        to->onMessage(id, arguments);
        delete arguments;
    }
    // Message 2 as the atom sends it.
    static void value(core::EngineObjectNode* to, double v, bool preset, bool fromPlugin) {
        send(to, core::PluginDeviceParameterAtom::SET_GUI_VALUE,
             engine::Arguments::createWithDouble(v)->addBool(preset)->addBool(fromPlugin));
    }
    // The automation events of the next chunk as (value, index, offset and mark).
    std::vector<std::tuple<float, int, int>> sent() {
        plugin->automation.clear();
        chunk();
        std::vector<std::tuple<float, int, int>> events;
        for (PluginAutomationEvent const& e : plugin->automation)
            events.emplace_back(e.value, e.parameterIndex, e.sampleOffsetAndFlags);
        return events;
    }
    using Sent = std::vector<std::tuple<float, int, int>>;

    ScriptedContext* plugin = nullptr;
    std::vector<SmartPtr<core::PluginDeviceParameterAtom>> atoms;
    std::vector<std::unique_ptr<core::EngineObjectNode>> parameters;
    SmartPtr<core::TrackRecorder> recorderModel;
    std::unique_ptr<core::TrackRecorderNode> recorder;
};

TEST_F(PluginParameterNodeTest, ValuesReachThePluginOnceAndItsOwnAreNotEchoed) {
    struct Case {
        char const* what;
        bool vst3;
        double v;
        bool preset, fromPlugin;
        Sent expected;
    };
    // The value 0.1 has no exact single-precision form. The plug-in gets the nearest one, and the
    // rounding must not look like another change in the chunk after it.
    Case const cases[] = {
        {"an application value", false, 0.25, false, false, {{0.25f, 7, 0}}},
        {"a VST 2 plug-in's own value is not sent back", false, 0.25, true, true, {}},
        {"a VST 3 plug-in's own value goes once, marked", true, 0.25, true, true, {{0.25f, 7, 0x8000}}},
        {"also when it is not exact in single precision", true, 0.1, true, true, {{0.1f, 7, 0x8000}}},
        {"a preset's value", true, 0.75, true, false, {{0.75f, 7, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        core::PluginDeviceParameterAtomNode* p = parameter(c.vst3);
        value(p, c.v, c.preset, c.fromPlugin);
        EXPECT_EQ(sent(), c.expected);
        EXPECT_EQ(sent(), Sent{}) << "nothing more while the value stands";
        // The plug-in's own value waits in the node until it has been sent. It must be gone
        // afterwards, or it would be sent again.
        EXPECT_EQ(p->getPendingPluginValue(), core::PluginDeviceParameterAtomNode::NO_PENDING_VALUE);
        // Takes the parameter out of the node, so that the next case has one parameter alone under
        // the same index 7.
        node->doClearChildNodes(core::PluginDeviceContents::PARAMETERS);
    }
}

// While the user drags a control in the plug-in's window, a value from the application would pull
// against the drag. So 0.9 is held back, and the plug-in's 0.3 goes out marked as known. When the
// edit ends, the 0.9 does not come up again.
TEST_F(PluginParameterNodeTest, DuringAnEditInThePluginsEditorOnlyThePluginsValueGoes) {
    core::PluginDeviceParameterAtomNode* p = parameter(true);
    send(p, core::PluginDeviceParameterAtom::SET_EDITING_IN_PLUGIN_EDITOR, engine::Arguments::createWithBool(true));
    value(p, 0.9, false, false);
    EXPECT_EQ(sent(), Sent{}) << "no pending plug-in value: nothing";
    value(p, 0.3, false, true);
    EXPECT_EQ(sent(), (Sent{{0.3f, 7, 0x8000}}));
    send(p, core::PluginDeviceParameterAtom::SET_EDITING_IN_PLUGIN_EDITOR, engine::Arguments::createWithBool(false));
    EXPECT_EQ(sent(), Sent{});
    // Sent outside an edit, so the silence that follows is due to this mark alone.
    send(p, core::PluginDeviceParameterAtom::SET_IS_OBSOLETE, engine::Arguments::createWithBool(true));
    value(p, 0.6, false, false);
    EXPECT_EQ(sent(), Sent{}) << "an obsolete parameter sends nothing";
}

// No chunk is run between the values, so the recorder's list keeps growing and the index taken
// before a change is that of the new entry.
TEST_F(PluginParameterNodeTest, OnlyApplicationAndEditTimeValuesAreRecordedWithTheirPreviousValue) {
    struct Case {
        char const* what;
        bool preset, fromPlugin;
        bool recorded;
    };
    Case const cases[] = {
        {"an application value", false, false, true},
        {"a plug-in value during an edit", false, true, true},
        {"a preset assignment", true, false, false},
        {"a plug-in value outside an edit", true, true, false},
    };
    core::PluginDeviceParameterAtomNode* p = parameter(true);
    double previous = 0.5;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        size_t const before = recorder->getPendingAutomationChangeCount();
        double const v = previous + 0.1;
        value(p, v, c.preset, c.fromPlugin);
        ASSERT_EQ(recorder->getPendingAutomationChangeCount(), before + (c.recorded ? 1 : 0));
        if (c.recorded) {
            auto const& entry = recorder->getPendingAutomationChange(before);
            EXPECT_NEAR(entry.newValue, v, 1e-6);
            EXPECT_NEAR(entry.previousValue, previous, 1e-6);
        }
        // Moves on for unrecorded values too. The steps are 0.5, 0.6, 0.7, 0.8 and 0.9, and the
        // second entry has to name 0.6 as its previous value.
        previous = v;
    }
}

// An unmodulated parameter has nothing to compute until its value changes, so its node is disabled
// after sending. With a modulation the value can move in any chunk, and it has to stay enabled.
TEST_F(PluginParameterNodeTest, AnUnmodulatedParameterSleepsBetweenChangesAndModulationIsClamped) {
    core::PluginDeviceParameterAtomNode* p = parameter(false);
    EXPECT_TRUE(p->isDisabled()) << "settled after its first chunk";
    value(p, 0.8, false, false);
    EXPECT_FALSE(p->isDisabled());
    EXPECT_EQ(sent(), (Sent{{0.8f, 7, 0}}));
    EXPECT_TRUE(p->isDisabled());

    // The smallest thing a mapping can read from: one mono outport and nothing to process.
    struct Source : engine::Processable {
        engine::AudioOutport out{N, 1};
        engine::Outport* getOutport(unsigned int) override { return &out; }
        void connectInport(unsigned int, engine::Outport const*) override {}
        void onMessage(unsigned int, engine::Arguments const*) override {}
    } source;
    auto mapping =
        modeltest::withDefaults<core::DeviceModulationMapping>(core::DeviceModulationMappingClass::getInstance());
    // With the full amount the source's 1.0 is added whole to the parameter's 0.8. The sum of 1.8
    // is above the range, so the plug-in gets 1.
    mapping->DeviceModulationMappingBase::doSetAmount(1.0);
    core::DeviceModulationMappingNode mappingNode(mapping.get());
    mappingNode.setParentProcessable(&source);
    p->addChildNode(0, &mappingNode, 0);
    float const one = 1.0f;
    // Writes one value that stands for the whole chunk, so the modulation is constant.
    source.out.getBuffer()->afterCompressedWrite<1>(&one);
    EXPECT_EQ(sent(), (Sent{{1.0f, 7, 0}})) << "0.8 + 1 is clamped to 1";
    EXPECT_FALSE(p->isDisabled()) << "a modulated parameter stays awake";
    // The mapping's node is a local of this test and is taken out before it goes.
    p->clearChildNodes(0);
}

// The converter alone: one chunk of notes in, the plug-in's MIDI bytes out.
class PluginNoteToMidiTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = layout(0, 2, false);
        plugin = SmartPtr<ScriptedContext>(new ScriptedContext(state.get(), &journal));
        // The slot stays bound from here to TearDown, so the converter can write its events and
        // run() can read them without a chunk being processed.
        plugin->beginCallsFromAudioThread(0);
        converter.setAudioContext(plugin.get());
        converter.setNoteInput(&input);
        context.setSampleRate(RATE);
        context.setLen(N);
    }
    void TearDown() override { plugin->endCallsFromAudioThread(); }

    // Adds a note event for the next run(). The time is in 1/256 of a frame, so frame 4 becomes
    // 1024.
    void note(int32_t type, int channel, int key, float value, int frame = 0, int transition = 0) {
        engine::NoteEvent event;
        event.time = frame << 8;
        event.type = type;
        event.channel = channel;
        event.key = key;
        event.transition.value = value;
        event.transition.transitionTimeInSamples = transition;
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(input.getEventBuffer())->addEvent(event);
    }
    // The MIDI bytes of one chunk, three per event (sysex: its length then its bytes).
    Bytes run() {
        converter.process(&context);
        input.getEventBuffer()->clear();
        Bytes bytes;
        for (int i = 0; i < plugin->getNumInputEvents(); ++i) {
            PluginHostEvent const& e = plugin->getInputEvents()[i];
            if (e.kind == PluginHostEvent::MIDI) {
                bytes.insert(bytes.end(), {e.data.midi[0], e.data.midi[1], e.data.midi[2]});
            } else if (e.kind == PluginHostEvent::SYSEX) {
                bytes.push_back(e.sysexSize);
                bytes.insert(bytes.end(), e.data.sysex, e.data.sysex + e.sysexSize);
            } else if (e.kind == PluginHostEvent::NOTE_EXPRESSION) {
                // The leading -4 cannot be a MIDI status byte, so a note expression stands out in
                // the list. The value is in hundredths: a tuning of 0.25 reads as 25.
                bytes.insert(bytes.end(), {-4, e.data.note.expressionType, e.data.note.key,
                                           int(std::lround(e.data.note.value * 100))});
            }
        }
        return bytes;
    }
    // The expected MPE set-up as twelve control changes. Controllers 100 and 101 select a
    // registered parameter, 6 and 38 set it. Parameter 6 on channel 0 announces 15 member
    // channels; parameter 0, the pitch bend range, is then set to r semitones on channel 0 and on
    // member channel 1.
    static Bytes setup(int r) {
        return {0xB0, 100, 6, 0xB0, 101, 0, 0xB0, 6,   15, 0xB0, 38,  0, 0xB0, 100, 0, 0xB0, 101, 0,
                0xB0, 6,   r, 0xB0, 38,  0, 0xB1, 100, 0,  0xB1, 101, 0, 0xB1, 6,   r, 0xB1, 38,  0};
    }

    PrivateAudioMemory memory;
    std::vector<std::string> journal;
    SmartPtr<PluginIOState> state;
    SmartPtr<ScriptedContext> plugin;
    engine::EventOutport input{12, 512};
    engine::Context context;
    core::PluginNoteToMidiConverter converter;
};

// Without a range being set it is 48 semitones. A new range sends the whole set-up again, not just
// the part that changed.
TEST_F(PluginNoteToMidiTest, TheMpeSetUpGoesOnceAndAgainAfterARangeChange) {
    converter.setModes(true, false);
    EXPECT_EQ(run(), setup(48));
    EXPECT_EQ(run(), Bytes{});
    converter.setPitchBendRange(24);
    EXPECT_EQ(run(), setup(24));
    converter.setModes(false, false);
    converter.clearSetupSent();
    EXPECT_EQ(run(), Bytes{}) << "plain MIDI has no set-up";
}

// A velocity does not go below 1, since a MIDI note-on with velocity 0 means a note-off; NaN ends
// there as well. Pan has its centre at 64 and 64 steps to each side, so 0.5 gives 96, and the 128
// that 1.0 would give is held at 127.
TEST_F(PluginNoteToMidiTest, ValueMappings) {
    struct Case {
        float value;
        int velocity, pan;
    };
    Case const cases[] = {{0.0f, 1, 64}, {0.5f, 64, 96}, {1.0f, 127, 127}, {-1.0f, 1, 0}, {-0.5f, 1, 32}};
    for (Case const& c : cases) {
        EXPECT_EQ(core::PluginNoteToMidiConverter::midiVelocity(c.value), c.velocity) << c.value;
        EXPECT_EQ(core::PluginNoteToMidiConverter::bipolar7Bit(c.value), c.pan) << c.value;
    }
    EXPECT_EQ(core::PluginNoteToMidiConverter::midiVelocity(NAN), 1);
    struct Bend {
        float semitones;
        int lsb, msb;
    };
    for (Bend const& b : {Bend{48, 0x7F, 0x7F}, Bend{-48, 0x00, 0x00}, Bend{0, 0x00, 0x40}}) {
        // The result is signed, from -8192 to 8191, and the centre is added before the high byte
        // is taken. A full bend up is (8191 + 8192) >> 7 = 127. The low 7 bits need no such shift,
        // because 8192 is a multiple of 128.
        int const w = core::PluginNoteToMidiConverter::pitchBend(b.semitones, 48);
        EXPECT_EQ(w & 0x7F, b.lsb) << b.semitones;
        EXPECT_EQ((w + 8192) >> 7, b.msb) << b.semitones;
    }
}

// In MPE the channel of a sounding note belongs to it alone, so the bend, pan, timbre and pressure
// can be set on it before the note starts. Sent after the note-on they would be heard as a jump.
TEST_F(PluginNoteToMidiTest, MpeNotesGetMemberChannelsWithTheirExpressionsFirst) {
    converter.setModes(true, false);
    // Takes the set-up messages out of the way, so that the next list holds the note alone.
    run();
    note(engine::NoteEvent::NOTE_ON, 0, 60, 1.0f, 4);
    note(engine::NoteEvent::TRANSPOSE, 0, 60, 48.0f, 4);
    note(engine::NoteEvent::PAN, 0, 60, -1.0f, 4);
    // The note's expressions (queued at the offset) go out before its note-on, on member channel 1.
    EXPECT_EQ(run(), (Bytes{0xE1, 0x7F, 0x7F, 0xB1, 10, 0, 0xB1, 74, 64, 0xD1, 0, 0, 0x91, 60, 127}));
    note(engine::NoteEvent::TRANSPOSE, 0, 60, 0.0f, 0);
    EXPECT_EQ(run(), Bytes{}) << "queued values go out at the next chunk's start";
    EXPECT_EQ(run(), (Bytes{0xE1, 0x00, 0x40}));
    note(engine::NoteEvent::NOTE_OFF, 0, 60, 0.0f, 0);
    EXPECT_EQ(run(), (Bytes{0x81, 60, 1}));

    // With channels 1-15 busy a note keeps its own channel.
    for (int key = 0; key < 15; ++key)
        note(engine::NoteEvent::NOTE_ON, 0, key, 0.5f, 0);
    run();
    note(engine::NoteEvent::NOTE_ON, 3, 100, 0.5f, 0);
    Bytes const busy = run();
    // Expressions may stand before the note-on, so the last three bytes are looked at, and they
    // have to exist first.
    ASSERT_GE(busy.size(), 3u);
    EXPECT_EQ((Bytes{busy[busy.size() - 3], busy[busy.size() - 2], busy[busy.size() - 1]}), (Bytes{0x93, 100, 64}));
}

// The plain mode: notes keep their channels, and a key that is struck again while held is ended
// first, so that starts and ends stay paired for the plug-in.
TEST_F(PluginNoteToMidiTest, PlainNotesWrappedMidiSysexAndPressure) {
    note(engine::NoteEvent::NOTE_ON, 2, 64, 0.0f, 1);
    note(engine::NoteEvent::NOTE_ON, 2, 64, 0.5f, 2);
    EXPECT_EQ(run(), (Bytes{0x92, 64, 1, 0x82, 64, 0, 0x92, 64, 64})) << "a repeated note-on ends the note first";
    EXPECT_EQ(run(), Bytes{}) << "a held key's pressure starts at 0, which is not sent";
    note(engine::NoteEvent::PRESSURE, 2, 64, 0.5f, 0);
    EXPECT_EQ(run(), Bytes{}) << "queued values go out at the next chunk's start";
    EXPECT_EQ(run(), (Bytes{0xA2, 64, 64})) << "pressure as polyphonic key pressure";
    EXPECT_EQ(run(), Bytes{}) << "an unchanged value is not sent again";

    engine::NoteEvent wrapped;
    wrapped.type = engine::NoteEvent::WRAPPED_MIDI;
    wrapped.channel = 5;
    // The bytes are packed from the low end: status 0xB0, controller 7 and value 100. The status
    // has channel 0, and the event's channel 5 turns it into 0xB5.
    wrapped.midi = 0xB0 | (7 << 8) | (100 << 16);
    static_cast<engine::EventBuffer<engine::NoteEvent>*>(input.getEventBuffer())->addEvent(wrapped);
    EXPECT_EQ(run(), (Bytes{0xB5, 7, 100})) << "a channel message gets the channel it came on";

    for (int length : {15, 16}) {
        engine::NoteEvent sysex;
        sysex.type = engine::NoteEvent::SYSEX;
        // For a sysex event this field holds the length in bytes, and the data lies in the
        // reserved bytes.
        sysex.midi = length;
        for (int i = 0; i < length; ++i)
            sysex.reserved[i] = static_cast<unsigned char>(i == 0 ? 0xF0 : i == length - 1 ? 0xF7 : i);
        static_cast<engine::EventBuffer<engine::NoteEvent>*>(input.getEventBuffer())->addEvent(sysex);
    }
    Bytes const passed = run();
    // One byte for the length and 15 for the message. Nothing is cut: the longer message is left
    // out as a whole.
    ASSERT_EQ(passed.size(), 16u) << "15 bytes pass, 16 do not";
    EXPECT_EQ(passed[0], 15);
    EXPECT_EQ(passed[1], 0xF0);
    EXPECT_EQ(passed[15], 0xF7);
}

// In this mode the expressions travel as records of their own beside the MIDI notes. The note-on
// goes out in its chunk and the expressions in the next one, including those that were not set,
// which start at 0.
TEST_F(PluginNoteToMidiTest, NoteExpressionModeWritesKindFourRecords) {
    converter.setModes(false, true);
    note(engine::NoteEvent::NOTE_ON, 0, 60, 1.0f, 0);
    note(engine::NoteEvent::TRANSPOSE, 0, 60, 0.25f, 0);
    note(engine::NoteEvent::AMPLITUDE, 0, 60, 0.5f, 0);
    EXPECT_EQ(run(), (Bytes{0x90, 60, 127}));
    // Tuning, volume, pan, timbre, pressure in that order (record types 2, 0, 1, 3, 4).
    EXPECT_EQ(run(), (Bytes{-4, 2, 60, 25, -4, 0, 60, 50, -4, 1, 60, 0, -4, 3, 60, 0, -4, 4, 60, 0}));
    EXPECT_EQ(run(), Bytes{});
}

// 300 note-ons in a chunk meet a waiting list of 255, so 45 are dropped. The first ones are kept,
// as key 0 on channel 0 shows, and the count lets the loss be seen.
TEST_F(PluginNoteToMidiTest, BeyondTwoHundredFiftyFiveWaitingNotesTheExcessIsDroppedAndCounted) {
    for (int i = 0; i < 300; ++i)
        note(engine::NoteEvent::NOTE_ON, 0, i % 128, 0.5f, 0);
    run();
    EXPECT_EQ(converter.getDroppedNotes(), 45u);
    EXPECT_TRUE(converter.isKeyOn(0, 0));
}

// When a channel gets another source, the old source will not send the note-offs for what it
// started. The converter therefore ends the keys held on that channel itself, in rising order, and
// then clears the mark so that they are ended once.
TEST_F(PluginNoteToMidiTest, AChangedRoutingEndsTheChannelsKeysWithVelocity64) {
    core::EngineDeviceMidiNoteDestinationNode destination(nullptr);
    converter.setMidiNoteDestination(&destination);
    note(engine::NoteEvent::NOTE_ON, 3, 60, 1.0f, 0);
    note(engine::NoteEvent::NOTE_ON, 3, 62, 1.0f, 0);
    EXPECT_EQ(run(), (Bytes{0x93, 60, 127, 0x93, 62, 127})) << "no source for the channel: the note input";
    destination.onSourceChannelChanged(3, 5);
    EXPECT_EQ(run(), (Bytes{0x83, 60, 64, 0x83, 62, 64}));
    EXPECT_EQ(destination.getChannelChangeMask(), 0) << "the marks are reset";
    EXPECT_FALSE(converter.isKeyOn(3, 60));
    EXPECT_EQ(run(), Bytes{});
    // The destination is a local and goes before the converter does, so the converter is made to
    // forget it.
    converter.setMidiNoteDestination(nullptr);
}

} // namespace
