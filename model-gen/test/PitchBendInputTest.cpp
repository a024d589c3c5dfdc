// The pitch-bend input atom: its "range" member, and its processor fed MIDI events in test chunks: the
// bend scale, the channel, the last bend of a chunk, and the constant output once settled.
#include "model-gen/mavro_common_atoms/PitchBendInputAtomClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/midi/PitchBendInputAtom.h"
#include "src/main/model-cpp/midi/PitchBendInputProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using mvr::common_atoms::PitchBendInputAtom;
using mvr::common_atoms::PitchBendInputProcessor;

// Checks how MIDI pitch bends become a control signal, first through the static conversion and
// then through a whole processor. The fixture makes an atom with default values, builds the
// processor from it and connects an event outport that the test fills by hand. Each call of chunk
// replaces the events, runs one chunk and hands back the output buffer. The bend target stays in
// the processor between chunks, so the order of the calls within a test matters.
constexpr uint32_t LEN = 64;

// Packs the status into the lowest byte and the data bytes above it: midi(0xE0, 0x7F, 0x7F) is
// 0x7F7FE0.
int32_t midi(int status, int data1, int data2) {
    return status | (data1 << 8) | (data2 << 16);
}

TEST(PitchBendInputTest, TheBendScalesByTheRangeOnTheFirstChannelOnly) {
    struct Case {
        int32_t midi;
        bool taken;
        float value;
    };
    // The bend has 14 bits, data2 * 128 + data1, with its centre at 8192. Full up is 16383, so
    // (16383 - 8192) / 8192 * 2 = 1.99975586, just short of the range, while 0 gives exactly -2.
    for (Case c : {Case{midi(0xE0, 0x00, 0x40), true, 0.0f}, Case{midi(0xE0, 0x7F, 0x7F), true, 1.99975586f},
                   Case{midi(0xE0, 0x00, 0x00), true, -2.0f}, Case{midi(0xE1, 0x00, 0x00), false, 0.0f},
                   Case{midi(0xB0, 0x01, 0x40), false, 0.0f}}) {
        SCOPED_TRACE(c.midi);
        float value = 0;
        EXPECT_EQ(c.taken, PitchBendInputProcessor::bendValue(c.midi, 0, 2.0f, value));
        EXPECT_FLOAT_EQ(c.value, value);
    }
}

class PitchBendProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<rootnodetest::TestEngine>(nullptr, LEN);
        context.setSampleRate(48000);
        context.setLen(LEN);
        atom = modeltest::withDefaults<PitchBendInputAtom>(mvr::common_atoms::PitchBendInputAtomClass::getInstance());
        engine::PortList in(1), out(1);
        in[0] = 11; // MIDI events
        out[0] = 0;
        engine::ProcessorSpecification spec(atom->getProcessorCreator(), std::move(in), std::move(out), 0);
        // The component is set before createInstance, since the new processor takes its range from
        // the atom.
        spec.setComponent(atom.get());
        processor.reset(static_cast<PitchBendInputProcessor*>(spec.createInstance(engine::ProcessorEnvironment())));
        processor->getInport(0)->connect(&events);
    }

    // All events get time 0, so their order in the list alone decides which is last. The result
    // refers to the processor's own output buffer: read it before calling chunk again.
    engine::AudioBuffer const& chunk(std::vector<int32_t> const& messages) {
        engine::EventBufferBase* buffer = events.getEventBuffer();
        buffer->clear();
        for (int32_t m : messages) {
            engine::MidiEvent event{0, m};
            buffer->appendRecord(&event);
        }
        processor->chooseProcessFunc(nullptr).call(&context);
        return *static_cast<engine::AudioOutport*>(processor->getOutport(0))->getBuffer();
    }

    std::unique_ptr<rootnodetest::TestEngine> engine;
    engine::Context context;
    base::core::SmartPtr<PitchBendInputAtom> atom;
    // Declared before the processor, so it is destroyed after it and outlasts the inport connected
    // to it.
    engine::EventOutport events{11, 8};
    std::unique_ptr<PitchBendInputProcessor> processor;
};

TEST_F(PitchBendProcessorTest, TheLastBendOfAChunkWinsAndASettledOutputIsConstant) {
    EXPECT_EQ(2.0f, atom->getRange()) << "the declared default";
    EXPECT_EQ(2.0f, processor->getRange());
    engine::AudioBuffer const& settled = chunk({});
    EXPECT_TRUE(settled.isCompressed());
    for (uint32_t i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
        EXPECT_EQ(0.0f, settled.data()[i]);

    engine::AudioBuffer const& moving = chunk({midi(0xE0, 0x00, 0x00), midi(0xE0, 0x7F, 0x7F)});
    EXPECT_FLOAT_EQ(1.99975586f, processor->getTarget());
    EXPECT_FALSE(moving.isCompressed());
    EXPECT_GT(moving.data()[LEN - 1], moving.data()[0]) << "rising towards the second bend";
    // A centred bend on the second channel; if it were taken, the target would drop to 0.
    chunk({midi(0xE1, 0x00, 0x40)});
    EXPECT_FLOAT_EQ(1.99975586f, processor->getTarget()) << "another channel's bend is ignored";
    // Left alone it settles, and then the chunk is a constant.
    engine::AudioBuffer const* last = nullptr;
    // The limit only stops an endless wait: 20000 chunks of 64 frames are about 27 seconds at 48
    // kHz.
    for (int k = 0; k < 20000 && (last == nullptr || !last->isCompressed()); ++k)
        last = &chunk({});
    ASSERT_TRUE(last->isCompressed());
    for (uint32_t i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
        EXPECT_FLOAT_EQ(1.99975586f, last->data()[i]);
}

} // namespace
