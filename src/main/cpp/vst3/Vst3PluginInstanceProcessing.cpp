// Vst3PluginInstance: one process call. The audio context's events, automation and transport become the
// plug-in's ProcessData; its output events and parameter changes go back; the tail decides whether the
// plug-in must go on running. Audio thread only: no locks, no allocation beyond the lists' reserved room
// and the parameter queues' pool.
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace {

// These are the flags a block starts with. doProcess removes the tempo or time signature flag
// again when it has to substitute a default for that value.
constexpr uint32 TIME_STATE =
    Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
// Used when the transport's tempo is unusable, so that a plug-in dividing by the tempo still gets
// a sensible number.
constexpr double DEFAULT_TEMPO = 110.0;
// The tail length by which a plug-in says that it never falls silent by itself.
constexpr uint32 INFINITE_TAIL = 0xFFFFFFFFu;

// Adds the point with the queue's rule (the same offset replaces the last point; a full queue drops it).
void addPoint(Vst3ParameterChanges* changes, Vst::ParamID id, int32 offset, double value) {
    // The point is dropped silently if no queue can be had for the parameter.
    int32 index = 0;
    if (Vst::IParamValueQueue* queue = changes->addParameterData(id, index))
        (void)queue->addPoint(offset, value, index);
}

} // namespace

