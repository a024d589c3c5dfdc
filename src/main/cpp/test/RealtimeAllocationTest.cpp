// The processing paths allocate nothing once built: a counting hook on the heap sees zero allocations
// while a graph of converters, event buffers, argument records and context queries runs chunk after chunk.
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiInputParser.h"
#include "src/main/cpp/test/DenseMidiBytes.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/MidiProviderTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/port/OutportConverter.h"
#include "src/main/include/engine/event/EventBuffer.h"

#include "base/core/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

using namespace engine;
using engine::test::TestEngine;

namespace {

constexpr unsigned CHUNK = 128;

// One chunk of everything the engine core does per chunk, on the audio thread.
class ChunkWork {
public:
    ChunkWork() : mSource(CHUNK, 2), mNotes(12, 64), mParameter(24, 64), mText("message text") {
        AudioBuffer* in = mSource.getBuffer();
        for (unsigned i = 0; i < 2 * CHUNK; ++i)
            in->data()[i] = float(i % 17) * 0.01f;
        in->afterWrite(false);
        ProcessorEnvironment env;
        mConverters.emplace_back(createOutportConverter(&mSource, 0, 1, 1, 0, env, false));  // mono, up
        mConverters.emplace_back(createOutportConverter(&mSource, 0, 2, 1, 1, env, true));   // polyphase up x2
        mConverters.emplace_back(createOutportConverter(&mNotes, 0, 1, 12, 12, env, false)); // event resampler
        mConverters.emplace_back(
            createOutportConverter(mConverters[1]->getOutport(0), 2, 0, 1, 1, env, true)); // polyphase down x2
        for (auto& converter : mConverters)
            converter->configureProcessFunc();

        mMain.setSampleRate(48000);
        mMain.setLen(CHUNK);
        mTempo.assign(CHUNK, 120.0);
        mBeatTimes.resize(CHUNK);
        for (unsigned i = 0; i < CHUNK; ++i)
            mBeatTimes[i] = BeatTime(i) * 1000;
        mMain.setTempoArray(mTempo.data());
        mMain.setBeatTimeArray(mBeatTimes.data(), mBeatTimes.data(), mBeatTimes.data());
        mMain.setIsPlaying(true);
    }

    BeatTime run() {
        mMain.createOversampledCopy(&mDoubled, 1);
        mMain.createOversampledCopy(&mQuadrupled, 2);

        auto* notes = static_cast<EventBuffer<NoteEvent>*>(mNotes.getEventBuffer());
        notes->clear();
        for (int i = 0; i < 48; ++i) {
            NoteEvent note;
            note.time = i << 8;
            note.key = 60 + i % 12;
            notes->addEvent(note);
        }
        auto* parameter = static_cast<EventBuffer<IntEvent>*>(mParameter.getEventBuffer());
        parameter->addEvent({5 << 8, 1});
        parameter->addEvent({90 << 8, 2});

        for (auto& converter : mConverters)
            converter->process(&mMain);
        mParameter.clear();

        BeatTime sum = 0;
        for (int i = 0; i < 32; ++i) {
            Arguments* a = Arguments::createWithIntDouble(i, 0.5);
            a->addString(mText);
            sum += a->getInt(0) + BeatTime(a->getString(2).getLength());
            delete a;
        }
        sum += mMain.getBeatTimeAt(17) + mDoubled.getBeatTimeAt(200) + mMain.getTimeFromBeatTime(50000, 0, CHUNK << 8);
        sum += mMain.getBeatTimeDurationForRange(3 << 8, CHUNK << 8) + mMain.applyShuffleToBeatTime(sum);
        AudioBuffer* mono = static_cast<AudioOutport*>(mConverters[0]->getOutport(0))->getBuffer();
        sum += BeatTime(mono->maxabs(2 * CHUNK) * 1000);
        return sum;
    }

private:
    AudioOutport mSource;
    EventOutport mNotes;
    DiscreteParameterOutport mParameter;
    base::core::String mText;
    std::vector<std::unique_ptr<OutportConverter>> mConverters;
    Context mMain, mDoubled, mQuadrupled;
    std::vector<double> mTempo;
    std::vector<BeatTime> mBeatTimes;
};

} // namespace

