// Plug-in audio contexts over the shared audio memory: binding to a thread's slot, private channels,
// the event and automation arrays, the in-process context's calls, and the bytes another process reads.
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"

#include "base/core/SharedResourceName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::TestPluginInstance;

namespace {

// Bytes per audio thread. As the tests below pin it: 4 input channels of 4096 bytes, 128 output
// channels from 16384, 256 input events of 29 bytes from 540672, as many output events from
// 548096, automation events from 555520, three 4-byte counts from 1079808 and the transport info
// from 1079820 to the end.
constexpr size_t SLOT = 1079920;

class CountingNativeContext : public PluginNativeAudioContext {
public:
    using PluginNativeAudioContext::PluginNativeAudioContext;
    // Called when the context's channel pointers have moved, so the count tells how often a
    // context was really bound anew.
    void updateChannelBuffers() override { ++updates; }
    int updates = 0;
};

// Only the channel counts and the note output matter to a context.
SmartPtr<PluginIOState> ioState(int inputs, int outputs, bool noteOutput) {
    // A direction with zero channels gets no bus at all, rather than a bus without channels.
    SmartPtr<PluginIOState> state(new PluginIOState());
    if (inputs > 0)
        state->addInputBus(new PluginAudioBus(String("in"), 0, inputs));
    if (outputs > 0)
        state->addOutputBus(new PluginAudioBus(String("out"), 0, outputs));
    state->setHasNoteOutput(noteOutput);
    return state;
}

// The smallest concrete context: processing does nothing, so the tests see the base class's
// binding, buffers and arrays alone.
class ProbeContext : public PluginAudioContext {
public:
    using PluginAudioContext::PluginAudioContext;
    void doStartProcessing() override {}
    int doProcessAudio(unsigned, bool, bool) override { return 0; }
    void doStopProcessing() override {}
};

class PluginAudioContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three slots, for thread indexes 0 to 2. The manager is a process-wide singleton, so each
        // test makes it afresh and TearDown shuts it down again.
        PluginAudioThreadContextManager::init(3, true);
        base = PluginAudioThreadContextManager::getInstance()->getBaseAddress();
    }
    void TearDown() override { PluginAudioThreadContextManager::shutdown(); }

    // For example slot(2) is base + 2159840. The tests compare raw addresses against this, so a
    // shifted field is noticed even if reader and writer inside the process agree on it.
    uint8_t* slot(int k) const { return base + k * SLOT; }

    // A member, so the name is in place before SetUp creates the memory and stays until TearDown
    // has shut it down. Its path also lets another process open the block.
    plugin_host_test::PrivateAudioMemoryName name{"ctx-"};
    uint8_t* base = nullptr;
};

TEST_F(PluginAudioContextTest, ChannelsBeyondTheSlotGetPrivateBuffersAndTheRestPointsIntoTheSlot) {
    // Two channels more than a slot holds in each direction: 6 inputs against 4 and 130 outputs
    // against 128.
    SmartPtr<PluginIOState> state = ioState(6, 130, false);
    SmartPtr<ProbeContext> context(new ProbeContext(256, state.get()));
    ASSERT_EQ(context->getNumInputChannels(), 6);
    ASSERT_EQ(context->getNumOutputChannels(), 130);
    // Binding to a thread index is what points the channels and arrays into that thread's slot, so
    // the addresses are read after it.
    context->beginCallsFromAudioThread(1);
    float** in = context->getInputChannels();
    float** out = context->getOutputChannels();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(reinterpret_cast<uint8_t*>(in[c]), slot(1) + c * 4096) << c;
    // The outputs start at 16384, right behind the 4 input channels of 4096 bytes; the last one,
    // 127, starts at 536576 and ends where the input events begin.
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(reinterpret_cast<uint8_t*>(out[c]), slot(1) + 16384 + c * 4096) << c;
    for (float* privateChannel : {in[4], in[5], out[128], out[129]}) {
        ASSERT_NE(privateChannel, nullptr);
        // A private buffer must lie outside the whole shared block, not just outside this slot, or
        // it would overwrite another thread's data.
        EXPECT_FALSE(reinterpret_cast<uint8_t*>(privateChannel) >= base &&
                     reinterpret_cast<uint8_t*>(privateChannel) < base + 3 * SLOT + 15);
    }
    EXPECT_EQ(reinterpret_cast<uint8_t*>(context->getTransportInfo()), slot(1) + 1079820);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(context->getInputEvents()), slot(1) + 540672);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(context->getAutomationEvents()), slot(1) + 555520);
    context->endCallsFromAudioThread();
    // Ending the calls clears the current thread but keeps the binding, which lets the next call
    // from the same thread skip the rebinding.
    EXPECT_EQ(context->getCurrentThreadIndex(), -1);
    EXPECT_EQ(context->getBoundThreadIndex(), 1);
}

