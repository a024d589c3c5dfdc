// One VST 3 process call against our logging module: silence flags, the transport, input events and
// note expressions, MIDI-mapped controllers, automation points, output events and the tail decision.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using plugin_host_test::SEPARATE_CLASS;
using Event = Steinberg::Vst::Event;

namespace {

// Block size given to the host and the usual frame count of a call. The offset tests build on it:
// the last valid frame is 511.
constexpr int FRAMES = 512;

class Vst3ProcessingTest : public plugin_host_test::Vst3HostTest {
protected:
    // Replaces the base fixture's 48000 Hz and 64 frames before a test creates its instance.
    void SetUp() override {
        Vst3HostTest::SetUp();
        host->setSampleRateAndBlockSize(44100, FRAMES);
    }
    // Returns an instance that has already been told to start processing, done inside a begin/end
    // pair like the process calls. A failed creation is only recorded here, because a function
    // that returns a value can't use ASSERT; callers assert on the pointer themselves.
    Vst3PluginInstance* start() {
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        EXPECT_NE(instance, nullptr);
        if (instance != nullptr)
            block(instance, [](PluginAudioContext& context) { context.doStartProcessing(); });
        return instance;
    }
    // Brackets `work` with the begin and end calls of the audio thread. A fatal assertion inside a
    // `work` lambda returns from that lambda only, so the end call is still made. One in block()
    // itself returns to the test, which carries on.
    template <typename F>
    void block(PluginInstance* instance, F work) {
        PluginAudioContext* context = instance->getAudioContext();
        ASSERT_NE(context, nullptr);
        context->beginCallsFromAudioThread(0);
        work(*context);
        context->endCallsFromAudioThread();
    }
    // Gives write access to a counter in the slot's header. The slot's start is found by stepping
    // back from the input event array by that array's own offset, and the counter lies `offset`
    // bytes from there.
    static int32_t& count(PluginAudioContext& context, size_t offset) {
        auto* slot = reinterpret_cast<char*>(context.getInputEvents()) - PluginAudioThreadContext::INPUT_EVENTS_OFFSET;
        return *reinterpret_cast<int32_t*>(slot + offset);
    }
    // One block with fresh counts: `fill` writes the inputs, the call's result is returned.
    int process(Vst3PluginInstance* instance, std::function<void(PluginAudioContext&)> const& fill,
                bool inputHasData = true, unsigned frames = FRAMES) {
        // Stays -1 if there is no audio context, which is none of the results 0, 1 and 2 that the
        // tests expect of doProcess.
        int result = -1;
        block(instance, [&](PluginAudioContext& context) {
            // The counters live in the slot and outlast a call. Without the reset, the records of
            // the previous block would be handed to the plug-in again and addInputEvent would
            // append after them.
            count(context, PluginAudioThreadContext::INPUT_EVENT_COUNT_OFFSET) = 0;
            count(context, PluginAudioThreadContext::AUTOMATION_EVENT_COUNT_OFFSET) = 0;
            count(context, PluginAudioThreadContext::OUTPUT_EVENT_COUNT_OFFSET) = 0;
            if (fill)
                fill(context);
            result = instance->doProcess(frames, inputHasData, true);
        });
        return result;
    }
    // Appends one three-byte MIDI record. Clearing the record first matters because slot entries
    // are reused between blocks and may hold an older event's bytes.
    static void midi(PluginAudioContext& context, uint8_t status, uint8_t d1, uint8_t d2, uint16_t offset = 0) {
        PluginHostEvent* e = context.addInputEvent();
        ASSERT_NE(e, nullptr);
        *e = PluginHostEvent{};
        e->kind = PluginHostEvent::MIDI;
        e->sampleOffset = offset;
        e->songPosition = 2.5;
        e->data.midi[0] = status;
        e->data.midi[1] = d1;
        e->data.midi[2] = d2;
    }
    // Appends a note expression. Its sample offset stays 0 from the clearing, which is why the
    // expected expression events sit at offset 0.
    static void expression(PluginAudioContext& context, uint8_t type, int16_t channel, int16_t key, float value) {
        PluginHostEvent* e = context.addInputEvent();
        ASSERT_NE(e, nullptr);
        *e = PluginHostEvent{};
        e->kind = PluginHostEvent::NOTE_EXPRESSION;
        e->data.note = PluginHostEvent::Note{channel, key, value, type};
    }
    // Appends an automation point for the parameter at `index`, which is a position in the
    // parameter list and not the plug-in's parameter id. The low fifteen bits of `offsetAndFlags`
    // are the offset and the top bit is NOT_FOR_EDITOR, so an offset can reach 32,767 at most.
    static void automate(PluginAudioContext& context, int index, float value, uint16_t offsetAndFlags) {
        PluginAutomationEvent* e = context.addAutomationInputEvent();
        ASSERT_NE(e, nullptr);
        *e = PluginAutomationEvent{value, static_cast<uint16_t>(index), offsetAndFlags};
    }
};

TEST_F(Vst3ProcessingTest, SilenceModeAndTransportReachTheProcessContext) {
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    process(instance, nullptr, false);
    // One bit per channel: 3 marks both channels of the stereo input as silent.
    EXPECT_EQ(module.state->inputSilenceFlags, 3u);
    EXPECT_EQ(module.state->numSamples, FRAMES);
    EXPECT_EQ(module.state->processMode, Steinberg::Vst::kRealtime);
    process(instance, nullptr, true);
    EXPECT_EQ(module.state->inputSilenceFlags, 0u);

    using T = PluginTransportInfo;
    struct Case {
        char const* name;
        int32_t flags;
        double tempo;
        uint16_t numerator;
        uint16_t denominator;
        // The expected state bits, where the rows show what a rejected value costs. Against
        // "stopped" (0x2600), a bad tempo loses 0x0400 while playing adds 0x0002, giving 0x2202; a
        // bad time signature loses 0x2000, giving 0x0600.
        uint32_t state;
        // A tempo of zero, NaN or infinity is replaced by 110 as well as being marked invalid, so
        // a plug-in that ignores the state bits still gets a usable number.
        double seenTempo;
        // The signature is replaced as a pair: 0/8 and 7/0 both arrive as 4/4, and the half that
        // was valid is not kept.
        int32_t seenNumerator;
        int32_t seenDenominator;
    } const cases[] = {
        {"playing, recording, loop", T::PLAYING | T::RECORDING | T::LOOP_ACTIVE, 120.0, 3, 8, 0x360E, 120.0, 3, 8},
        {"stopped", 0, 90.0, 4, 4, 0x2600, 90.0, 4, 4},
        {"tempo 0", T::PLAYING, 0.0, 6, 8, 0x2202, 110.0, 6, 8},
        {"tempo NaN", T::PLAYING, std::numeric_limits<double>::quiet_NaN(), 6, 8, 0x2202, 110.0, 6, 8},
        {"tempo +Inf", T::PLAYING, std::numeric_limits<double>::infinity(), 6, 8, 0x2202, 110.0, 6, 8},
        {"numerator 0", 0, 100.0, 0, 8, 0x0600, 100.0, 4, 4},
        {"denominator 0", 0, 100.0, 7, 0, 0x0600, 100.0, 4, 4},
    };
    // The same instance runs through the rows, so a row also shows that nothing of the one before
    // it sticks, such as the playing bits in "stopped".
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        process(instance, [&](PluginAudioContext& context) {
            T* t = context.getTransportInfo();
            t->flags = c.flags;
            t->tempo = c.tempo;
            t->timeSignatureNumerator = c.numerator;
            t->timeSignatureDenominator = c.denominator;
            t->sampleRate = 96000.0;
            t->loopStartInQuarterNotes = 4.0;
            t->loopEndInQuarterNotes = 12.0;
            // The two positions don't correspond at any row's tempo, so the checks below pass only
            // if each is handed on as given and neither is computed from the other.
            t->songPositionInQuarterNotes = 7.5;
            t->songPositionInSamples = 123456;
            // The fraction shows the conversion to whole nanoseconds: 1000000000.75 arrives as
            // 1000000000, cut off and not rounded up.
            t->systemTimeInNanoseconds = 1.0e9 + 0.75;
            t->recordingStartSample = -1;
            t->recordingStopSample = -1;
        });
        EXPECT_EQ(module.state->contextState, c.state);
        EXPECT_EQ(module.state->tempo, c.seenTempo);
        EXPECT_EQ(module.state->timeSigNumerator, c.seenNumerator);
        EXPECT_EQ(module.state->timeSigDenominator, c.seenDenominator);
        // The host's rate, not the record's.
        EXPECT_EQ(module.state->sampleRate, 44100.0);
        EXPECT_EQ(module.state->projectTimeMusic, 7.5);
        EXPECT_EQ(module.state->projectTimeSamples, 123456);
        EXPECT_EQ(module.state->systemTime, 1000000000);
        // The loop keeps its last bounds while it is off.
        EXPECT_EQ(module.state->cycleStart, 4.0);
        EXPECT_EQ(module.state->cycleEnd, 12.0);
    }
}