TEST(Realtime, ProcessingLoopDoesNotTouchTheHeap) {
    TestEngine engine(CHUNK);
    ChunkWork work;
    BeatTime checksum = work.run(); // warm-up: buffers reach their working size
    enginetest::startCountingAllocations();
    for (int chunk = 0; chunk < 200; ++chunk)
        checksum += work.run();
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_NE(checksum, 0);
}

// The MIDI input path on an input's reader thread: the parser, the dispatcher's records for the
// application (from the lock-free pools) and an expression's evaluation.
TEST(Realtime, MidiInputPathDoesNotTouchTheHeap) {
    midi_test::resetProviderState();
    MidiSystem::MidiInputDispatcher dispatcher(3);
    MidiSystem::MidiInputParser parser;
    std::vector<uint8_t> bytes = midi_test::denseMidiBytes(1024, 5);
    uint8_t const sysex[] = {0xF0, 0x7D, 0x01, 0x02, 0xF7};
    base::core::SmartPtr<MidiSystem::MidiEventExpression> tree(new MidiSystem::AndMidiEventExpression(
        new MidiSystem::StatusVariableMidiEventExpression(), new MidiSystem::Data1VariableMidiEventExpression()));
    engine::MidiEvent event;
    event.midi = 0x4007B0;
    int32_t sum = 0;
    auto run = [&] {
        parser.parse(bytes.data(), bytes.size(), 1, dispatcher);
        parser.parse(sysex, sizeof sysex, 2, dispatcher);
        for (int i = 0; i < 100; ++i)
            sum += tree->evaluate(event);
        midi_test::deleteRecords(MIDI_RECEIVER_QUEUE);
    };
    run(); // the thread's pool caches fill on first use
    enginetest::startCountingAllocations();
    run();
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(sum, 200);
}

// The direct mappings' side of the published matchers on the audio thread: taking them, evaluating, and
// letting go of a set that was replaced meanwhile, which leaves its freeing to the provider.
TEST(Realtime, TheAudioThreadsUseOfPublishedMatchersDoesNotTouchTheHeap) {
    auto matchers = [] {
        base::core::SmartPtr<MidiSystem::MidiEventMatchers> made(new MidiSystem::MidiEventMatchers());
        made->addEventExpression(midi_test::readTree(midi_test::controllerSevenTree()));
        made->addDirectInput(0);
        return made;
    };
    publishDirectMidiInputMatchers(9, matchers());
    engine::MidiEvent event;
    event.midi = 0x4007B3;
    int32_t matches = 0;
    enginetest::startCountingAllocations();
    base::core::SmartPtr<MidiSystem::MidiEventMatchers> held = getDirectMidiInputMatchers(9);
    matches += held->isDirectInputEvent(0, event);
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);

    publishDirectMidiInputMatchers(9, matchers());
    enginetest::startCountingAllocations();
    held = nullptr; // the replaced set's last holder but the provider
    held = getDirectMidiInputMatchers(9);
    matches += held->isDirectInputEvent(0, event);
    held = nullptr;
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    EXPECT_EQ(matches, 2);
    EXPECT_EQ(releaseRetiredDirectMidiInputMatchers(), 1);
    publishDirectMidiInputMatchers(9, nullptr); // held by nobody: freed at once
}

TEST(Realtime, TheCounterSeesHeapAllocations) {
    enginetest::startCountingAllocations();
    auto* block = new std::vector<int>(100);
    delete block;
    Arguments* heapRecord = static_cast<Arguments*>(std::malloc(sizeof(Arguments)));
    std::free(heapRecord);
    EXPECT_GE(enginetest::stopCountingAllocations(), 2);
}