TEST_F(PluginAudioContextTest, FullArraysGiveNullAndLeaveTheirCounts) {
    // Run once without and once with note output, because that decides whether output events are
    // accepted at all.
    for (bool noteOutput : {false, true}) {
        SmartPtr<PluginIOState> state = ioState(2, 2, noteOutput);
        SmartPtr<ProbeContext> context(new ProbeContext(256, state.get()));
        context->beginCallsFromAudioThread(0);
        // The count sits in shared memory and not in the context, so a new context has to clear it
        // before adding.
        context->clearInputEvents();
        for (int i = 0; i < 256; ++i)
            ASSERT_NE(context->addInputEvent(), nullptr) << i;
        // The 257th event is refused with null. The count must stay at 256: one more and a reader
        // would run past the array into the output events.
        EXPECT_EQ(context->addInputEvent(), nullptr);
        int32_t inputCount;
        // Read straight from the slot, since this is where another process looks; the getter is
        // then checked to agree.
        std::memcpy(&inputCount, slot(0) + 1079808, 4);
        EXPECT_EQ(inputCount, 256);
        EXPECT_EQ(context->getNumInputEvents(), 256);

        if (!noteOutput) {
            // Without note output even the first event is refused, although the array is empty.
            EXPECT_EQ(context->addOutputEvent(), nullptr);
        } else {
            // Records are packed 29 bytes apart with no padding. The last, number 255, starts at
            // 555491 and ends at 555520, exactly where the automation events begin.
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(reinterpret_cast<uint8_t*>(context->addOutputEvent()), slot(0) + 548096 + 29 * i) << i;
            EXPECT_EQ(context->addOutputEvent(), nullptr);
            int32_t outputCount;
            std::memcpy(&outputCount, slot(0) + 1079816, 4);
            EXPECT_EQ(outputCount, 256);
        }

        // Null while there are no automation events. That holds in the second pass only because
        // the 12 bytes of counts are zeroed at the end of the first.
        EXPECT_EQ(context->getLastAutomationInputEvent(), nullptr);
        PluginAutomationEvent* first = context->addAutomationInputEvent();
        EXPECT_EQ(reinterpret_cast<uint8_t*>(first), slot(0) + 555520);
        EXPECT_EQ(context->getLastAutomationInputEvent(), first);
        int32_t automationCount;
        // The automation count lies between the input count at 1079808 and the output count at
        // 1079816.
        std::memcpy(&automationCount, slot(0) + 1079812, 4);
        EXPECT_EQ(automationCount, 1);
        // The counts live in the slot, shared by every context of the thread.
        std::memset(slot(0) + 1079808, 0, 12);
        context->endCallsFromAudioThread();
    }
}