// Returns 1 if the plug-in must go on running, 2 if it is only playing out its tail and 0 if it
// may rest. The processing part is skipped unless the plug-in is in the PROCESSING state and
// handles 32-bit samples, but the result is worked out in either case.
int Vst3PluginInstance::doProcess(unsigned frames, bool inputHasData, bool realtime) {
    PluginIOState* ioState = getIOState();
    auto* native = static_cast<Vst3NativeAudioContext*>(getNativeAudioContext());
    if (getState() == PROCESSING && mProcessor != nullptr && native != nullptr && ioState != nullptr &&
        mProcessor->canProcessSampleSize(Vst::kSample32) == kResultOk) {
        notifyRecordListener();
        // Runs before the host events are converted, so points from automation enter the parameter
        // queues ahead of those that MIDI controllers add in addHostEvent.
        preProcessAutomation(frames);
        Vst::ProcessData& data = native->getProcessData();
        data.numSamples = static_cast<int32>(frames);
        data.processMode = realtime ? Vst::kRealtime : Vst::kOffline;
        for (int32 i = 0; i < data.numInputs; ++i) {
            int32 channels = data.inputs[i].numChannels;
            // One bit per channel marks silence: 2 channels give (1 << 2) - 1 = 3. From 64
            // channels on, all bits are set directly, because shifting a 64-bit value by 64 or
            // more is undefined.
            data.inputs[i].silenceFlags =
                inputHasData ? 0 : (channels >= 64 ? ~uint64{0} : (uint64{1} << channels) - 1);
        }
        mInputEvents.clear();
        mOutputEvents.clear();
        // The lists are attached only if the plug-in has note input or output. Otherwise it sees
        // null.
        data.inputEvents = nullptr;
        data.outputEvents = nullptr;
        PluginAudioContext* context = getAudioContext();
        if (ioState->hasNoteInput()) {
            data.inputEvents = &mInputEvents;
            if (context != nullptr) {
                PluginHostEvent const* events = context->getInputEvents();
                int count = context->getNumInputEvents();
                for (int i = 0; i < count; ++i)
                    addHostEvent(mInputEvents, events[i], frames);
            }
        }
        if (ioState->hasNoteOutput())
            data.outputEvents = &mOutputEvents;
        Vst::ProcessContext& c = native->getProcessContext();
        if (PluginTransportInfo const* t = context != nullptr ? context->getTransportInfo() : nullptr) {
            uint32 state = TIME_STATE;
            if ((t->flags & PluginTransportInfo::PLAYING) != 0)
                state |= Vst::ProcessContext::kPlaying;
            if ((t->flags & PluginTransportInfo::RECORDING) != 0)
                state |= Vst::ProcessContext::kRecording;
            // The loop bounds are written only while the loop is active. In other blocks the
            // fields keep older values, which the missing kCycleValid flag tells the plug-in to
            // ignore.
            if ((t->flags & PluginTransportInfo::LOOP_ACTIVE) != 0) {
                state |= Vst::ProcessContext::kCycleActive | Vst::ProcessContext::kCycleValid;
                c.cycleStartMusic = t->loopStartInQuarterNotes;
                c.cycleEndMusic = t->loopEndInQuarterNotes;
            }
            c.tempo = t->tempo;
            // A tempo below 1, NaN or infinite, is the fallback's.
            if (!(c.tempo >= 1.0 && std::isfinite(c.tempo))) {
                // The negated test also catches NaN, for which every comparison is false. The flag
                // is cleared so that the plug-in can tell the substitute from a real tempo.
                c.tempo = DEFAULT_TEMPO;
                state &= ~static_cast<uint32>(Vst::ProcessContext::kTempoValid);
            }
            c.sampleRate = static_cast<double>(getPluginHost()->getSampleRate());
            c.timeSigNumerator = t->timeSignatureNumerator;
            c.timeSigDenominator = t->timeSignatureDenominator;
            // A zero in either part makes the whole signature unusable, so both are replaced
            // together by 4/4 and the flag is cleared.
            if (c.timeSigNumerator == 0 || c.timeSigDenominator == 0) {
                c.timeSigNumerator = 4;
                c.timeSigDenominator = 4;
                state &= ~static_cast<uint32>(Vst::ProcessContext::kTimeSigValid);
            }
            c.systemTime = static_cast<int64>(t->systemTimeInNanoseconds);
            c.projectTimeMusic = t->songPositionInQuarterNotes;
            c.projectTimeSamples = t->songPositionInSamples;
            c.state = state;
        }
        (void)mProcessor->process(data);
        // Output events must be copied before the lists are cleared below.
        if (ioState->hasNoteOutput())
            writeOutputEvents();
        postProcessAutomation();
        // Data events in the input list point at bytes in the shared slot, so the list must not
        // carry them beyond this call.
        mInputEvents.clear();
        mOutputEvents.clear();
        data.inputEvents = nullptr;
        data.outputEvents = nullptr;
    }
    if (inputHasData) {
        // Input with data restarts the count, so the tail is measured from the last block that had
        // any.
        mSilentFrames = 0;
        return 1;
    }
    mSilentFrames += static_cast<int32_t>(frames);
    // An open window keeps the plug-in running even without sound.
    if (getWindow() != nullptr)
        return 1;
    uint32 tail = mProcessor != nullptr ? mProcessor->getTailSamples() : 0;
    if (tail == INFINITE_TAIL)
        return 1;
    if (tail == 0)
        return 0;
    int64_t latency = ioState != nullptr ? ioState->getLatency() : 0;
    // The output lags by the latency, so the tail is extended by it. With a tail of 480, a latency
    // of 64 and blocks of 256 frames, the count goes 256, 512, 768: the first two are within 544
    // and return 2, the third returns 0.
    return static_cast<int64_t>(mSilentFrames) <= static_cast<int64_t>(tail) + latency ? 2 : 0;
}

