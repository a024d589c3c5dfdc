// The VST 2 adapter against our recording test plug-ins: the host callback, the audio path (time info,
// events both ways, the accumulating process, tails), parameters, buses, key names, keys and the editor
// size.
#include "src/main/cpp/plugin/test/Vst2TestSupport.h"

#include "src/main/cpp/plugin/PluginNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::Recorder;

namespace {

// Drives the VST 2 adapter from both sides at once: a test acts as host through the instance and
// as plug-in through the recorder, which logs the dispatcher calls it gets and can call back into
// the host. The usual path is to set up the recorder's state, create the instance on the
// recorder's path, start it, run blocks and compare what the recorder saw. State that the plug-in
// is asked about while opening, such as its sysex answer, must be set before the instance is
// created. Tests that create several instances give them different ids and destroy one before its
// recorder goes out of scope.
class Vst2PluginInstanceTest : public plugin_host_test::Vst2HostTest {};

// Picks out the misbehaviour reports in the order they were sent. Repeats are kept, so a caller
// can check that a report came exactly once.
std::vector<std::string> misbehaviour(plugin_host_test::RecordingProxyHandler const& handler) {
    std::vector<std::string> found;
    for (std::string const& text : handler.texts()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test that does not scan the rest of the text.
        if (text.rfind("PluginMisbehaving(", 0) == 0)
            found.push_back(text);
    }
    return found;
}

// Calls the host callback as an attached plug-in would and checks the fixed answers, the answers
// that depend on the calling thread, and the change once the instance is marked as being
// destroyed.
TEST_F(Vst2PluginInstanceTest, TheHostCallbackAnswersWhatTheHostIs) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    ASSERT_NE(instance, nullptr);
    char text[64] = {};
    EXPECT_EQ(recorder.callHost(audioMasterGetVendorString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Quenda");
    EXPECT_EQ(recorder.callHost(audioMasterGetProductString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Quenda Studio");
    // Numeric answers with index, value, pointer and opt left at zero or null. Opcode 45 stands as
    // a bare number and has to be answered 0.
    struct Case {
        int32_t opcode;
        VstIntPtr answer;
    } const cases[] = {{audioMasterVersion, 2400},
                       {audioMasterGetVendorVersion, 3102},
                       {audioMasterGetLanguage, 1},
                       {audioMasterGetSampleRate, 48000},
                       {audioMasterGetBlockSize, 64},
                       {audioMasterGetCurrentProcessLevel, 1},
                       {audioMasterNeedIdle, 0},
                       {audioMasterUpdateDisplay, 1},
                       {audioMasterIOChanged, 1},
                       {45, 0},
                       {audioMasterWillReplaceOrAccumulate, 0}};
    for (Case const& c : cases)
        EXPECT_EQ(recorder.callHost(c.opcode, 0, 0, nullptr, 0.0f), c.answer) << c.opcode;

    // The can-do strings answered with 1. The callback takes a writable pointer, hence the
    // const_cast on the literals.
    char const* yes[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstSysexEvent",    "sendVstTimeInfo",
                         "receiveVstEvents", "receiveVstMidiEvent", "receiveVstSysexEvent", "startStopProcess",
                         "sizeWindow",       "supportShell",        "shellCategory"};
    for (char const* can : yes)
        EXPECT_EQ(recorder.callHost(audioMasterCanDo, 0, 0, const_cast<char*>(can), 0.0f), 1) << can;
    // Near misses: "sizeWindowX" is one character longer than a supported string and
    // "sendVstEvent" one shorter, so a comparison by prefix in either direction would answer 1
    // wrongly. The empty string has to be refused too.
    for (char const* cannot : {"sizeWindowX", "sendVstEvent", "offline", ""})
        EXPECT_EQ(recorder.callHost(audioMasterCanDo, 0, 0, const_cast<char*>(cannot), 0.0f), 0) << cannot;

    // Starts at -1 so that a callback which did not run cannot pass for the expected 0.
    VstIntPtr elsewhere = -1;
    // The same opcode gave 1 in the table above, where it was called from the test's own thread.
    // The join below must come before the read, since the other thread writes the variable.
    std::thread other([&] { elsewhere = recorder.callHost(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f); });
    other.join();
    EXPECT_EQ(elsewhere, 0);

    // A 20 x 5 editor is refused without a word, yet answered 1.
    EXPECT_EQ(recorder.callHost(audioMasterSizeWindow, 20, 5, nullptr, 0.0f), 1);
    // The refused request must not create a window either. None was open, because this test does
    // not open the editor.
    EXPECT_EQ(instance->getWindow(), nullptr);

    // From here on even the version is answered 0, although it was 2400 a moment ago and is
    // answered 2400 with no instance attached at all.
    instance->markAsBeingDestroyed();
    EXPECT_EQ(recorder.callHost(audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(recorder.callHost(audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
}

// A plug-in may call the host while its entry point is still running, before the host has an
// instance to go with the effect. The callback has to cope with a null effect and with an effect
// that nothing has been attached to, and give the same answers for both.
TEST_F(Vst2PluginInstanceTest, BeforeAnInstanceIsAttachedTheCallbackKnowsOnlyTheHost) {
    // What needs an instance falls back to a neutral answer here: no time info (0) and no
    // automation (0). The sample rate of 48000 and the block size of 64 are still known.
    struct Case {
        int32_t opcode;
        VstIntPtr answer;
    } const cases[] = {{audioMasterVersion, 2400},
                       {audioMasterGetTime, 0},
                       {audioMasterIOChanged, 1},
                       {audioMasterSizeWindow, 1},
                       {audioMasterGetLanguage, 1},
                       {audioMasterBeginEdit, 1},
                       {audioMasterGetSampleRate, 48000},
                       {audioMasterGetBlockSize, 64},
                       {audioMasterAutomate, 0},
                       {audioMasterGetVendorVersion, 3102},
                       {audioMasterGetCurrentProcessLevel, 1}};
    // Value-initialised, so its pointers are null and nothing in it leads to an instance.
    AEffect unattached{};
    for (Case const& c : cases) {
        EXPECT_EQ(Vst2PluginInstance::vstAudioMasterCallback(nullptr, c.opcode, 0, 0, nullptr, 0.0f), c.answer)
            << c.opcode;
        EXPECT_EQ(Vst2PluginInstance::vstAudioMasterCallback(&unattached, c.opcode, 0, 0, nullptr, 0.0f), c.answer)
            << c.opcode;
    }
}

// Checks the sequence of calls made while opening and the facts about the plug-in that the
// instance reports afterwards.
TEST_F(Vst2PluginInstanceTest, OpeningTalksToThePlugInInTheStandardOrder) {
    Recorder recorder("parameters");
    // Set before the instance is created, since the can-do questions are part of opening.
    recorder.state->canReceiveSysex = 2;
    Vst2PluginInstance* instance = create(recorder.path);
    std::vector<int32_t> const opcodes = recorder.opcodes();
    // The search wants these six side by side: nothing may come between them, though other calls
    // may come before or after. The three can-do questions have to follow the sample rate and the
    // block size.
    std::vector<int32_t> const openOrder = {effOpen, effSetSampleRate, effSetBlockSize, effCanDo, effCanDo, effCanDo};
    auto at = std::search(opcodes.begin(), opcodes.end(), openOrder.begin(), openOrder.end());
    ASSERT_NE(at, opcodes.end());
    // Position of effOpen in the log. The recorder's calls are indexed the same way, so open + 1
    // is the sample rate, carried in opt, and open + 2 the block size, carried in value.
    size_t const open = static_cast<size_t>(at - opcodes.begin());
    EXPECT_EQ(recorder.state->calls[open + 1].opt, 48000.0f);
    EXPECT_EQ(recorder.state->calls[open + 2].value, 64);
    EXPECT_TRUE(instance->receivesMidi());
    EXPECT_TRUE(instance->sendsMidi());
    // Only an exact 1 counts.
    EXPECT_FALSE(instance->receivesSysex());
    EXPECT_TRUE(instance->isResumed());
    EXPECT_EQ(instance->getState(), PluginInstance::OPEN);
    // The identifier is the plug-in's numeric id written as eight hexadecimal digits.
    EXPECT_EQ(instance->getProductIdentifier().getStdString(), "51525331");
    EXPECT_EQ(instance->getCategory().getStdString(), "Effect");
    EXPECT_EQ(instance->getProductVersion().getStdString(), "1234");
    EXPECT_EQ(instance->getProductName().getStdString(), "Recorder");
    // With an empty effect name the product name falls back to one taken from the plug-in file.
    // The name is asked for again on this second call, otherwise the change made after opening
    // would not show.
    recorder.state->effectName[0] = 0;
    EXPECT_EQ(instance->getProductName().getStdString(), "vst2_recorder_parameters");
    EXPECT_EQ((std::vector<int32_t>{PluginInstance::EFFECT, PluginInstance::NOTE_EFFECT,
                                    PluginInstance::AUDIO_TO_NOTE_EFFECT}),
              instance->getSupportPluginClasses());
}

// Writes one transport record per row, runs a block and compares the time info that the plug-in
// got during that block.
TEST_F(Vst2PluginInstanceTest, TheTimeInfoComesFromTheTransportRecord) {
    // The first six columns but two are inputs and the rest is expected output. The plain row
    // expects the flags 0x3780; other rows add one flag to that or take one away. A tempo of zero,
    // NaN or infinity becomes 110 and loses the tempo flag. A time signature with a zero in either
    // half becomes 4/4 as a whole, so 5/0 does not keep its 5, and it loses its flag.
    struct Case {
        double tempo;
        uint16_t numerator;
        uint16_t denominator;
        int32_t transportFlags;
        double expectedTempo;
        int32_t expectedNumerator;
        int32_t expectedDenominator;
        int32_t expectedFlags;
    } const cases[] = {
        {120.0, 3, 8, 0, 120.0, 3, 8, 0x3780},
        {120.0, 4, 4, PluginTransportInfo::PLAYING, 120.0, 4, 4, 0x3780 | kVstTransportPlaying},
        {120.0, 4, 4, 1 << 1, 120.0, 4, 4, 0x3780 | kVstTransportChanged},
        {120.0, 4, 4, 1 << 3, 120.0, 4, 4, 0x3780 | kVstTransportChanged},
        {120.0, 4, 4, PluginTransportInfo::LOOP_ACTIVE, 120.0, 4, 4, 0x3780 | kVstTransportCycleActive},
        {120.0, 4, 4, PluginTransportInfo::RECORDING, 120.0, 4, 4, 0x3780 | kVstTransportRecording},
        {120.0, 4, 4, PluginTransportInfo::WRITING_ARRANGER_AUTOMATION, 120.0, 4, 4, 0x3780 | kVstAutomationWriting},
        {0.0, 7, 8, 0, 110.0, 7, 8, 0x3780 & ~kVstTempoValid},
        {std::numeric_limits<double>::quiet_NaN(), 7, 8, 0, 110.0, 7, 8, 0x3780 & ~kVstTempoValid},
        {std::numeric_limits<double>::infinity(), 7, 8, 0, 110.0, 7, 8, 0x3780 & ~kVstTempoValid},
        {140.0, 0, 8, 0, 140.0, 4, 4, 0x3780 & ~kVstTimeSigValid},
        {140.0, 5, 0, 0, 140.0, 4, 4, 0x3780 & ~kVstTimeSigValid},
    };
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    // One instance serves the rows in turn, so a value or flag left over from the row before would
    // show up as a failure.
    for (Case const& c : cases) {
        onAudioThread(instance, [&](PluginAudioContext& context) {
            PluginTransportInfo* t = context.getTransportInfo();
            // Clears the record first, so that a field not written below is zero and not a
            // leftover of the previous block.
            std::memset(t, 0, sizeof *t);
            t->sampleRate = 48000.0;
            t->tempo = c.tempo;
            t->songPositionInQuarterNotes = 8.5;
            t->systemTimeInNanoseconds = 1e9;
            t->barStartInQuarterNotes = 8.0;
            t->loopStartInQuarterNotes = 4.0;
            t->loopEndInQuarterNotes = 12.0;
            t->inputLatency = 32;
            t->outputLatency = 96;
            // Matches the position in quarter notes at 120 BPM: 8.5 quarters are 4.25 seconds,
            // times 48000 is 204000. The rows with another tempo expect the same number, so the
            // position is passed on and not worked out from the tempo.
            t->songPositionInSamples = 204000;
            t->flags = c.transportFlags;
            t->timeSignatureNumerator = c.numerator;
            t->timeSignatureDenominator = c.denominator;
            context.doProcessAudio(BLOCK, false, true);
        });
        VstTimeInfo const& time = recorder.state->lastTime;
        EXPECT_EQ(time.flags, c.expectedFlags) << c.transportFlags;
        EXPECT_EQ(time.tempo, c.expectedTempo);
        EXPECT_EQ(time.timeSigNumerator, c.expectedNumerator);
        EXPECT_EQ(time.timeSigDenominator, c.expectedDenominator);
        EXPECT_EQ(time.samplePos, 204000.0);
        EXPECT_EQ(time.sampleRate, 48000.0);
        EXPECT_EQ(time.ppqPos, 8.5);
        EXPECT_EQ(time.barStartPos, 8.0);
        EXPECT_EQ(time.cycleStartPos, 4.0);
        EXPECT_EQ(time.cycleEndPos, 12.0);
        EXPECT_EQ(time.nanoSeconds, 1e9);
        // The transport record supplies nothing for these two fields, and they have to stay 0.
        EXPECT_EQ(time.smpteOffset, 0);
        EXPECT_EQ(time.samplesToNextClock, 0);
    }
    // Both latencies were written to the transport record during the blocks above. They are asked
    // for after the last block has ended, so the callback must answer from what it kept.
    EXPECT_EQ(recorder.callHost(audioMasterGetInputLatency, 0, 0, nullptr, 0.0f), 32);
    EXPECT_EQ(recorder.callHost(audioMasterGetOutputLatency, 0, 0, nullptr, 0.0f), 96);
    // The process level inside a process call: real-time, then offline.
    EXPECT_EQ(recorder.state->lastProcessLevel, kVstProcessLevelRealtime);
    // The last argument set to false makes this an offline block.
    process(instance, false, false);
    EXPECT_EQ(recorder.state->lastProcessLevel, kVstProcessLevelOffline);
}

// Checks that a block without events makes no event call, and that a sysex record arrives as a
// standard sysex event for a plug-in that answered exactly 1.
TEST_F(Vst2PluginInstanceTest, InputEventsReachThePlugInInOneListAndSysexOnlyWhenAskedForExactly) {
    Recorder recorder("parameters");
    recorder.state->canReceiveSysex = 1;
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    process(instance);
    EXPECT_EQ(recorder.state->processEventsCalls, 0);

    // Kept outside the lambda because the record's address is compared with the plug-in's dump
    // pointer after the block.
    PluginHostEvent* sysexRecord = nullptr;
    onAudioThread(instance, [&](PluginAudioContext& context) {
        sysexRecord = context.addInputEvent();
        sysexRecord->kind = PluginHostEvent::SYSEX;
        sysexRecord->sampleOffset = 9;
        uint8_t const bytes[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
        std::memcpy(sysexRecord->data.sysex, bytes, sizeof bytes);
        sysexRecord->sysexSize = sizeof bytes;
        // The note-on record is put in beside the sysex but is not passed on: the plug-in still
        // gets a list of one event.
        PluginHostEvent* note = context.addInputEvent();
        note->kind = PluginHostEvent::NOTE_ON;
        context.doProcessAudio(BLOCK, false, true);
    });
    EXPECT_EQ(recorder.state->processEventsCalls, 1);
    EXPECT_EQ(recorder.state->lastEventCount, 1);
    VstMidiSysexEvent const& sysex = recorder.state->lastSysex;
    EXPECT_EQ(sysex.type, kVstSysExType);
    // The size of the sysex event structure with 64-bit pointers.
    EXPECT_EQ(sysex.byteSize, 48);
    EXPECT_EQ(sysex.deltaFrames, 9);
    // The six bytes copied in above, start and end byte included.
    EXPECT_EQ(sysex.dumpBytes, 6);
    // The bytes stay in the slot's record.
    EXPECT_EQ(sysex.sysexDump, reinterpret_cast<char*>(sysexRecord->data.sysex));
    EXPECT_EQ(recorder.state->lastSysexBytes[1], 0x7E);
}

// The slot's records can be written by any process that maps the shared audio memory: a size byte
// beyond the record's fifteen bytes gives the plug-in those fifteen, an automation record of a
// parameter the plug-in does not have (it has four) reaches none of its parameters, and an offset beyond
// the block (up to 65,535 for an event, 32,767 for automation) reaches the plug-in as the block's last frame.
TEST_F(Vst2PluginInstanceTest, SlotRecordsBeyondTheRecordTheBlockOrThePlugInsParametersGoNoFurther) {
    // A call of the host's whole block, and one of fewer frames than the block: an offset goes no further than
    // the call's last frame, not the block's.
    struct Call {
        // The block size the host is set to, and the number of frames in the one call that carries
        // the events.
        int block;
        int frames;
    } const calls[] = {{BLOCK, BLOCK}, {512, 100}};
    int id = 1;
    for (Call const& call : calls) {
        SCOPED_TRACE(std::to_string(call.frames) + " frames of a block of " + std::to_string(call.block));
        // The highest offset that may reach the plug-in: 99 for the call of 100 frames.
        int32_t const last = call.frames - 1;
        // What is written into the record and what the plug-in has to see. With 100 frames in a
        // block of 512, an offset of 300 lies inside the block but past the call, so it becomes
        // 99. The offset 100 is the first one too far and also becomes 99, while 99 and 7 pass
        // unchanged.
        struct Offset {
            uint16_t written;
            int32_t seen;
        } const offsets[] = {{0xFFFF, last},
                             {0x7FFF, last},
                             {300, std::min(300, last)},
                             {static_cast<uint16_t>(call.frames), last},
                             {static_cast<uint16_t>(last), last},
                             {7, 7}};
        // Must come before the instance is created, which is told the block size while opening.
        host->setSampleRateAndBlockSize(48000, call.block);
        Recorder recorder("parameters");
        recorder.state->canReceiveSysex = 1;
        Vst2PluginInstance* instance = create(recorder.path, id++);
        start(instance);
        process(instance);
        onAudioThread(instance, [&](PluginAudioContext& context) {
            // Assigning a fresh record first clears whatever an earlier user of the slot left in
            // it.
            PluginHostEvent* sysex = context.addInputEvent();
            *sysex = PluginHostEvent{};
            sysex->kind = PluginHostEvent::SYSEX;
            sysex->sampleOffset = 0xFFFF;
            sysex->data.sysex[0] = 0xF0;
            // Far more than the fifteen bytes that fit into a record; the plug-in has to be told
            // 15.
            sysex->sysexSize = 200;
            for (Offset const& o : offsets) {
                PluginHostEvent* e = context.addInputEvent();
                *e = PluginHostEvent{};
                e->kind = PluginHostEvent::MIDI;
                e->sampleOffset = o.written;
                e->data.midi[0] = 0x90;
                e->data.midi[1] = 60;
                e->data.midi[2] = 100;
            }
            // Index 4 is the first one past the plug-in's four parameters and 0xFFFF the largest
            // possible. The third record is for a real parameter with an offset of 300 and must
            // still take effect. The offsets stay within 0x7FFF because the field holds flags as
            // well.
            for (auto [index, offset] : {std::pair<uint16_t, uint16_t>{4, 0x7FFF}, {0xFFFF, 0x7FFF}, {1, 300}}) {
                PluginAutomationEvent* a = context.addAutomationInputEvent();
                a->parameterIndex = index;
                a->value = 0.5f;
                a->sampleOffsetAndFlags = offset;
            }
            context.doProcessAudio(call.frames, false, true);
            // The slot's records stay for the next instance otherwise.
            context.clearInputEvents();
            context.clearAutomationEvents();
        });
        EXPECT_EQ(recorder.state->processEventsCalls, 1);
        // One sysex and the six MIDI records: too large an offset moves an event but does not drop
        // it.
        EXPECT_EQ(recorder.state->lastEventCount, 1 + static_cast<int32_t>(std::size(offsets)));
        EXPECT_EQ(recorder.state->lastSysex.dumpBytes, PluginHostEvent::MAX_SYSEX_BYTES);
        EXPECT_EQ(recorder.state->lastSysex.deltaFrames, last);
        // The recorder keeps MIDI events apart from sysex, so entry i belongs to row i although
        // the sysex was first in the list.
        for (size_t i = 0; i < std::size(offsets); ++i)
            EXPECT_EQ(recorder.state->lastMidi[i].deltaFrames, offsets[i].seen) << offsets[i].written;
        EXPECT_EQ(recorder.state->params[1], 0.5f);
        // The recorder has room for more parameters than it declares, so a write just past the
        // fourth would be seen here.
        for (int index = 4; index < Vst2TestState::MAX_PARAMS; ++index)
            EXPECT_EQ(recorder.state->params[index], 0.0f) << index;
        // Destroyed inside the loop, while this pass's recorder still exists; the next pass makes
        // its own.
        host->destroyPluginInstance(instance);
    }
}

// Repeats the sysex delivery with other answers to the can-do question and expects nothing to
// arrive.
TEST_F(Vst2PluginInstanceTest, SysexStaysBackUnlessThePlugInAnsweredExactlyOne) {
    int id = 1;
    // 2 and -1 are not zero, so code that just tested the answer for truth would let the sysex
    // through.
    for (int32_t answer : {0, 2, -1}) {
        Recorder recorder("parameters");
        recorder.state->canReceiveSysex = answer;
        Vst2PluginInstance* instance = create(recorder.path, id++);
        start(instance);
        onAudioThread(instance, [&](PluginAudioContext& context) {
            PluginHostEvent* e = context.addInputEvent();
            e->kind = PluginHostEvent::SYSEX;
            e->sysexSize = 2;
            context.doProcessAudio(BLOCK, false, true);
            // Empties the slot so that the next instance does not find this record.
            context.clearInputEvents();
        });
        // The block held nothing but the sysex, so there must be no call at all, not even one with
        // an empty list.
        EXPECT_EQ(recorder.state->processEventsCalls, 0) << answer;
        host->destroyPluginInstance(instance);
    }
}

// Fills the input with 256 events in a single block and checks the last one in detail, so that a
// smaller limit or a split into several calls would show.
TEST_F(Vst2PluginInstanceTest, TwoHundredFiftySixMidiEventsArriveInOneCallAsStandardRecords) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    onAudioThread(instance, [&](PluginAudioContext& context) {
        for (int i = 0; i < 256; ++i) {
            PluginHostEvent* e = context.addInputEvent();
            // A failed ASSERT leaves just this lambda and not the test. The block would then not
            // be processed and the ASSERT on the call count below would stop the test.
            ASSERT_NE(e, nullptr);
            e->kind = PluginHostEvent::MIDI;
            // Offsets start again at 0 after the end of the block, so the list is not sorted by
            // time. Event 255 must still come last.
            e->sampleOffset = static_cast<uint16_t>(i % BLOCK);
            e->data.midi[0] = 0x90;
            e->data.midi[1] = static_cast<uint8_t>(i % 128);
            e->data.midi[2] = 100;
        }
        context.doProcessAudio(BLOCK, false, true);
    });
    ASSERT_EQ(recorder.state->processEventsCalls, 1);
    EXPECT_EQ(recorder.state->lastEventCount, 256);
    VstMidiEvent const& last = recorder.state->lastMidi[255];
    EXPECT_EQ(last.type, kVstMidiType);
    EXPECT_EQ(last.byteSize, 32);
    EXPECT_EQ(last.deltaFrames, 255 % BLOCK);
    // The MIDI bytes are plain char, which may be signed; without the cast 0x90 could compare as a
    // negative number.
    EXPECT_EQ(static_cast<uint8_t>(last.midiData[0]), 0x90);
    // 255 % 128, the note number of the last event.
    EXPECT_EQ(last.midiData[1], 127);
    EXPECT_EQ(last.midiData[3], 0);
    EXPECT_EQ(last.noteLength, 0);
}

// Two automation records for one parameter at the same offset have to be applied in the order they
// were added, and before the audio is computed.
TEST_F(Vst2PluginInstanceTest, AutomationIsAppliedInOrderBeforeTheAudio) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    onAudioThread(instance, [&](PluginAudioContext& context) {
        for (float value : {0.1f, 0.75f}) {
            PluginAutomationEvent* a = context.addAutomationInputEvent();
            a->parameterIndex = 0;
            a->value = value;
            a->sampleOffsetAndFlags = 0;
        }
        std::fill(context.getInputChannels()[0], context.getInputChannels()[0] + BLOCK, 0.25f);
        context.doProcessAudio(BLOCK, false, true);
        // The expected 1.0 equals the input of 0.25 plus the later value of 0.75. Values applied
        // in the wrong order or after the audio would not give that result.
        EXPECT_EQ(context.getOutputChannels()[0][BLOCK - 1], 1.0f);
    });
    EXPECT_EQ(recorder.state->params[0], 0.75f);
    // A plug-in that supports the replacing call gets one such call and no accumulating one.
    EXPECT_EQ(recorder.state->processReplacingCalls, 1);
    EXPECT_EQ(recorder.state->processCalls, 0);
}

// Covers a plug-in without the replacing call. The accumulating process adds to what is in the
// output buffers, so the adapter has to clear them first.
TEST_F(Vst2PluginInstanceTest, WithoutReplacingTheOutputsAreSilencedBeforeTheAccumulatingProcess) {
    Recorder recorder("accumulating");
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    onAudioThread(instance, [&](PluginAudioContext& context) {
        // Stale data on purpose: if it were not cleared, adding the input of 0.5 would leave 7.5.
        std::fill(context.getOutputChannels()[0], context.getOutputChannels()[0] + BLOCK, 7.0f);
        std::fill(context.getInputChannels()[0], context.getInputChannels()[0] + BLOCK, 0.5f);
        context.doProcessAudio(BLOCK, false, true);
        EXPECT_EQ(context.getOutputChannels()[0][3], 0.5f);
    });
    EXPECT_EQ(recorder.state->processCalls, 1);
    EXPECT_EQ(recorder.state->processReplacingCalls, 0);
    // What the recorder found in the output as its process call began.
    EXPECT_EQ(recorder.state->outputBeforeProcess, 0.0f);
}

// Lets the plug-in send events during a block and checks the records that reach the host's output,
// then sends one at a moment when none may be taken.
TEST_F(Vst2PluginInstanceTest, OutputEventsAreClampedIntoTheBlockAndSysexIsIgnored) {
    Recorder recorder("parameters");
    recorder.state->outputEventCount = 3;
    // One before the block, one exactly past its end and one inside. They have to come out as 0,
    // BLOCK - 1 and 10.
    int32_t const deltas[] = {-5, BLOCK, 10};
    for (int i = 0; i < 3; ++i) {
        VstMidiEvent& e = recorder.state->outputEvents[i];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = deltas[i];
        // 0x80 does not fit a signed char, hence the cast; the output record is unsigned and is
        // compared with 0x80 directly.
        e.midiData[0] = static_cast<char>(0x80);
        e.midiData[1] = static_cast<char>(60 + i);
        e.midiData[2] = 64;
    }
    // Makes the plug-in send a sysex event too. The output must still hold three events.
    recorder.state->sendOutputSysex = 1;
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    onAudioThread(instance, [&](PluginAudioContext& context) {
        context.doProcessAudio(BLOCK, false, true);
        ASSERT_EQ(context.getNumOutputEvents(), 3);
        uint16_t const expected[] = {0, BLOCK - 1, 10};
        for (int i = 0; i < 3; ++i) {
            PluginHostEvent const& out = context.getOutputEvents()[i];
            EXPECT_EQ(out.kind, PluginHostEvent::MIDI);
            EXPECT_EQ(out.sampleOffset, expected[i]) << i;
            EXPECT_EQ(out.data.midi[0], 0x80);
            EXPECT_EQ(out.data.midi[1], 60 + i);
        }
    });
    // Outside a process call, on the audio thread: dropped without a word.
    onAudioThread(instance, [&](PluginAudioContext& context) {
        // Compared with the count before the call and not with zero, since the output may still
        // hold events of the earlier block.
        int before = context.getNumOutputEvents();
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&recorder.state->outputEvents[0]);
        // Registers this thread as the audio thread. The event then has the right thread and is
        // dropped just because no process call is running, a different case from the foreign
        // thread in the next test.
        instance->setAudioThread(pthread_self());
        recorder.callHost(audioMasterProcessEvents, 0, 0, &list, 0.0f);
        // Undoes the registration, so that the thread does not keep counting as the audio thread.
        instance->clearAudioThread();
        EXPECT_EQ(context.getNumOutputEvents(), before);
    });
}

// Sends events from a thread that is not the audio thread. The plug-in is answered 1 as usual, and
// the host is told about it a single time.
TEST_F(Vst2PluginInstanceTest, EventsFromAForeignThreadAreReportedOnce) {
    Recorder recorder("misbehaving");
    Vst2PluginInstance* instance = create(recorder.path);
    instance->afterSendingCreatePluginInstanceReply();
    // Holds no events: the attempt itself is what gets reported.
    VstEvents list{};
    std::thread other([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(recorder.callHost(audioMasterProcessEvents, 0, 0, &list, 0.0f), 1);
    });
    other.join();
    // Two idle calls after three attempts: neither the repeated attempts nor the second idle may
    // add another report.
    instance->idle();
    instance->idle();
    // Must come before the handler's texts are read, so that notifications still waiting are
    // counted.
    instance->flushNotifications();
    EXPECT_EQ(misbehaviour(*handler),
              std::vector<std::string>{"PluginMisbehaving(Plug-in tried to send events on a thread other than the "
                                       "audio processing thread)"});
}

// Processes silent blocks and compares the result of each with the row. A 0 appears once the
// plug-in counts as silent, a 2 while that is not yet settled, and a 1 for the generator, which is
// kept going.
TEST_F(Vst2PluginInstanceTest, TheTailDecidesWhenThePlugInHasFallenSilent) {
    // The tail rows fit a limit of half the tail plus delay. For 1000 that is 500: seven blocks
    // are 448 frames, eight are 512, so the eighth gives 0. For 1000 plus 128 it is 564: eight
    // blocks are not enough, nine make 576. A tail of 0 stays at 2 for the ten blocks tried,
    // unless the plug-in declares that it makes no sound when stopped.
    struct Case {
        char const* what;
        VstIntPtr tail;
        int32_t extraFlags;
        int32_t initialDelay;
        int32_t category;
        std::vector<int> outcomes;
    } const cases[] = {
        {"tail 1", 1, 0, 0, kPlugCategEffect, {0, 0}},
        {"tail 0", 0, 0, 0, kPlugCategEffect, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {"tail 0, no sound in stop", 0, effFlagsNoSoundInStop, 0, kPlugCategEffect, {0, 0}},
        {"negative tail", -1, 0, 0, kPlugCategEffect, {2, 2, 2}},
        // 64 frames a block: more than 500 silent frames after the eighth block.
        {"tail 1000", 1000, 0, 0, kPlugCategEffect, {2, 2, 2, 2, 2, 2, 2, 0, 0}},
        {"tail 1000, delay 128", 1000, 0, 128, kPlugCategEffect, {2, 2, 2, 2, 2, 2, 2, 2, 0}},
        {"generator", 1, 0, 0, kPlugCategGenerator, {1, 1, 1}},
    };
    int id = 1;
    for (Case const& c : cases) {
        Recorder recorder("misbehaving");
        // The tail, flags, delay and category are set before the instance is created, so it sees
        // them from the start.
        recorder.state->tailSize = c.tail;
        // Adds to the recorder's own flags; a plain assignment would lose them.
        recorder.state->flags |= c.extraFlags;
        recorder.state->initialDelay = c.initialDelay;
        recorder.state->category = c.category;
        Vst2PluginInstance* instance = create(recorder.path, id++);
        start(instance);
        std::vector<int> outcomes;
        // The length of the expected list decides how many blocks are run.
        for (size_t i = 0; i < c.outcomes.size(); ++i)
            outcomes.push_back(process(instance));
        EXPECT_EQ(outcomes, c.outcomes) << c.what;
        // A reset starts the count again.
        EXPECT_EQ(process(instance, true), 1) << c.what;
        // The reset cleared the count, and the block that carried it was not counted as silent.
        EXPECT_EQ(instance->getSilentFrames(), 0) << c.what;
        host->destroyPluginInstance(instance);
    }
}

// Checks which parameters get into the instance's list and what is known about one of them.
TEST_F(Vst2PluginInstanceTest, ParametersThePlugInDoesNotAutomateAreLeftOutUnlessItIsAnMdaPlugIn) {
    // Parameter 1 refuses automation and is left out for the first name. The second name starts
    // with "mda", where the refusal is disregarded and the list is complete.
    struct Case {
        char const* name;
        std::vector<int32_t> indices;
    } const cases[] = {{"Recorder", {0, 2, 3}}, {"mda Recorder", {0, 1, 2, 3}}};
    int id = 1;
    for (Case const& c : cases) {
        Recorder recorder("parameters");
        recorder.state->refusedParameter = 1;
        std::strcpy(recorder.state->effectName, c.name);
        Vst2PluginInstance* instance = create(recorder.path, id++);
        std::vector<int32_t> indices;
        for (auto const& p : instance->getParameters())
            indices.push_back(p->getIndex());
        EXPECT_EQ(indices, c.indices) << c.name;
        // The count is the plug-in's own and stays 4 even where the list has three entries.
        EXPECT_EQ(instance->getPluginParameterCount(), 4);
        // Looks up by the plug-in's index and not by the place in the list: without parameter 1,
        // the third entry is index 3, not 2.
        PluginParameterInfo* third = instance->getParameterWithPluginParamIndex(2);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->getName().getStdString(), "Gain 2");
        EXPECT_EQ(third->getUnits().getStdString(), "dB");
        EXPECT_EQ(third->getId(), 2u);
        EXPECT_EQ(third->getDefaultValue(), -1.0);
        EXPECT_TRUE(third->getGroup().isEmpty());
        // Changed behind the instance's back, so the text and the value below must be read from
        // the plug-in and not from a stored copy.
        recorder.state->params[2] = 0.5f;
        EXPECT_EQ(instance->getParameterDisplay(third).getStdString(), "0.50");
        EXPECT_EQ(instance->getParameterNormalizedValue(2, 2), 0.5);
        host->destroyPluginInstance(instance);
    }
}

// Compares the names and channel lists of the output buses, order included, for different numbers
// of outputs and described pins.
TEST_F(Vst2PluginInstanceTest, OutputBusesFollowThePinsAndDescribeTheRestGenerically) {
    using Bus = std::pair<std::string, std::vector<int32_t>>;
    // Rows with -1 pins get generic names. Five outputs give the pairs 0-1 and 2-3 first and then
    // a mono bus per channel, so channel 4 is reachable just as mono. One or two outputs give a
    // single bus without a number. Where pins are described, their buses come first and leftover
    // channels are filled in: with one described pin covering 0-1, channels 2-3 become "Stereo
    // Out" and no mono buses are added.
    struct Case {
        int32_t outputs;
        int32_t describedPins;
        std::vector<Bus> buses;
    } const cases[] = {
        {5,
         -1,
         {{"Stereo Out 1", {0, 1}},
          {"Stereo Out 2", {2, 3}},
          {"Mono Out 1", {0}},
          {"Mono Out 2", {1}},
          {"Mono Out 3", {2}},
          {"Mono Out 4", {3}},
          {"Mono Out 5", {4}}}},
        {1, -1, {{"Mono Out", {0}}}},
        {2, -1, {{"Stereo Out", {0, 1}}}},
        {0, -1, {}},
        {4, 1, {{"Main", {0, 1}}, {"Stereo Out", {2, 3}}}},
        {4, 2, {{"Main", {0, 1}}, {"Aux", {2, 3}}}},
    };
    int id = 1;
    for (Case const& c : cases) {
        Recorder recorder("parameters");
        recorder.state->numOutputs = c.outputs;
        recorder.state->describedOutputPins = c.describedPins;
        Vst2PluginInstance* instance = create(recorder.path, id++);
        std::vector<SmartPtr<PluginAudioBus>> buses;
        instance->listAudioOutputBuses(buses);
        std::vector<Bus> seen;
        for (auto const& bus : buses)
            seen.emplace_back(bus->getName().getStdString(), bus->getChannelIndices());
        EXPECT_EQ(seen, c.buses) << c.outputs << " outputs, " << c.describedPins << " pins";
        host->destroyPluginInstance(instance);
    }
    Recorder recorder("parameters");
    recorder.state->numInputs = 3;
    Vst2PluginInstance* instance = create(recorder.path, id++);
    std::vector<SmartPtr<PluginAudioBus>> inputs;
    instance->listAudioInputBuses(inputs);
    // Three inputs make one pair and three mono buses. The pair is numbered although it is the
    // only one.
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0]->getName().getStdString(), "Stereo In 1");
    EXPECT_EQ(inputs[1]->getName().getStdString(), "Mono In 1");
}

// Covers three small translations: key names, keyboard modifiers and the rectangle of the editor.
TEST_F(Vst2PluginInstanceTest, KeyNamesKeysAndTheEditorSize) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    EXPECT_EQ(instance->getKeyName(0, 36).getStdString(), "Kick");
    // A name made of dashes counts as no name.
    std::strcpy(recorder.state->keyName, "---");
    EXPECT_TRUE(instance->getKeyName(0, 36).isEmpty());

    // Host modifier bits and the value the plug-in gets in opt. The bits are not in the same
    // places: bit 0 gives 1, bit 3 gives 2 and bit 1 gives 8. They are mapped one by one and
    // added, so bits 0 and 1 together give 1 + 8 = 9.
    struct Key {
        short modifiers;
        float opt;
    } const keys[] = {{1 << 0, 1.0f}, {1 << 3, 2.0f}, {1 << 1, 8.0f}, {0, 0.0f}, {(1 << 0) | (1 << 1), 9.0f}};
    for (Key const& k : keys) {
        int const from = recorder.state->callCount;
        instance->onKeyDown(base::core::Char('a'), 0, k.modifiers);
        instance->onKeyUp(base::core::Char('a'), 0, k.modifiers);
        // Exactly one call for the key going down and one for it coming up; the checks below rely
        // on these two positions.
        ASSERT_EQ(recorder.state->callCount, from + 2);
        EXPECT_EQ(recorder.state->calls[from].opcode, effEditKeyDown);
        EXPECT_EQ(recorder.state->calls[from].index, 'a');
        EXPECT_EQ(recorder.state->calls[from].value, 0);
        EXPECT_EQ(recorder.state->calls[from].opt, k.opt) << k.modifiers;
        EXPECT_EQ(recorder.state->calls[from + 1].opcode, effEditKeyUp);
    }

    recorder.state->hasRect = 1;
    // The fields are top, left, bottom and right. The width is 25 - 20 = 5 and the height 410 - 10
    // = 400, the two numbers in the message. The small width makes the size invalid although the
    // height is fine.
    recorder.state->rect = ERect{10, 20, 410, 25};
    PluginSize size;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(instance->getPluginSize(size));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("vstGetGUISize returned invalid size: 5, 400"),
              std::string::npos);
    recorder.state->rect = ERect{0, 0, 300, 500};
    ASSERT_TRUE(instance->getPluginSize(size));
    EXPECT_EQ(size.width, 500);
    EXPECT_EQ(size.height, 300);
}

// Follows an editor through its life: opening, resizing by the plug-in, idle calls and closing.
TEST_F(Vst2PluginInstanceTest, TheEditorOpensInItsWindowResizesOnRequestAndCloses) {
    Recorder recorder("parameters");
    recorder.state->hasRect = 1;
    // Has to be in place before the editor opens, since the window takes its size from it: 300
    // wide and 200 high.
    recorder.state->rect = ERect{0, 0, 200, 300};
    Vst2PluginInstance* instance = create(recorder.path);
    instance->afterSendingCreatePluginInstanceReply();
    host->beginEvent();
    instance->openGUI(0, false, String("Editor"), true, 10, 10, false, 0, 0, 1.0, 0, 0, 1280, 1024);
    host->endEvent();
    ASSERT_NE(instance->getWindow(), nullptr);
    EXPECT_TRUE(instance->isEditorOpen());
    // Stays -1 if the plug-in was not asked to open its editor, which the ASSERT below then
    // catches.
    int open = -1;
    for (int i = 0; i < recorder.state->callCount; ++i) {
        if (recorder.state->calls[i].opcode == effEditOpen)
            open = i;
    }
    ASSERT_GE(open, 0);
    EXPECT_EQ(instance->getWindow()->getWidth(), 300);
    EXPECT_EQ(instance->getWindow()->getHeight(), 200);

    // The plug-in's own request: taken in range, refused (yet answered 1) outside it.
    EXPECT_EQ(recorder.callHost(audioMasterSizeWindow, 20, 5, nullptr, 0.0f), 1);
    // The window keeps its size after the refused request; the answer of 1 does not tell the
    // plug-in so.
    EXPECT_EQ(instance->getWindow()->getWidth(), 300);
    EXPECT_EQ(recorder.callHost(audioMasterSizeWindow, 420, 250, nullptr, 0.0f), 1);
    EXPECT_EQ(instance->getWindow()->getWidth(), 420);
    EXPECT_EQ(instance->getWindow()->getHeight(), 250);

    // An open editor keeps the plug-in processed, and idle reaches the editor.
    start(instance);
    EXPECT_EQ(process(instance), 1);
    // Marks the place in the log, so that the check below sees just what the idle call sent.
    int const idleFrom = recorder.state->callCount;
    instance->idle();
    EXPECT_EQ(recorder.count(effEditIdle) > 0, true);
    EXPECT_EQ(recorder.opcodes(idleFrom).back(), effEditIdle);

    instance->closeGUI();
    EXPECT_EQ(instance->getWindow(), nullptr);
    EXPECT_FALSE(instance->isEditorOpen());
    // The last call the plug-in got is the one that closes the editor.
    EXPECT_EQ(recorder.opcodes().back(), effEditClose);
    instance->flushNotifications();
    std::vector<std::string> const texts = handler->texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "PluginWindowClosedNotification"), texts.end());
}