// The slot's records can be written by any process that maps the block. A system-exclusive size byte
// beyond the record gives the plug-in the record's fifteen bytes; an offset beyond the block (an input
// record's up to 65,535, an automation record's up to 32,767) reaches it as the block's last frame; a note
// expression of a channel or key outside MIDI's does not reach it.
TEST_F(Vst3ProcessingTest, SlotRecordsBeyondTheRecordTheBlockOrMidisNotesGoNoFurther) {
    // Two routes into a parameter queue are set up: automation of index 0 goes to parameter 100,
    // and controller 7 on channel 1 is mapped to parameter 301. The differing ids let a case tell
    // which route its record took.
    module.state->parameterCount = 1;
    module.state->parameters[0] = Vst3TestParameter{100, 1, 0, 0, 0.0, "A"};
    module.state->mappingCount = 1;
    module.state->mappings[0] = Vst3TestMapping{0, 1, 7, 301};
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    // Builds a writer for a system-exclusive record. `size` is stored unchecked on purpose, so
    // that it can claim more bytes than the record holds; only the first byte is set and the rest
    // stay zero.
    auto sysex = [](uint16_t offset, uint8_t size) {
        return [=](PluginAudioContext& context) {
            PluginHostEvent* e = context.addInputEvent();
            ASSERT_NE(e, nullptr);
            *e = PluginHostEvent{};
            e->kind = PluginHostEvent::SYSEX;
            e->sampleOffset = offset;
            e->data.sysex[0] = 0xF0;
            e->sysexSize = size;
        };
    };
    // Status 0x91 is a note-on for channel 1, hence the 1 in the `detail` column of the note-on
    // rows.
    auto noteOn = [](uint16_t offset) { return [=](PluginAudioContext& c) { midi(c, 0x91, 60, 100, offset); }; };
    // `channel` and `key` are 16-bit in the record, so values such as 300 and -5 survive being
    // written and must be stopped on the way to the plug-in.
    auto note = [](uint8_t type, int16_t channel, int16_t key) {
        return [=](PluginAudioContext& c) { expression(c, type, channel, key, 0.5f); };
    };
    constexpr int32_t LAST = FRAMES - 1;
    // Negative because 0 is taken: kNoteOnEvent is 0 in the VST 3 SDK.
    constexpr int32_t NO_EVENT = -1;
    // Each row writes one record and expects one event, one parameter queue or nothing. The rows
    // for channel 15, key 127 and for the block's last frame are the largest values that pass
    // unchanged; channel 16 and key 128 are the first to be dropped. An excessive offset is moved,
    // to 511 or to 99 in a call of 100 frames, and its record is kept.
    struct Case {
        char const* what;
        std::function<void(PluginAudioContext&)> write;
        int32_t type;       // of the one event the plug-in sees, or NO_EVENT
        int32_t offset;     // of that event, or of the one queue's last point
        int32_t detail;     // the event's data size, or its channel
        uint32_t queue = 0; // the parameter queue the record goes to, 0 for none
        unsigned frames = FRAMES; // of the call, the block's or fewer
    } const cases[] = {
        {"a sysex size of 200", sysex(0, 200), Event::kDataEvent, 0, PluginHostEvent::MAX_SYSEX_BYTES},
        {"a sysex at offset 0xFFFF", sysex(0xFFFF, 3), Event::kDataEvent, LAST, 3},
        {"a note-on at offset 0xFFFF", noteOn(0xFFFF), Event::kNoteOnEvent, LAST, 1},
        {"a note-on at offset 0x7FFF", noteOn(0x7FFF), Event::kNoteOnEvent, LAST, 1},
        {"a note-on at the block's last frame", noteOn(LAST), Event::kNoteOnEvent, LAST, 1},
        {"a mapped controller at offset 0xFFFF", [](PluginAudioContext& c) { midi(c, 0xB1, 7, 64, 0xFFFF); }, NO_EVENT,
         LAST, 0, 301},
        {"automation at offset 0x7FFF", [](PluginAudioContext& c) { automate(c, 0, 0.5f, 0x7FFF); }, NO_EVENT, LAST, 0,
         100},
        {"automation at offset 0x7FFF, not for the editor", [](PluginAudioContext& c) { automate(c, 0, 0.5f, 0xFFFF); },
         NO_EVENT, LAST, 0, 100},
        {"a tuning of channel 300, key -5", note(PluginHostEvent::TUNING, 300, -5), NO_EVENT, 0, 0},
        {"a pressure of channel 300, key -5", note(PluginHostEvent::PRESSURE, 300, -5), NO_EVENT, 0, 0},
        {"a pressure of channel 16", note(PluginHostEvent::PRESSURE, 16, 60), NO_EVENT, 0, 0},
        {"a pressure of key 128", note(PluginHostEvent::PRESSURE, 0, 128), NO_EVENT, 0, 0},
        {"a pressure of channel 15, key 127", note(PluginHostEvent::PRESSURE, 15, 127), Event::kPolyPressureEvent, 0,
         15},
        // A call of fewer frames than the block: no further than the call's last frame.
        {"a note-on at offset 300 in a call of 100 frames", noteOn(300), Event::kNoteOnEvent, 99, 1, 0, 100},
        {"automation at offset 300 in a call of 100 frames", [](PluginAudioContext& c) { automate(c, 0, 0.5f, 300); },
         NO_EVENT, 99, 0, 100, 100},
        {"a mapped controller at offset 300 in a call of 100 frames",
         [](PluginAudioContext& c) { midi(c, 0xB1, 7, 64, 300); }, NO_EVENT, 99, 0, 301, 100},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        process(instance, c.write, true, c.frames);
        EXPECT_EQ(module.state->inputEventCount, c.type == NO_EVENT ? 0 : 1);
        // A wrong count has already been reported above. The entry is then not read, since it
        // could be left over from an earlier case.
        if (c.type != NO_EVENT && module.state->inputEventCount == 1) {
            Vst3TestEvent const& e = module.state->inputEvents[0];
            EXPECT_EQ(e.type, c.type);
            EXPECT_EQ(e.sampleOffset, c.offset);
            // The last column does double duty: a data event is checked by its size, where 200
            // becomes 15, and other events by their channel.
            EXPECT_EQ(c.type == Event::kDataEvent ? e.dataSize : e.channel, c.detail);
        }
        EXPECT_EQ(module.state->inputQueueCount, c.queue == 0 ? 0 : 1);
        if (c.queue != 0 && module.state->inputQueueCount == 1) {
            EXPECT_EQ(module.state->inputQueues[0].id, c.queue);
            EXPECT_EQ(module.state->inputQueues[0].lastOffset, c.offset);
        }
    }
}