TEST_F(PluginAudioContextTest, TheSameThreadRebindsNothingAndAnotherMovesEveryPointer) {
    SmartPtr<PluginIOState> state = ioState(2, 2, true);
    SmartPtr<ProbeContext> context(new ProbeContext(128, state.get()));
    // Constructing it with the context is enough to install it: the context returns it without any
    // setter being called.
    auto* native = new CountingNativeContext(state.get(), context.get());
    EXPECT_EQ(context->getNativeAudioContext(), native);

    context->beginCallsFromAudioThread(0);
    context->endCallsFromAudioThread();
    context->beginCallsFromAudioThread(0);
    EXPECT_EQ(context->getCurrentThreadIndex(), 0);
    context->endCallsFromAudioThread();
    // Two begin calls with index 0 but one update: the second finds the context already bound to
    // that slot.
    EXPECT_EQ(native->updates, 1);

    // Index 2 from a real second thread, so the context must move to another slot. The join makes
    // its writes visible before the pointers are read here.
    std::thread other([&] {
        context->beginCallsFromAudioThread(2);
        context->endCallsFromAudioThread();
    });
    other.join();
    EXPECT_EQ(native->updates, 2);
    // Read after the calls have ended: the pointers keep the last binding.
    std::array<uint8_t const*, 8> pointers = {
        reinterpret_cast<uint8_t*>(context->getInputChannels()[0]),
        reinterpret_cast<uint8_t*>(context->getInputChannels()[1]),
        reinterpret_cast<uint8_t*>(context->getOutputChannels()[0]),
        reinterpret_cast<uint8_t*>(context->getOutputChannels()[1]),
        reinterpret_cast<uint8_t*>(context->getInputEvents()),
        reinterpret_cast<uint8_t*>(context->getOutputEvents()),
        reinterpret_cast<uint8_t*>(context->getAutomationEvents()),
        reinterpret_cast<uint8_t*>(context->getTransportInfo()),
    };
    // Second channels lie 4096 bytes after the first, hence 4096 for input 1 and 16384 + 4096 =
    // 20480 for output 1.
    std::array<size_t, 8> offsets = {0, 4096, 16384, 20480, 540672, 548096, 555520, 1079820};
    for (size_t i = 0; i < pointers.size(); ++i)
        EXPECT_EQ(pointers[i], slot(2) + offsets[i]) << i;
}

TEST_F(PluginAudioContextTest, BufferLengthIsTheBlockSizeUpToASlotChannelRoundedUpToFour) {
    struct Case {
        int blockSize;
        int bufferLength;
    };
    // A slot channel holds 1024 floats, which caps the length: 2048 gives 1024. Below that it is
    // rounded up to a multiple of four, so 250 gives 252 and 1023 gives 1024.
    for (Case c : {Case{256, 256}, Case{250, 252}, Case{1023, 1024}, Case{1024, 1024}, Case{2048, 1024}}) {
        // Six inputs make channel 5 a private one, whose last sample is written at the end of the
        // loop.
        SmartPtr<PluginIOState> state = ioState(6, 2, false);
        SmartPtr<ProbeContext> context(new ProbeContext(c.blockSize, state.get()));
        EXPECT_EQ(context->getBufferLength(), c.bufferLength) << c.blockSize;
        context->beginCallsFromAudioThread(1);
        // Silencing covers the buffer length and stops at the next channel.
        std::memset(slot(1) + 16384, 0xff, 2 * 4096 + 4);
        context->silenceAudioOutBuffers();
        float const* out0 = context->getOutputChannels()[0];
        EXPECT_EQ(out0[c.bufferLength - 1], 0.0f) << c.blockSize;
        // At 1024 the next float already belongs to the second channel, which has been silenced as
        // well, so there is no untouched sample to look at.
        if (c.bufferLength < 1024) {
            uint32_t bits;
            // Compared as bits: four 0xff bytes make a NaN, which is unequal even to itself as a
            // float.
            std::memcpy(&bits, out0 + c.bufferLength, 4);
            EXPECT_EQ(bits, 0xffffffffu) << c.blockSize;
        }
        uint32_t afterSecond;
        // The first float of the third channel, marked by the 4 extra bytes of the fill. The
        // context has two outputs, so silencing must stop before it.
        std::memcpy(&afterSecond, slot(1) + 16384 + 2 * 4096, 4);
        EXPECT_EQ(afterSecond, 0xffffffffu) << c.blockSize;
        // Private channels hold the buffer length too.
        context->getInputChannels()[5][c.bufferLength - 1] = 1.0f;
        context->endCallsFromAudioThread();
    }
}

