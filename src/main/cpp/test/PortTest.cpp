/*
 * Checks how ports are typed, created, connected and converted, from the numbers of port types up
 * to chains of processors. An outport holds a buffer or, as a proxy, passes reads on to another
 * outport; an inport connects to either and caches the buffer of a real one. Where the two ends
 * differ in oversampling level or channel count, createOutportConverter puts processors between
 * them, each reading the outport of the one before. INT_MIN and INT_MAX recur as times before and
 * after the events of a block, and rescaling leaves them as they are.
 */
#include "src/main/cpp/test/EngineTestSupport.h"

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/port/OutportConverter.h"
#include "src/main/cpp/port/PortType.h"
#include "src/main/cpp/port/Ports.h"
#include "src/main/cpp/processor/ChannelConverterProcessor.h"
#include "src/main/cpp/processor/DownsamplingProcessor.h"
#include "src/main/cpp/processor/EventResamplerProcessor.h"
#include "src/main/cpp/processor/PolyphaseDownsamplingProcessor.h"
#include "src/main/cpp/processor/PolyphaseUpsamplingProcessor.h"
#include "src/main/cpp/processor/UpsamplingProcessor.h"

#include "base/core/Assert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <typeinfo>

using namespace engine;
using engine::test::TestEngine;

TEST(PortType, Compatibility) {
    struct Case {
        PortType out, in;
        bool compatible;
    };
    PortType const vortaEvent = getVortaEventPortType(false, 12);
    PortType const vortaValue = getVortaEventPortType(true, 12);
    // Each row reads outport, inport, expected. Direction matters: 24 may feed 13, but 13 may not
    // feed 24. The audio rows need equal types, so a different channel count (1 to 0) or sample
    // width (4 to 0) fails, and 29 is no valid type.
    Case const cases[] = {
        {14, 9, true},          {24, 13, true},         {9, 14, false},
        {13, 24, false},        {12, 8, true},          {0, 1, false},
        {1, 1, true},           {1, 0, false},          {4, 0, false},
        {28, 8, true},          {0, 8, false},          {12, 13, false},
        {12, vortaEvent, true}, {vortaEvent, 12, true}, {vortaValue, 25, true},
        {1, vortaEvent, false}, {vortaEvent, 1, false}, {vortaEvent, vortaValue, true},
        {29, 8, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(isCompatible(c.out, c.in), c.compatible) << c.out << " -> " << c.in;
}

TEST(PortType, Classification) {
    for (PortType t = 0; t < 8; ++t) {
        EXPECT_TRUE(isAudioPort(t));
        EXPECT_EQ(isAudio64Port(t), t >= 4);
        // The low two bits give the channel count as a power of two and bit 2 marks 64-bit
        // samples. Type 6 is 4 + 2, so it is 64-bit with 1 << 2 = 4 channels.
        EXPECT_EQ(numChannels(t), 1u << (t & 3));
        EXPECT_FALSE(isEventPort(t));
    }
    for (PortType t = 8; t <= 28; ++t) {
        EXPECT_TRUE(isEventPort(t));
        EXPECT_EQ(numChannels(t), 0u);
    }
    EXPECT_TRUE(isValid(28));
    EXPECT_FALSE(isValid(29));
    EXPECT_FALSE(isEventPort(29));

    // The type is put together from 0x10000 for a value port, 0x8000 for an event port with a
    // size, and the size itself: 0x10000 + 0x8000 + 12 = 0x1800C.
    EXPECT_EQ(getVortaEventPortType(true, 12), 0x1800Cu);
    // The 0x8000 in this size falls on the flag bit, so the result looks like the argument
    // although the size read back is 0x1000.
    EXPECT_EQ(getVortaEventPortType(false, 0x9000), 0x9000u); // only 0x1000 of the size survives
    EXPECT_EQ(getVortaPortEventSize(getVortaEventPortType(false, 0x9000)), 0x1000u);
    // Without the 0x8000 flag the low bits are a type number and not a size, so 12 reports 0.
    EXPECT_EQ(getVortaPortEventSize(12), 0u);
    EXPECT_TRUE(isVortaEventValuePort(0x1800C));
    EXPECT_TRUE(isValid(0x1800C));
    EXPECT_TRUE(isEventPort(0x8000));
}

TEST(PortType, CompiledDspRecordSizes) {
    struct Case {
        int payload;
        uint16_t recordSize;
    };
    // The sizes follow from four bytes plus the payload, rounded up to a multiple of 8: 4 + 4 = 8
    // fits exactly, 4 + 5 = 9 becomes 16, and 4 + 13 = 17 becomes 24. Value ports get the same
    // sizes.
    Case const cases[] = {{0, 8}, {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {60, 64}};
    for (Case const& c : cases) {
        std::unique_ptr<EventBufferBase> buffer(createEventBuffer(getVortaEventPortType(false, c.payload), 4));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getRecordSize(), c.recordSize) << c.payload;
        std::unique_ptr<EventBufferBase> value(createEventBuffer(getVortaEventPortType(true, c.payload), 4));
        EXPECT_EQ(value->getRecordSize(), c.recordSize) << c.payload;
    }
}

TEST(Ports, CreatedByType) {
    struct Case {
        PortType type;
        char const* inport;
        char const* outport;
    };
    // The rows sit at the edges of the type ranges: 3 is still 32-bit audio, 23 still a plain
    // event port, and 24 and 28 are discrete parameters. With the 0x8000 flag, 0x10000 decides
    // between plain and discrete.
    Case const cases[] = {
        {0, typeid(AudioInport).name(), typeid(AudioOutport).name()},
        {3, typeid(AudioInport).name(), typeid(AudioOutport).name()},
        {5, typeid(Audio64Inport).name(), typeid(Audio64Outport).name()},
        {8, typeid(EventInport).name(), typeid(EventOutport).name()},
        {23, typeid(EventInport).name(), typeid(EventOutport).name()},
        {24, typeid(DiscreteParameterInport).name(), typeid(DiscreteParameterOutport).name()},
        {28, typeid(DiscreteParameterInport).name(), typeid(DiscreteParameterOutport).name()},
        {0x800C, typeid(EventInport).name(), typeid(EventOutport).name()},
        {0x1800C, typeid(DiscreteParameterInport).name(), typeid(DiscreteParameterOutport).name()},
    };
    for (Case const& c : cases) {
        std::unique_ptr<Inport> in(createInport(c.type));
        std::unique_ptr<Outport> out(createOutport(c.type, 256));
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        // typeid has to see the dereferenced object to name the class that was really created;
        // applied to the pointer it would name the base class.
        EXPECT_STREQ(typeid(*in).name(), c.inport) << c.type;
        EXPECT_STREQ(typeid(*out).name(), c.outport) << c.type;
    }
    // An unknown type yields null instead of ending the process, so a caller has to check the
    // result.
    EXPECT_EQ(createOutport(29, 256), nullptr);
    EXPECT_EQ(createInport(29), nullptr);

    // A length of 0 still makes a port of the right class, just without a buffer behind it.
    std::unique_ptr<Outport> bufferless(createOutport(1, 0));
    ASSERT_NE(dynamic_cast<AudioOutport*>(bufferless.get()), nullptr);
    EXPECT_EQ(bufferless->getOwnBuffer(), nullptr);

    std::unique_ptr<Outport> stereo(createOutport(1, 256));
    AudioBuffer* buffer = static_cast<AudioOutport*>(stereo.get())->getBuffer();
    EXPECT_EQ(buffer->channels, 2u);
    EXPECT_EQ(buffer->frames, 256u);
    EXPECT_TRUE(buffer->isSilent());
    EXPECT_EQ(uintptr_t(buffer) % 32, 0u);
    std::unique_ptr<Outport> wide(createOutport(6, 16));
    EXPECT_EQ(static_cast<AudioOutport*>(wide.get())->getBuffer()->bytesPerSample, 8u);

    std::unique_ptr<Outport> notes(createOutport(12, 256));
    auto* eventBuffer = static_cast<EventOutport*>(notes.get())->getEventBuffer();
    // The 256 passed above is not the event capacity, which comes out as 64 records.
    EXPECT_EQ(eventBuffer->getCapacity(), 64u);
    EXPECT_EQ(eventBuffer->getRecordSize(), 56u);
    EXPECT_FALSE(static_cast<EventOutport*>(notes.get())->isDiscrete());
}

TEST(Ports, SupportDefaultValues) {
    EXPECT_TRUE(AudioInport().supportsDefaultValue());
    EXPECT_FALSE(EventInport().supportsDefaultValue());
    EXPECT_TRUE(DiscreteParameterInport().supportsDefaultValue());
}

TEST(Ports, ProxyChainsResolveToTheLastBuffer) {
    EventOutport real(13, 8);
    real.getEventBuffer()->setCount(0);
    static_cast<EventBuffer<IntEvent>*>(real.getEventBuffer())->addEvent({10, 1});
    static_cast<EventBuffer<IntEvent>*>(real.getEventBuffer())->addEvent({20, 2});
    ProxyEventOutport inner(&real);
    // A chain of two: outer points to inner, which points to real. Reads at any of the three must
    // end at the same two events.
    ProxyEventOutport outer(&inner);
    for (Outport const* port : {static_cast<Outport const*>(&outer), static_cast<Outport const*>(&inner),
                                static_cast<Outport const*>(&real)}) {
        EXPECT_TRUE(port->resolvesToBuffer());
        EXPECT_EQ(port->getNumEvents(), 2);
        EXPECT_EQ(port->getEffectiveOutport(), &real);
    }
    EXPECT_EQ(outer.getEventAt<IntEvent>(1)->value, 2);
    // The argument is where the chain starts: following outer leads to real, but following real
    // never leads to outer. A port counts as part of its own chain.
    EXPECT_TRUE(real.isPartOfProxyConnectionChain(&outer));
    EXPECT_TRUE(outer.isPartOfProxyConnectionChain(&outer));
    EXPECT_FALSE(outer.isPartOfProxyConnectionChain(&real));

    // A proxy without a target can still be read; it has no events and does not resolve to a
    // buffer.
    ProxyEventOutport dangling;
    EXPECT_FALSE(dangling.resolvesToBuffer());
    EXPECT_EQ(dangling.getNumEvents(), 0);

    // An inport on a proxy caches nothing and reads through the chain, so re-pointing takes effect at
    // once; on a real outport it reads the cached buffer.
    EventInport in;
    EXPECT_TRUE(in.connect(&outer));
    EXPECT_EQ(in.getCachedBuffer(), nullptr);
    EXPECT_EQ(in.getEventBuffer(), real.getEventBuffer());
    EventOutport other(13, 8);
    // Just the middle of the chain is changed. The inport is not connected again, yet its next
    // read must arrive at the new buffer.
    inner.setTarget(&other);
    EXPECT_EQ(in.getEventBuffer(), other.getEventBuffer());
    // connect tells whether anything changed. The inport is still on outer, although the chain
    // behind it now ends elsewhere, so the answer is false.
    EXPECT_FALSE(in.connect(&outer));
    EXPECT_TRUE(in.connect(&real));
    EXPECT_EQ(in.getCachedBuffer(), real.getOwnBuffer());
    in.disconnect();
    EXPECT_FALSE(in.isConnected());
    // The inport was already disconnected, so connecting it to null changes nothing either.
    EXPECT_FALSE(in.connect(nullptr));

    AudioOutport audio(64, 1);
    ProxyAudioOutport proxy(&audio);
    AudioInport audioIn;
    audioIn.connect(&proxy);
    EXPECT_EQ(audioIn.getBuffer(), audio.getBuffer());
    // The inport remembers the proxy it was given and not the port at the end of the chain; just
    // the buffer is resolved.
    EXPECT_EQ(audioIn.getConnectedOutport(), &proxy);
    EXPECT_EQ(proxy.getBuffer(), audio.getBuffer());
}

TEST(Ports, ReconnectingTheSameOutportRefreshesTheCachedBuffer) {
    AudioOutport out(64, 2);
    AudioInport in;
    EXPECT_TRUE(in.connect(&out));
    EXPECT_FALSE(in.connect(&out));
    // This replaces the buffer, while the inport still has the old one cached. Connecting the same
    // outport again is therefore needed after an allocate, and it reports true because the cached
    // buffer changed.
    out.allocate(128, 2);
    EXPECT_TRUE(in.connect(&out));
    EXPECT_EQ(in.getBuffer(), out.getBuffer());
    EXPECT_EQ(in.getBuffer()->frames, 128u);
    out.allocate(0, 2); // no change
    EXPECT_EQ(out.getBuffer()->frames, 128u);
}

// A parameter keeps its value until it is changed, so clearing the outport between blocks must
// leave the last value behind as the starting point of the next block.
TEST(Ports, DiscreteParameterCarriesItsValueAcrossChunks) {
    DiscreteParameterOutport out(24, 64);
    auto* buffer = static_cast<EventBuffer<IntEvent>*>(out.getEventBuffer());
    EXPECT_FALSE(out.hasEventsInThisBlock());
    out.clear(); // nothing to do
    // An entry at INT_MIN is the value the block starts with. An empty buffer, or one holding just
    // such an entry, counts as having no events in this block.
    buffer->addEvent({INT_MIN, 1});
    buffer->addEvent({10, 2});
    buffer->addEvent({200, 3});
    EXPECT_TRUE(out.isDiscrete());
    EXPECT_TRUE(out.hasEventsInThisBlock());

    DiscreteParameterInport in;
    in.connect(&out);
    // The lookup finds the last event at or before the given time. With events at INT_MIN, 10 and
    // 200, time 150 gives index 1, time 5 gives 0, and 200 itself already gives 2.
    EXPECT_EQ(in.getEventIdxAt(150), 1);
    EXPECT_EQ(in.getEventIdxAt(5), 0);
    EXPECT_EQ(in.getEventIdxAt(1000), 2);
    EXPECT_EQ(in.getEventIdxAt(200), 2);

    // Three events shrink to one: the latest value, 3, moved to INT_MIN. From then on any time
    // finds index 0.
    out.clear();
    ASSERT_EQ(buffer->getCount(), 1);
    EXPECT_EQ(buffer->getEvent(0)->time, INT_MIN);
    EXPECT_EQ(buffer->getEvent(0)->value, 3);
    EXPECT_FALSE(out.hasEventsInThisBlock());
    EXPECT_EQ(in.getEventIdxAt(INT_MAX), 0);

    // A single event counts as a change once it has a real time, and the next clear moves it back
    // to INT_MIN with its value kept.
    buffer->getEvent(0)->time = 7;
    EXPECT_TRUE(out.hasEventsInThisBlock());
    out.clear();
    EXPECT_EQ(buffer->getEvent(0)->time, INT_MIN);

    // Clearing the buffer directly, unlike clearing the outport, drops the carried value as well,
    // and a lookup then answers -1.
    buffer->clear();
    EXPECT_EQ(in.getEventIdxAt(0), -1);
}

TEST(Ports, EventIteration) {
    EventOutport out(13, 4);
    auto* buffer = static_cast<EventBuffer<IntEvent>*>(out.getEventBuffer());
    buffer->addEvent({5, 50});
    buffer->addEvent({9, 90});
    EventInport in;
    // An iterator on an unconnected inport is at its end from the start, so a loop over it needs
    // no separate check for a connection.
    EventIterator<IntEvent> unconnected(&in);
    EXPECT_TRUE(unconnected.isAtEnd());
    EXPECT_EQ(unconnected.getTime(), INT_MAX);
    in.connect(&out);
    EventIterator<IntEvent> it(&in);
    EXPECT_FALSE(it.isAtEnd());
    EXPECT_EQ(it.getTime(), 5);
    EXPECT_EQ(it.get()->value, 50);
    it.next();
    EXPECT_EQ(it.getTime(), 9);
    it.next();
    EXPECT_TRUE(it.isAtEnd());
    // Past the end the time is INT_MAX, later than any real event, so code that looks for the
    // earliest next event can compare times without asking for the end first.
    EXPECT_EQ(it.getTime(), INT_MAX);
    // Index -1 stands before the first event and reports INT_MIN, the counterpart of INT_MAX at
    // the end.
    EXPECT_EQ(EventIterator<IntEvent>(&in, -1).getTime(), INT_MIN);

    EventOutport other(13, 4);
    static_cast<EventBuffer<IntEvent>*>(other.getEventBuffer())->addEvent({1, 11});
    // A buffer passed in takes the place of the connected one: index 0 gives 11 here, where the
    // inport's own first event holds 50.
    EXPECT_EQ(in.getEventAt<IntEvent>(0, other.getEventBuffer())->value, 11);
    EXPECT_EQ(in.getEventAt<IntEvent>(1)->value, 90);
}

TEST(Ports, NullAndDummyOutports) {
    struct Case {
        int channels;
        AudioOutport* port;
    };
    // The null ports are shared globals, so getNullPort must return these very objects and not
    // equal copies. Their 16384 frames are silent.
    Case const cases[] = {{1, &NULLPORT_MONO}, {2, &NULLPORT_STEREO}, {4, &NULLPORT_QUAD}, {8, &NULLPORT_OCTA}};
    for (Case const& c : cases) {
        EXPECT_EQ(AudioOutport::getNullPort(c.channels), c.port);
        AudioBuffer* buffer = c.port->getBuffer();
        EXPECT_EQ(buffer->frames, 16384u);
        EXPECT_EQ(buffer->channels, unsigned(c.channels));
        EXPECT_TRUE(buffer->isSilent());
    }
    // The dummy is one shared port as well. Its buffer has capacity 0, so it reads as empty, but
    // it still has a record size, the same 56 as a port of type 12.
    EventOutport* dummy = EventOutport::getDummyOutport();
    EXPECT_EQ(dummy, EventOutport::getDummyOutport());
    EXPECT_EQ(dummy->getNumEvents(), 0);
    EXPECT_EQ(dummy->getEventBuffer()->getCapacity(), 0);
    EXPECT_EQ(dummy->getEventBuffer()->getRecordSize(), 56);
}

// The supported counts are 1, 2, 4 and 8. Any other is treated as a programming error that ends
// the process, not as a null result.
TEST(PortsDeathTest, NullPortOfAnUnsupportedChannelCountIsUnreachable) {
    EXPECT_DEATH(AudioOutport::getNullPort(3), "Unreachable");
}

TEST(PortsDeathTest, AudioToEventConversionIsAnIllegalState) {
    TestEngine engine(64);
    AudioOutport source(64, 2);
    // The numbers after the source are the level on each side, then the port type on each side:
    // here stereo audio at level 0 into an event port at level 1.
    EXPECT_DEATH(createOutportConverter(&source, 0, 1, 1, 12, ProcessorEnvironment(), false),
                 "Illegal state: cant make a audio<->event connection");
}

namespace {

// The block has 128 frames at level 0; level n works with 128 << n.
class ConverterChains : public ::testing::Test {
protected:
    TestEngine engine{128};
};

template <typename T>
bool is(Processor* p) {
    return dynamic_cast<T*>(p) != nullptr;
}

} // namespace

TEST_F(ConverterChains, LevelChangesAndChannelMaps) {
    struct Case {
        unsigned from, to;
        PortType fromType, toType;
        bool polyphase;
        std::vector<char const*> kinds;
        // A processor's level is the higher one it touches: going from 2 to 0 gives 2 and 1, going
        // from 0 to 2 gives 1 and 2.
        std::vector<int> levels;
    };
    char const* down = typeid(DownsamplingProcessor).name();
    char const* up = typeid(UpsamplingProcessor).name();
    char const* polyDown = typeid(PolyphaseDownsamplingProcessor).name();
    char const* polyUp = typeid(PolyphaseUpsamplingProcessor).name();
    char const* channels = typeid(ChannelConverterProcessor).name();
    // One resampler is needed per level crossed, so 3 to 1 takes two. Channels are converted at
    // the lower level, hence before upsampling and after downsampling, where there are fewer
    // frames to work on.
    Case const cases[] = {
        {2, 0, 1, 1, false, {down, down}, {2, 1}},     {2, 0, 1, 1, true, {polyDown, polyDown}, {2, 1}},
        {0, 1, 1, 0, false, {channels, up}, {0, 1}},   {0, 2, 0, 0, true, {polyUp, polyUp}, {1, 2}},
        {1, 0, 0, 1, false, {down, channels}, {1, 0}}, {0, 0, 1, 0, false, {channels}, {0}},
        {3, 1, 0, 0, false, {down, down}, {3, 2}},
    };
    for (Case const& c : cases) {
        // The source has to be as long as a block at its own level: 128 << 2 = 512 frames when
        // coming from level 2.
        AudioOutport source(128 << c.from, numChannels(c.fromType));
        std::unique_ptr<OutportConverter> converter(
            createOutportConverter(&source, c.from, c.to, c.fromType, c.toType, ProcessorEnvironment(), c.polyphase));
        auto* audio = dynamic_cast<AudioOutportConverter*>(converter.get());
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(uintptr_t(converter.get()) % 64, 0u);
        EXPECT_FALSE(audio->isEventConverter());
        ASSERT_EQ(audio->getNumProcessors(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_STREQ(typeid(*audio->getProcessor(i)).name(), c.kinds[i]) << c.from << "->" << c.to << " #" << i;
            EXPECT_EQ(audio->getLevel(i), c.levels[i]);
            EXPECT_TRUE(audio->getProcessor(i)->getProcessFunc().hasFunction());
        }
        // Each processor reads the previous one's outport; the first reads the source.
        EXPECT_EQ(audio->getProcessor(0)->getInport(0)->getConnected(), &source);
        for (size_t i = 1; i < c.kinds.size(); ++i)
            EXPECT_EQ(audio->getProcessor(i)->getInport(0)->getConnected(), audio->getProcessor(i - 1)->getOutport(0));
        EXPECT_EQ(audio->getOutport(0), audio->getLastProcessor()->getOutport(0));
        EXPECT_EQ(audio->getOutport(1), nullptr);
        auto* out = static_cast<AudioOutport*>(audio->getOutport(0));
        EXPECT_EQ(out->getBuffer()->channels, numChannels(c.toType));
        // The polyphase downsampler keeps a buffer of its own (higher) level's size.
        EXPECT_GE(out->getBuffer()->frames, 128u << c.to);

        converter->configureProcessFunc();
        // A lone processor at level 0 is called directly, so the converter takes over its
        // function. Longer chains, or a single step at another level, need a function of the
        // converter's own.
        bool single = c.kinds.size() == 1 && c.levels[0] == 0;
        EXPECT_EQ(converter->getProcessFunc() == audio->getProcessor(0)->getProcessFunc(), single);
    }
    AudioOutport source(128, 2);
    // Type 30 is not a valid port type, and the answer is null instead of a converter that does
    // nothing.
    EXPECT_EQ(createOutportConverter(&source, 0, 1, 1, 30, ProcessorEnvironment(), false), nullptr);
}

// Left is f and right is f + 1, so mono is their mean, f + 0.5. Upsampling then repeats each
// frame: output frames 6 and 7 both hold 3.5.
TEST_F(ConverterChains, StereoToMonoUpsampledRunsWithTheOversampledContext) {
    AudioOutport source(128, 2);
    AudioBuffer* in = source.getBuffer();
    for (unsigned f = 0; f < 128; ++f) {
        in->data()[2 * f] = float(f);
        in->data()[2 * f + 1] = float(f) + 1;
    }
    in->afterWrite(false);
    std::unique_ptr<OutportConverter> converter(
        createOutportConverter(&source, 0, 1, 1, 0, ProcessorEnvironment(), false));
    converter->configureProcessFunc();
    Context main;
    main.setSampleRate(48000);
    main.setLen(128);
    Context doubled;
    // The copy for level 1 is made before processing, and process is then handed just the main
    // context. Keep both alive until it returns.
    main.createOversampledCopy(&doubled, 1);
    converter->process(&main);
    AudioBuffer* out = static_cast<AudioOutport*>(converter->getOutport(0))->getBuffer();
    ASSERT_EQ(out->state, 1);
    for (unsigned f = 0; f < 256; ++f)
        ASSERT_EQ(out->data()[f], float(f / 2) + 0.5f) << f;
}

// The ratio is the target level minus the source level, and times are shifted by it: from 0 to 1
// turns 5 into 10. The values stay as they were.
TEST_F(ConverterChains, EventConverterRescalesTimes) {
    EventOutport source(13, 64);
    auto* buffer = static_cast<EventBuffer<IntEvent>*>(source.getEventBuffer());
    buffer->addEvent({INT_MIN, 1});
    buffer->addEvent({5, 2});
    // INT_MIN and INT_MAX are marks and not positions; doubling them would overflow, so they have
    // to pass through unchanged.
    buffer->addEvent({INT_MAX, 3});
    std::unique_ptr<OutportConverter> converter(
        createOutportConverter(&source, 0, 1, 13, 13, ProcessorEnvironment(), false));
    auto* events = dynamic_cast<EventOutportConverter*>(converter.get());
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->isEventConverter());
    EXPECT_EQ(events->getResampler()->getRatio(), 1);
    converter->configureProcessFunc();
    // There is just one processor here, so the converter runs the resampler's function without a
    // layer in between.
    EXPECT_EQ(converter->getProcessFunc(), events->getResampler()->getProcessFunc());
    Context context;
    converter->process(&context);
    auto* out = static_cast<EventOutport*>(converter->getOutport(0));
    ASSERT_EQ(out->getNumEvents(), 3);
    EXPECT_EQ(out->getEventAt<IntEvent>(0)->time, INT_MIN);
    EXPECT_EQ(out->getEventAt<IntEvent>(1)->time, 10);
    EXPECT_EQ(out->getEventAt<IntEvent>(2)->time, INT_MAX);
    EXPECT_EQ(out->getEventAt<IntEvent>(1)->value, 2);

    std::unique_ptr<OutportConverter> down(
        createOutportConverter(&source, 2, 0, 13, 13, ProcessorEnvironment(), false));
    down->configureProcessFunc();
    // Going from level 2 to level 0 divides by four, so 64 becomes 16. The event is changed in the
    // source buffer that both converters read.
    buffer->getEvent(1)->time = 64;
    down->process(&context);
    EXPECT_EQ(static_cast<EventOutport*>(down->getOutport(0))->getEventAt<IntEvent>(1)->time, 16);
}

// Mono to quad, and mono to 64-bit stereo, have no conversion. With assertions on, creating the
// converter throws; with them off, a chain is still built, but its processor gets no function and
// so never runs.
TEST_F(ConverterChains, UnsupportedChannelMapNeverRuns) {
    AudioOutport source(128, 1);
    EXPECT_THROW(createOutportConverter(&source, 0, 0, 0, 2, ProcessorEnvironment(), false),
                 base::core::AssertionFailedException);
    // The flag is global to the process. It is off just while the two converters are created and
    // has to be set again, or later tests would run without assertions.
    base::core::ARE_ASSERTIONS_ENABLED = false;
    std::unique_ptr<OutportConverter> quad(createOutportConverter(&source, 0, 0, 0, 2, ProcessorEnvironment(), false));
    std::unique_ptr<OutportConverter> wide(createOutportConverter(&source, 0, 0, 0, 5, ProcessorEnvironment(), false));
    base::core::ARE_ASSERTIONS_ENABLED = true;
    auto* chain = static_cast<AudioOutportConverter*>(quad.get());
    EXPECT_FALSE(chain->getProcessor(0)->getProcessFunc().hasFunction());
    EXPECT_FALSE(static_cast<AudioOutportConverter*>(wide.get())->getProcessor(0)->getProcessFunc().hasFunction());
}