// Sends one record of each kind in a single call and checks the events in the order written.
// Eleven note, expression and system-exclusive records give ten events, because expression type 9
// is unknown and gives none. The channel messages after them end up as points in parameter queues
// and add no events.
TEST_F(Vst3ProcessingTest, InputEventsBecomeNotesExpressionsAndMappedParameterPoints) {
    module.state->mappingCount = 3;
    // Pitch bend and channel pressure have no controller number in MIDI, so VST 3 gives them
    // numbers above 127, and they share one mapping table with the real controllers.
    module.state->mappings[0] = Vst3TestMapping{0, 0, Steinberg::Vst::kPitchBend, 300};
    module.state->mappings[1] = Vst3TestMapping{0, 1, 7, 301};
    module.state->mappings[2] = Vst3TestMapping{0, 2, Steinberg::Vst::kAfterTouch, 302};
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    process(instance, [](PluginAudioContext& context) {
        midi(context, 0x91, 60, 127, 17);
        midi(context, 0x81, 60, 0);
        midi(context, 0xA1, 60, 127);
        // Tuning is given in semitones and normalised over a range of 240 around the middle: 12 /
        // 240 + 0.5 = 0.55.
        expression(context, PluginHostEvent::TUNING, 1, 60, 12.0f);
        expression(context, PluginHostEvent::PAN, 1, 60, 0.0f);
        // With no volume description in the module, volume follows v^3 / 4: 1.0 gives 0.25, and
        // 2.0 gives 8 / 4 = 2, which is held to 1.0.
        expression(context, PluginHostEvent::VOLUME, 1, 60, 1.0f);
        expression(context, PluginHostEvent::VOLUME, 1, 60, 2.0f);
        expression(context, PluginHostEvent::TIMBRE, 1, 60, 0.3f);
        // Pressure doesn't become a note expression in VST 3; it arrives as a poly-pressure event
        // with the same shape as the one from MIDI status 0xA1.
        expression(context, PluginHostEvent::PRESSURE, 1, 60, 0.5f);
        expression(context, 9, 1, 60, 0.5f);
        PluginHostEvent* sysex = context.addInputEvent();
        ASSERT_NE(sysex, nullptr);
        *sysex = PluginHostEvent{};
        sysex->kind = PluginHostEvent::SYSEX;
        sysex->sampleOffset = 30;
        sysex->data.sysex[0] = 0xF0;
        sysex->data.sysex[1] = 0x7E;
        sysex->data.sysex[2] = 0xF7;
        sysex->sysexSize = 3;
        // Mapped: pitch bend on channel 0, controller 7 on channel 1, pressure on channel 2.
        midi(context, 0xE0, 0x7F, 0x7F);
        midi(context, 0xB1, 7, 64, 9);
        midi(context, 0xD2, 127, 0, 3);
        // Unmapped: nothing.
        midi(context, 0xB0, 7, 64);
        midi(context, 0xE1, 0, 0x40);
    });
    struct Expected {
        int32_t type;
        int32_t offset;
        int32_t channel;
        int32_t pitch;
        // The id ties expressions to their note. For channel 1 and key 60 it is 1 * 256 + 60 =
        // 316, the same in note-on, note-off, pressure and expression events, so the plug-in can
        // match them.
        int32_t noteId;
        uint32_t typeId;
        double value;
    } const expected[] = {
        {Event::kNoteOnEvent, 17, 1, 60, 316, 0, 1.0},
        {Event::kNoteOffEvent, 0, 1, 60, 316, 0, 0.0},
        {Event::kPolyPressureEvent, 0, 1, 60, 316, 0, 1.0},
        {Event::kNoteExpressionValueEvent, 0, 0, 0, 316, Steinberg::Vst::kTuningTypeID, 12.0 / 240 + 0.5},
        {Event::kNoteExpressionValueEvent, 0, 0, 0, 316, Steinberg::Vst::kPanTypeID, 0.5},
        {Event::kNoteExpressionValueEvent, 0, 0, 0, 316, Steinberg::Vst::kVolumeTypeID, 0.25},
        {Event::kNoteExpressionValueEvent, 0, 0, 0, 316, Steinberg::Vst::kVolumeTypeID, 1.0},
        {Event::kNoteExpressionValueEvent, 0, 0, 0, 316, Steinberg::Vst::kBrightnessTypeID, 0.3f},
        {Event::kPolyPressureEvent, 0, 1, 60, 316, 0, 0.5},
        // The system-exclusive bytes in place: the module notes the first byte.
        {Event::kDataEvent, 30, 0, 0, 0, 0, 240.0},
    };
    // Fatal, because the loop below indexes `expected` by the plug-in's count and would run past
    // its end if there were more events.
    ASSERT_EQ(module.state->inputEventCount, static_cast<int32_t>(std::size(expected)));
    for (int i = 0; i < module.state->inputEventCount; ++i) {
        SCOPED_TRACE(i);
        Vst3TestEvent const& e = module.state->inputEvents[i];
        EXPECT_EQ(e.type, expected[i].type);
        EXPECT_EQ(e.sampleOffset, expected[i].offset);
        EXPECT_EQ(e.noteId, expected[i].noteId);
        EXPECT_DOUBLE_EQ(e.value, expected[i].value);
        // The event kinds carry different fields. A note expression names its note by id only, so
        // its channel and pitch columns are placeholders and its type id is compared instead.
        if (e.type == Event::kDataEvent) {
            EXPECT_EQ(e.dataSize, 3);
        } else if (e.type != Event::kNoteExpressionValueEvent) {
            EXPECT_EQ(e.channel, expected[i].channel);
            EXPECT_EQ(e.pitch, expected[i].pitch);
        } else {
            EXPECT_EQ(e.typeId, expected[i].typeId);
        }
    }
    ASSERT_EQ(module.state->inputQueueCount, 3);
    EXPECT_EQ(module.state->inputQueues[0].id, 300u);
    // Both data bytes at 0x7F make 16383, the largest 14-bit value, and 16383 / 16383 is exactly
    // 1.0.
    EXPECT_EQ(module.state->inputQueues[0].lastValue, 1.0);
    EXPECT_EQ(module.state->inputQueues[1].id, 301u);
    EXPECT_EQ(module.state->inputQueues[1].lastOffset, 9);
    EXPECT_EQ(module.state->inputQueues[1].lastValue, 64 / 127.0);
    EXPECT_EQ(module.state->inputQueues[2].id, 302u);
    EXPECT_EQ(module.state->inputQueues[2].lastValue, 1.0);

    // The other pitch-bend end, and the queues are empty again after the call.
    process(instance, [](PluginAudioContext& context) { midi(context, 0xE0, 0, 0x40); });
    ASSERT_EQ(module.state->inputQueueCount, 1);
    // The first data byte holds the low seven bits: 0 + (0x40 << 7) = 8192. Dividing by 16383 puts
    // this slightly above one half.
    EXPECT_EQ(module.state->inputQueues[0].lastValue, 8192 / 16383.0);
    // Looks at the host's own list and not at the module's copy: points left in it would be
    // delivered again with the next block.
    EXPECT_EQ(instance->getInputParameterChanges()->getParameterCount(), 0);
}