// Copies the plug-in's notes and key pressure to the audio context in the order of the list. Other
// event types are skipped, and without a context nothing is written.
void Vst3PluginInstance::writeOutputEvents() {
    PluginAudioContext* context = getAudioContext();
    if (context == nullptr)
        return;
    // The last valid offset of a full block. The outer max keeps it from becoming negative if the
    // block size is 0.
    int const lastOffset = std::max(getPluginHost()->getBlockSize() - 1, 0);
    int32 count = mOutputEvents.getEventCount();
    Vst::Event const* events = mOutputEvents.data();
    for (int32 i = 0; i < count; ++i) {
        Vst::Event const& e = events[i];
        uint16_t kind;
        int16_t channel;
        int16_t key;
        float value;
        uint8_t expression = 0;
        switch (e.type) {
        case Vst::Event::kNoteOnEvent:
            kind = PluginHostEvent::NOTE_ON;
            channel = e.noteOn.channel;
            key = e.noteOn.pitch;
            value = e.noteOn.velocity;
            break;
        case Vst::Event::kNoteOffEvent:
            kind = PluginHostEvent::NOTE_OFF;
            channel = e.noteOff.channel;
            key = e.noteOff.pitch;
            value = e.noteOff.velocity;
            break;
        // The host's records have no kind of their own for this here: it travels as a note
        // expression of type PRESSURE, the reverse of what addHostEvent does on input.
        case Vst::Event::kPolyPressureEvent:
            kind = PluginHostEvent::NOTE_EXPRESSION;
            channel = e.polyPressure.channel;
            key = e.polyPressure.pitch;
            value = e.polyPressure.pressure;
            expression = PluginHostEvent::PRESSURE;
            break;
        default:
            continue;
        }
        // No further record is available, so the remaining events are dropped.
        PluginHostEvent* out = context->addOutputEvent();
        if (out == nullptr)
            return;
        out->kind = kind;
        // With a block size of 512, an offset of 600 becomes 511 and one of -3 becomes 0. The
        // clamp comes before the cast, which would otherwise turn a negative offset into a large
        // one.
        out->sampleOffset = static_cast<uint16_t>(e.sampleOffset < 0 ? 0 : std::min(e.sampleOffset, lastOffset));
        out->data.note.channel = static_cast<int16_t>(channel & 0xF);
        out->data.note.key = key;
        out->data.note.value = value;
        out->data.note.expressionType = expression;
    }
}

// Tells the plug-in's listener about a recording start or stop that the transport reports for this
// block. Negative sample positions mean that there is none, and if both are given only the start
// is passed on.
void Vst3PluginInstance::notifyRecordListener() {
    if (mRecordListener == nullptr)
        return;
    PluginAudioContext* context = getAudioContext();
    PluginTransportInfo const* t = context != nullptr ? context->getTransportInfo() : nullptr;
    if (t == nullptr)
        return;
    if (t->recordingStartSample >= 0)
        (void)mRecordListener->recordingStateChanged(true, t->recordingStartSample);
    else if (t->recordingStopSample >= 0)
        (void)mRecordListener->recordingStateChanged(false, t->recordingStopSample);
}

// Turns the block's automation records into points of the input parameter queues and passes the
// values on to the edit controller, except for those marked NOT_FOR_EDITOR.
void Vst3PluginInstance::preProcessAutomation(unsigned frames) {
    PluginAudioContext* context = getAudioContext();
    if (context == nullptr)
        return;
    // A program chosen earlier is applied at offset 0 ahead of the records, so the block's own
    // automation comes after it.
    if (mHasPendingProgram) {
        setCurrentProgramOnAudioThread(mPendingProgram, 0);
        mHasPendingProgram = false;
    }
    PluginAutomationEvent const* records = context->getAutomationEvents();
    int const count = context->getNumAutomationEvents();
    // The last queue is remembered, as neighbouring records often belong to one parameter: for the
    // ids 5, 5, 9 it is looked up twice, not three times. A failed lookup is tried again with the
    // next record.
    Vst::IParamValueQueue* queue = nullptr;
    Vst::ParamID queueId = 0;
    size_t const known = mParameterIds.size();
    int const last = std::max(0, static_cast<int>(frames) - 1);
    for (int i = 0; i < count; ++i) {
        // Read once from the shared slot; its offset falls inside this block.
        PluginAutomationEvent const record = copyFromSlot(records[i]);
        int const index = record.parameterIndex;
        // The engine writes only indexes of listed parameters; anything else is not ours to send.
        if (static_cast<size_t>(index) >= known)
            continue;
        Vst::ParamID const id = mParameterIds[static_cast<size_t>(index)];
        if (queue == nullptr || queueId != id) {
            int32 queueIndex = 0;
            queue = mInputParameterChanges->addParameterData(id, queueIndex);
            queueId = id;
            if (queue == nullptr)
                continue;
        }
        double const value = record.value;
        int32 pointIndex = 0;
        // The mask strips the flags that share the field with the offset. In a block of 64 frames
        // an offset of 100 becomes 63.
        int32 const offset = std::min(record.sampleOffsetAndFlags & PluginAutomationEvent::SAMPLE_OFFSET_MASK, last);
        (void)queue->addPoint(offset, value, pointIndex);
        if ((record.sampleOffsetAndFlags & PluginAutomationEvent::NOT_FOR_EDITOR) == 0 &&
            getParameterWithPluginParamIndex(index) != nullptr)
            sendValueFromProcessorToEditController(index, value);
    }
    if (mProcessorToEditorQueue != nullptr)
        mProcessorToEditorQueue->tryCommit();
}