// Fixes the exact text of a log line. The pointer is shown just as true or false, so the output
// does not depend on an address, and the value is printed as unsigned 64-bit: -1 becomes
// 18446744073709551615.
TEST(Vst2DispatchLogTest, ADispatcherCallIsOneLine) {
    int marker = 0;
    testing::internal::CaptureStdout();
    dispatchLog(effMainsChanged, 0, 1, nullptr, 0.0f, true);
    dispatchLog(effSetSampleRate, 2, -1, &marker, 44100.5f, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DISPATCH: 12, 0, 1, false, 0.0, isMainThread: true\n"
              "DISPATCH: 10, 2, 18446744073709551615, true, 44100.5, isMainThread: false\n");
}

// Destroys a running instance and checks the order of the last calls and the state left behind.
TEST_F(Vst2PluginInstanceTest, DestroyingSuspendsThenClosesAndTheEffectIsForgotten) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    start(instance);
    int const from = recorder.state->callCount;
    // Holds a reference of its own, so that the instance can still be looked at after the host has
    // let go of it.
    SmartPtr<PluginInstance> keep(instance);
    host->destroyPluginInstance(instance);
    // Processing is stopped first, then the plug-in is suspended, then closed. The list is exact,
    // so no other dispatcher call may come in between or after.
    EXPECT_EQ(recorder.opcodes(from), (std::vector<int32_t>{effStopProcess, effMainsChanged, effClose}));
    EXPECT_EQ(instance->getEffect(), nullptr);
    EXPECT_FALSE(instance->wasSucessfullyInstanciated());
}

} // namespace