// When the plug-in describes its volume expression, the value runs in two straight pieces through
// the described minimum, default and maximum at v = 0, 1 and 2. For v = 0.5 that is 0.1 + 0.5 *
// (0.5 - 0.1) = 0.3, and for v = 1.5 it is 0.5 + 0.5 * (0.9 - 0.5) = 0.7.
TEST_F(Vst3ProcessingTest, AVolumeDescriptionShapesTheVolumeExpression) {
    module.state->noteExpressionCount = 1;
    module.state->noteExpressionTypes[0] = Steinberg::Vst::kVolumeTypeID;
    module.state->noteExpressionDefault = 0.5;
    module.state->noteExpressionMinimum = 0.1;
    module.state->noteExpressionMaximum = 0.9;
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    struct Case {
        float v;
        double value;
    } const cases[] = {{1.0f, 0.5}, {2.0f, 0.9}, {1.5f, 0.7}, {0.5f, 0.3}, {0.0f, 0.1}};
    for (Case const& c : cases) {
        process(instance,
                [&](PluginAudioContext& context) { expression(context, PluginHostEvent::VOLUME, 0, 64, c.v); });
        ASSERT_EQ(module.state->inputEventCount, 1);
        // Compared with a tolerance because bounds such as 0.1 and 0.9 have no exact binary form.
        EXPECT_NEAR(module.state->inputEvents[0].value, c.value, 1e-12) << c.v;
    }
    // Without a description: v^3 / 4, at most 1.
    module.state->noteExpressionCount = 0;
    process(instance, [](PluginAudioContext& context) {
        expression(context, PluginHostEvent::VOLUME, 0, 64, 1.5f);
        expression(context, PluginHostEvent::VOLUME, 0, 64, 2.0f);
    });
    ASSERT_EQ(module.state->inputEventCount, 2);
    EXPECT_DOUBLE_EQ(module.state->inputEvents[0].value, 1.5 * 1.5 * 1.5 / 4);
    EXPECT_DOUBLE_EQ(module.state->inputEvents[1].value, 1.0);
}

