// The expander and reducer are port containers with a fixed, port-major layout: per-voice outports (or
// inports) of port p and voice v sit at v + p * voices, outports are long enough for the oversampled block,
// and neither answers messages or reports latency.
#include "src/main/cpp/test/EngineTestSupport.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/PolyphonicExpanderProcessor.h"
#include "src/main/cpp/processor/PolyphonicReducerProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

using engine::PolyphonicExpanderProcessor;
using engine::PolyphonicReducerProcessor;
using engine::ProcessorSpecification;

// The processors built below are not given a block length, so the 128 frames expected of their
// outports come from this engine. It has to exist before they are built.
class PolyphonicBorderProcessorTest : public ::testing::Test {
protected:
    engine::test::TestEngine engine{128};
};

// One stereo port (type 1) and one event port (type 12) with four voices make 2 * 4 = 8 voice
// outports, while numInports and numOutports count ports and stay at 2.
TEST_F(PolyphonicBorderProcessorTest, TheExpandersVoiceOutportsArePortMajor) {
    ProcessorSpecification const spec(engine::ProcessorCreator(), engine::portList(1, 12), engine::portList(1, 12), 0);
    PolyphonicExpanderProcessor expander(spec, engine::ProcessorEnvironment(4, 0), 4);
    EXPECT_TRUE(expander.isPolyphonyExpander());
    EXPECT_FALSE(expander.isPolyphonyReducer());
    EXPECT_EQ(2u, expander.numInports());
    EXPECT_EQ(2u, expander.numOutports());
    EXPECT_EQ(4u, expander.numVoices());
    // Element v + p * voices: (1, 2) is the seventh, getOutport(1) the fifth.
    std::set<engine::Outport*> distinct;
    // A set keeps equal pointers once, so eight entries mean that no two pairs of port and voice
    // share an outport.
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned v = 0; v < 4; ++v)
            distinct.insert(expander.getVoiceOutport(p, v));
    EXPECT_EQ(8u, distinct.size());
    EXPECT_EQ(expander.getVoiceOutport(1, 0), expander.getOutport(1));
    EXPECT_EQ(expander.getVoiceOutport(0, 0), expander.getOutport(0));
    // The typed getter returns a derived pointer; the cast brings both sides to the same base type
    // before they are compared.
    EXPECT_EQ(expander.getVoiceOutport(1, 2), static_cast<engine::Outport*>(expander.getVoiceEventOutport(1, 2)));
    EXPECT_EQ(expander.getVoiceOutport(0, 3), static_cast<engine::Outport*>(expander.getVoiceAudioOutport(0, 3)));
    // Ports 0 and 1 exist, so 2 is the first index past the end. It is reported by an exception
    // the caller can catch.
    EXPECT_THROW(expander.getVoiceOutport(2, 0), std::out_of_range);
    EXPECT_THROW(expander.getInport(2), std::out_of_range);
    EXPECT_EQ(0, expander.getLatency());
    expander.onMessage(7, nullptr); // ignored
    EXPECT_FALSE(expander.getProcessFunc().hasFunction());
}

TEST_F(PolyphonicBorderProcessorTest, TheLayoutPutsVoiceOutportsWhereThePartSays) {
    // Port-major order is checked through the order of creation: voice outports of port 0 first.
    ProcessorSpecification const spec(engine::ProcessorCreator(), engine::portList(), engine::portList(1, 2), 0);
    // If voices came first, the channel counts would alternate 2, 4, 2, 4 and voice 1 of port 0
    // would turn out quad. With ports first, four stereo outports are followed by four quad ones.
    PolyphonicExpanderProcessor expander(spec, engine::ProcessorEnvironment(4, 0), 4);
    // Port 0 is stereo, port 1 quad: every voice outport of port p carries port p's channels.
    for (unsigned v = 0; v < 4; ++v) {
        EXPECT_EQ(2u, expander.getVoiceAudioOutport(0, v)->getBuffer()->getChannels());
        EXPECT_EQ(4u, expander.getVoiceAudioOutport(1, v)->getBuffer()->getChannels());
    }
}

TEST_F(PolyphonicBorderProcessorTest, AnOversampledSpecificationGivesLongerOutports) {
    // The exponent is a power of two, so the expected lengths are 128, 256 and 512 frames.
    for (int exponent : {0, 1, 2}) {
        SCOPED_TRACE(exponent);
        ProcessorSpecification const spec(engine::ProcessorCreator(), engine::portList(), engine::portList(1), exponent);
        PolyphonicExpanderProcessor expander(spec, engine::ProcessorEnvironment(2, 0), 2);
        PolyphonicReducerProcessor reducer(spec, engine::ProcessorEnvironment(2, 0), 2);
        EXPECT_EQ(128u << exponent, expander.getVoiceAudioOutport(0, 1)->getBuffer()->getFrames());
        // The reducer has one outport per port, not one per voice, so it is fetched by port index
        // and cast down from the base type.
        EXPECT_EQ(128u << exponent, static_cast<engine::AudioOutport*>(reducer.getOutport(0))->getBuffer()->getFrames());
    }
}

// Here the inports are the multiplied side: two ports times three voices give six, while
// numInports still says 2 and there is one outport.
TEST_F(PolyphonicBorderProcessorTest, TheReducersVoiceInportsArePortMajorAndItsPlainInportStops) {
    ProcessorSpecification const spec(engine::ProcessorCreator(), engine::portList(1, 2), engine::portList(1), 0);
    PolyphonicReducerProcessor reducer(spec, engine::ProcessorEnvironment(3, 0), 3);
    EXPECT_TRUE(reducer.isPolyphonyReducer());
    EXPECT_FALSE(reducer.isPolyphonyExpander());
    EXPECT_EQ(2u, reducer.numInports());
    EXPECT_EQ(1u, reducer.numOutports());
    EXPECT_EQ(3u, reducer.numVoices());
    std::set<engine::Inport*> distinct;
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned v = 0; v < 3; ++v)
            distinct.insert(reducer.getVoiceInport(p, v));
    EXPECT_EQ(6u, distinct.size());
    EXPECT_THROW(reducer.getVoiceInport(2, 0), std::out_of_range);
    EXPECT_THROW(reducer.getOutport(1), std::out_of_range);
    EXPECT_EQ(0, reducer.getLatency());
    // A port has an inport for each voice, so a port index alone does not name one. The call ends
    // the process instead of throwing; EXPECT_DEATH runs it in a child process, which lets the
    // test itself go on.
    EXPECT_DEATH(reducer.getInport(0), "Illegal state: ");
}

} // namespace