// The records are read by another process: a python3 child maps the block and prints the bytes.
TEST_F(PluginAudioContextTest, AnotherProcessReadsTheEventRecordsByteForByte) {
    // Slot 1 is used so that the child also has to get the slot size right.
    SmartPtr<PluginIOState> state = ioState(2, 2, false);
    SmartPtr<ProbeContext> context(new ProbeContext(256, state.get()));
    context->beginCallsFromAudioThread(1);
    context->clearInputEvents();
    PluginHostEvent* noteOn = context->addInputEvent();
    noteOn->kind = PluginHostEvent::NOTE_ON;
    noteOn->sampleOffset = 17;
    noteOn->songPosition = 1.5;
    noteOn->data.note.channel = 3;
    noteOn->data.note.key = 60;
    noteOn->data.note.value = 0.75f;
    PluginHostEvent* sysex = context->addInputEvent();
    sysex->kind = PluginHostEvent::SYSEX;
    sysex->sampleOffset = 255;
    sysex->songPosition = -2.0;
    // The message shares its bytes with the note fields: it starts at offset 12, where a note has
    // its channel. The size is kept apart, in the record's last byte at 28.
    uint8_t const message[] = {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7};
    std::memcpy(sysex->data.sysex, message, sizeof message);
    sysex->sysexSize = sizeof message;
    PluginHostEvent* expression = context->addInputEvent();
    expression->kind = PluginHostEvent::NOTE_EXPRESSION;
    expression->sampleOffset = 0;
    expression->songPosition = 0.0;
    expression->data.note.channel = 15;
    expression->data.note.key = 127;
    expression->data.note.value = -1.0f;
    // Stored in the single byte at offset 20, right after the value.
    expression->data.note.expressionType = PluginHostEvent::PAN;
    context->endCallsFromAudioThread();

    std::string path = name.getPath();
    // Single quotes only, because the script is passed to the shell inside double quotes.
    std::string script = "import mmap,os\n"
                         "f=os.open('" +
                         path +
                         "',os.O_RDONLY)\n"
                         "m=mmap.mmap(f,0,prot=mmap.PROT_READ)\n"
                         "for i in range(3):\n"
                         "  o=1079920+540672+29*i\n"
                         "  print(m[o:o+29].hex())\n"
                         "print(int.from_bytes(m[1079920+1079808:1079920+1079812],'little'))\n";
    std::string command = "python3 -c \"" + script + "\"";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256];
    // Collects the output until the child closes it; the exit status checked next is non-zero if
    // the script failed, for instance on an import or mapping error.
    while (fgets(buffer, sizeof buffer, child) != nullptr)
        output += buffer;
    ASSERT_EQ(pclose(child), 0);
    // Numbers are little-endian: sample offset 17 is 1100, 1.5 as a double ends in f83f, and 0.75
    // as a float is 0000403f.
    EXPECT_EQ(output,
              // kind, offset, song position, channel, key, velocity; the rest untouched.
              "02001100"
              "000000000000f83f"
              "0300"
              "3c00"
              "0000403f"
              "000000000000000000\n"
              // kind, offset, song position, six message bytes, ..., the byte count at 28.
              "0100ff00"
              "00000000000000c0"
              "f07e7f0901f7"
              "00000000000000000000"
              "06\n"
              "04000000"
              "0000000000000000"
              "0f00"
              "7f00"
              "000080bf"
              "01"
              "0000000000000000\n"
              "3\n");
}

TEST_F(PluginAudioContextTest, TheInProcessContextCallsItsInstanceOnTheAudioThreadAndMovesItsState) {
    SmartPtr<TestPluginInstance> instance(new TestPluginInstance(nullptr, 1));
    instance->open();
    SmartPtr<PluginIOState> state = ioState(2, 2, false);
    SmartPtr<LocalPluginAudioContext> context(new LocalPluginAudioContext(instance.get(), 256, state.get()));
    // The first state is taken before the thread starts; start and stop add the other two, giving
    // 1, 2, 1.
    std::vector<int> states{instance->getState()};
    // A thread of its own, so the instance can tell audio calls from those of the test's thread;
    // its log records which one each call came on.
    std::thread audio([&] {
        context->beginCallsFromAudioThread(0);
        context->doStartProcessing();
        states.push_back(instance->getState());
        context->doProcessAudio(64, false, true);
        context->doStopProcessing();
        states.push_back(instance->getState());
        context->endCallsFromAudioThread();
    });
    audio.join();
    EXPECT_EQ(states, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(instance->log, (std::vector<std::string>{"start on audio thread", "process on audio thread 64",
                                                       "stop on audio thread"}));
    // Asked from the test's thread, which must not count as the audio thread after the context has
    // run.
    EXPECT_FALSE(instance->isAudioThread());
}

} // namespace