// Covers two limits of a parameter queue: it takes eight points per call, and a second point at an
// offset already present replaces the first one's value.
TEST_F(Vst3ProcessingTest, AutomationKeepsEightPointsAndTheLaterValueAtOneOffset) {
    module.state->parameterCount = 2;
    module.state->parameters[0] = Vst3TestParameter{100, 1, 0, 0, 0.0, "A"};
    module.state->parameters[1] = Vst3TestParameter{101, 1, 0, 0, 0.0, "B"};
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    process(instance, [](PluginAudioContext& context) {
        // Twelve points at offsets 0 to 110. The sixteenths are exact in float, so the values can
        // be compared for equality.
        for (int i = 0; i < 12; ++i)
            automate(context, 0, static_cast<float>(i) / 16, static_cast<uint16_t>(i * 10));
        automate(context, 1, 0.25f, 40);
        // Same offset as the point before it, but with the flag bit set. The two must still count
        // as one offset, and the plug-in must see 40 without the flag.
        automate(context, 1, 0.75f, 40 | PluginAutomationEvent::NOT_FOR_EDITOR);
    });
    ASSERT_EQ(module.state->inputQueueCount, 2);
    EXPECT_EQ(module.state->inputQueues[0].id, 100u);
    EXPECT_EQ(module.state->inputQueues[0].pointCount, 8);
    // The first eight points are kept and the later four dropped, so the last one is i = 7, at
    // offset 70 with value 7 / 16. Had later points overwritten the last place, this would be 110.
    EXPECT_EQ(module.state->inputQueues[0].lastOffset, 70);
    EXPECT_EQ(module.state->inputQueues[0].lastValue, 7.0 / 16);
    EXPECT_EQ(module.state->inputQueues[1].id, 101u);
    EXPECT_EQ(module.state->inputQueues[1].pointCount, 1);
    EXPECT_EQ(module.state->inputQueues[1].lastOffset, 40);
    EXPECT_EQ(module.state->inputQueues[1].lastValue, 0.75);
}