// Sends the plug-in's own parameter changes to the edit controller and empties the queues of both
// directions for the next block.
void Vst3PluginInstance::postProcessAutomation() {
    int32 count = mOutputParameterChanges->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::IParamValueQueue* queue = mOutputParameterChanges->getParameterData(i);
        if (queue == nullptr)
            break;
        int32 points = queue->getPointCount();
        if (points <= 0)
            continue;
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        // Only the last point of a queue is sent, since the controller needs just the value that
        // holds at the end of the block.
        if (queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        int index = getPluginParamIndex(queue->getParameterId());
        if (index >= 0)
            sendValueFromProcessorToEditController(index, value);
    }
    // Without this, the points of this block would be handed to the plug-in again in the next one.
    mInputParameterChanges->clearAllQueues();
    mOutputParameterChanges->clearAllQueues();
}

// The processor gets the point even if the parameter is not a listed one. Only the message to the
// controller depends on the index.
void Vst3PluginInstance::addMidiParameterPoint(Vst::ParamID id, int offset, double value) {
    addPoint(mInputParameterChanges, id, offset, value);
    int index = getPluginParamIndex(id);
    if (index >= 0)
        sendValueFromProcessorToEditController(index, value);
}

// Converts one host record to an event and adds it to the list. Controller, channel pressure,
// pitch bend and program messages do not reach the list: they become parameter points or a program
// change and return early.
void Vst3PluginInstance::addHostEvent(Vst3EventList& list, PluginHostEvent const& slotRecord, unsigned frames) {
    // The record lies in the shared slot: it is read once, and its offset falls inside this block.
    PluginHostEvent const record = copyFromSlot(slotRecord);
    int32 const offset = std::min<int32>(record.sampleOffset, std::max(0, static_cast<int32>(frames) - 1));
    Vst::Event e;
    std::memset(&e, 0, sizeof e);
    e.busIndex = 0;
    e.sampleOffset = offset;
    e.ppqPosition = record.songPosition;
    e.flags = 0;
    switch (record.kind) {
    case PluginHostEvent::MIDI: {
        uint8_t const status = record.data.midi[0];
        uint8_t const d1 = record.data.midi[1];
        uint8_t const d2 = record.data.midi[2];
        int16 const channel = static_cast<int16>(status & 0x0F);
        // The id is built from channel and key, so that note-off, pressure and expressions find
        // the note again without a table: channel 2, key 60 gives 572. The note expression branch
        // must use the same formula.
        int32 const noteId = channel * 256 + d1;
        Vst::ParamID id = 0;
        switch (status & 0xF0) {
        case 0x90:
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn = {channel, static_cast<int16>(d1), 0.0f, d2 / 127.0f, -1, noteId};
            break;
        case 0x80:
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff = {channel, static_cast<int16>(d1), d2 / 127.0f, noteId, 0.0f};
            break;
        case 0xA0:
            e.type = Vst::Event::kPolyPressureEvent;
            e.polyPressure = {channel, static_cast<int16>(d1), d2 / 127.0f, noteId};
            break;
        case 0xB0:
            // The plug-in decides which parameter a controller drives. If it has assigned none,
            // the message is dropped.
            if (getMidiCCParamId(channel, d1 & 0x7F, id))
                addMidiParameterPoint(id, offset, (d2 & 0x7F) / 127.0);
            return;
        case 0xD0:
            if (getMidiChannelPressureParamId(channel, id))
                addMidiParameterPoint(id, offset, (d1 & 0x7F) / 127.0);
            return;
        case 0xE0:
            // The two data bytes form a 14-bit number with the low seven bits first. The centre, 0
            // and 64, gives 8192 / 16383, just above 0.5, and 127 and 127 give exactly 1.0.
            if (getMidiPitchBendParamId(channel, id))
                addMidiParameterPoint(id, offset, ((d1 & 0x7F) + ((d2 << 7) & 0x3F80)) / 16383.0);
            return;
        case 0xC0:
            setCurrentProgramOnAudioThread(d1 & 0x7F, offset);
            return;
        default:
            return;
        }
        break;
    }
    case PluginHostEvent::SYSEX:
        e.type = Vst::Event::kDataEvent;
        // Never more than the record holds, whatever its size byte says.
        e.data.size = std::min<uint32>(record.sysexSize, PluginHostEvent::MAX_SYSEX_BYTES);
        e.data.type = Vst::DataEvent::kMidiSysEx;
        // The bytes stay in the shared record, as the plug-in reads them during its process call.
        e.data.bytes = slotRecord.data.sysex;
        break;
    case PluginHostEvent::NOTE_EXPRESSION: {
        int16 const channel = record.data.note.channel;
        int16 const key = record.data.note.key;
        // A channel or key outside MIDI's names none of the plug-in's notes: skipped, as the device node
        // skips such records of a plug-in's output.
        if (channel < 0 || channel > 15 || key < 0 || key > 127)
            return;
        double const v = record.data.note.value;
        int32 const noteId = channel * 256 + key;
        e.type = Vst::Event::kNoteExpressionValueEvent;
        e.noteExpressionValue.noteId = noteId;
        switch (record.data.note.expressionType) {
        case PluginHostEvent::VOLUME: {
            e.noteExpressionValue.typeId = Vst::kVolumeTypeID;
            Vst::NoteExpressionTypeInfo info;
            double value;
            // The host's 1.0 stands for the plug-in's default value. Below it the value runs
            // linearly from the minimum to the default, above it from the default towards the
            // maximum, reached at 2.0. With a minimum of 0, a default of 0.25 and a maximum of 1,
            // 0.5 gives 0.125 and 1.5 gives 0.625.
            if (getNoteExpressionInfo(0, 0, Vst::kVolumeTypeID, info)) {
                double const d = info.valueDesc.defaultValue;
                double const lo = info.valueDesc.minimum;
                double const hi = info.valueDesc.maximum;
                value = v == 1.0 ? d : v > 1.0 ? d + (v - 1.0) * (hi - d) : v * (d - lo) + lo;
            } else {
                // Without a description from the plug-in a cubic curve is used: 1.0 gives 0.25,
                // and from the cube root of 4, about 1.59, the result stays at 1.0.
                double const cube = v * v * v;
                value = cube < 4.0 ? cube / 4.0 : 1.0;
            }
            e.noteExpressionValue.value = value;
            break;
        }
        case PluginHostEvent::PAN:
            e.noteExpressionValue.typeId = Vst::kPanTypeID;
            // Maps -1 to 1 onto 0 to 1, with the centre at 0.5.
            e.noteExpressionValue.value = (v + 1.0) / 2.0;
            break;
        case PluginHostEvent::TUNING:
            e.noteExpressionValue.typeId = Vst::kTuningTypeID;
            // Maps -120 to 120 semitones onto 0 to 1: no detuning gives 0.5 and 12 semitones give
            // 0.55.
            e.noteExpressionValue.value = v / 240.0 + 0.5;
            break;
        case PluginHostEvent::TIMBRE:
            e.noteExpressionValue.typeId = Vst::kBrightnessTypeID;
            e.noteExpressionValue.value = v;
            break;
        case PluginHostEvent::PRESSURE:
            // Pressure has an event type of its own, so the type set above is replaced, and the
            // assignment fills the union anew, including the note id.
            e.type = Vst::Event::kPolyPressureEvent;
            e.polyPressure = {channel, key, static_cast<float>(v), noteId};
            break;
        default:
            return;
        }
        break;
    }
    default:
        return;
    }
    (void)list.addEvent(e);
}