// The opposite direction: the module emits five events and the host turns them into slot records.
// They keep the plug-in's order and are not sorted by offset, as the expected 511, 0, 511, 100
// shows.
TEST_F(Vst3ProcessingTest, OutputEventsAreWrittenAtClampedOffsets) {
    module.state->eventOutputCount = 1;
    module.state->outputEventCount = 5;
    // Out of range twice: offset 700 is held to the last frame, 511, and channel 17 wraps to 1,
    // its low four bits. The next event's offset of -3 is raised to 0.
    module.state->outputEvents[0] = Vst3TestEvent{Event::kNoteOnEvent, 700, 17, 64, 0, 0, 0.5, 0};
    module.state->outputEvents[1] = Vst3TestEvent{Event::kNoteOffEvent, -3, 2, 65, 0, 0, 0.25, 0};
    // A data event has no counterpart among the output records and is skipped without leaving a
    // gap, so five events give four records.
    module.state->outputEvents[2] = Vst3TestEvent{Event::kDataEvent, 5, 0, 0, 0, 0, 0.0, 0};
    // Poly pressure comes back as a note expression of type PRESSURE, mirroring the input side.
    module.state->outputEvents[3] = Vst3TestEvent{Event::kPolyPressureEvent, 511, 3, 66, 0, 0, 0.75, 0};
    module.state->outputEvents[4] = Vst3TestEvent{Event::kNoteOnEvent, 100, 15, 67, 0, 0, 1.0, 0};
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    struct Expected {
        uint16_t kind;
        uint16_t offset;
        int16_t channel;
        int16_t key;
        float value;
        uint8_t expression;
    } const expected[] = {
        {PluginHostEvent::NOTE_ON, 511, 1, 64, 0.5f, 0},
        {PluginHostEvent::NOTE_OFF, 0, 2, 65, 0.25f, 0},
        {PluginHostEvent::NOTE_EXPRESSION, 511, 3, 66, 0.75f, PluginHostEvent::PRESSURE},
        {PluginHostEvent::NOTE_ON, 100, 15, 67, 1.0f, 0},
    };
    // Uses block() directly, because the records are read between the begin and end calls, while
    // process() would have ended the bracket before returning.
    block(instance, [&](PluginAudioContext& context) {
        count(context, PluginAudioThreadContext::OUTPUT_EVENT_COUNT_OFFSET) = 0;
        instance->doProcess(FRAMES, true, true);
        ASSERT_EQ(context.getNumOutputEvents(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            PluginHostEvent const& e = context.getOutputEvents()[i];
            EXPECT_EQ(e.kind, expected[i].kind);
            EXPECT_EQ(e.sampleOffset, expected[i].offset);
            EXPECT_EQ(e.data.note.channel, expected[i].channel);
            EXPECT_EQ(e.data.note.key, expected[i].key);
            EXPECT_EQ(e.data.note.value, expected[i].value);
            EXPECT_EQ(e.data.note.expressionType, expected[i].expression);
        }
    });
    EXPECT_EQ(module.state->hadOutputEvents, 1);
}

// The result of doProcess tells whether there is still something to run for: 1 for a block with
// input, 2 for a silent block inside the tail, 0 once the tail is over.
TEST_F(Vst3ProcessingTest, TheTailDecidesWhetherThePluginRunsOn) {
    // Latency and tail add up: 100 + 500 = 600 samples, which is six silent calls of 100 frames.
    module.state->latencySamples = 100;
    module.state->tailSamples = 500;
    struct Case {
        char const* name;
        // With 32-bit samples refused, the plug-in's process is not called at all, yet the results
        // must follow the same sequence.
        bool refuse;
    } const cases[] = {{"processing", false}, {"kSample32 refused", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        module.state->refuseSample32 = c.refuse ? 1 : 0;
        module.state->processCount = 0;
        Vst3PluginInstance* instance = start();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(process(instance, nullptr, true, 100), 1);
        std::vector<int> results;
        for (int i = 0; i < 8; ++i)
            results.push_back(process(instance, nullptr, false, 100));
        EXPECT_EQ(results, (std::vector<int>{2, 2, 2, 2, 2, 2, 0, 0}));
        // Input data starts the count afresh: after the tail had run out, the next silent block is
        // back at 2.
        EXPECT_EQ(process(instance, nullptr, true, 100), 1);
        EXPECT_EQ(process(instance, nullptr, false, 100), 2);
        // One call with input, eight silent ones, then one of each make 11. The two that returned
        // 0 are among them, so a finished tail doesn't by itself keep doProcess from calling the
        // plug-in.
        EXPECT_EQ(module.state->processCount, c.refuse ? 0 : 11);
        // start() gives its instances the same id, so this one has to go before the next round
        // creates another.
        host->destroyPluginInstance(instance);
    }
    // The two extremes. With no tail, silence gives 0 at once although the latency is still 100.
    // 0xFFFFFFFF is VST 3's infinite tail and gives 1 even for silent input.
    for (uint32_t tail : {0u, 0xFFFFFFFFu}) {
        module.state->refuseSample32 = 0;
        module.state->tailSamples = tail;
        Vst3PluginInstance* instance = start();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(process(instance, nullptr, false, 100), tail == 0 ? 0 : 1);
        host->destroyPluginInstance(instance);
    }
}

// Allocation can block the audio thread, so a call that converts events and automation in both
// directions must do without it. The sixteen automation points are twice what a queue keeps, so
// the dropping of points is measured too.
TEST_F(Vst3ProcessingTest, AProcessCallWithEventsAndAutomationDoesNotAllocate) {
    module.state->parameterCount = 1;
    module.state->parameters[0] = Vst3TestParameter{100, 1, 0, 0, 0.0, "A"};
    module.state->eventOutputCount = 1;
    module.state->outputEventCount = 1;
    module.state->outputEvents[0] = Vst3TestEvent{Event::kNoteOnEvent, 0, 0, 64, 0, 0, 0.5, 0};
    Vst3PluginInstance* instance = start();
    ASSERT_NE(instance, nullptr);
    auto fill = [](PluginAudioContext& context) {
        for (int i = 0; i < 32; ++i)
            midi(context, 0x90, static_cast<uint8_t>(i), 100, static_cast<uint16_t>(i));
        for (int i = 0; i < 16; ++i)
            automate(context, 0, 0.5f, static_cast<uint16_t>(i));
    };
    // An uncounted first call, so that set-up done once on first use doesn't show in the count.
    process(instance, fill);
    // Repeats the resets of process() by hand: its std::function may allocate, and the counting
    // has to enclose doProcess alone.
    block(instance, [&](PluginAudioContext& context) {
        count(context, PluginAudioThreadContext::INPUT_EVENT_COUNT_OFFSET) = 0;
        count(context, PluginAudioThreadContext::AUTOMATION_EVENT_COUNT_OFFSET) = 0;
        count(context, PluginAudioThreadContext::OUTPUT_EVENT_COUNT_OFFSET) = 0;
        fill(context);
        // Started after the inputs are written and stopped straight after the call, so only this
        // thread's allocations inside doProcess are counted.
        enginetest::startCountingAllocationsOnThisThread();
        instance->doProcess(FRAMES, true, true);
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    });
}

} // namespace
