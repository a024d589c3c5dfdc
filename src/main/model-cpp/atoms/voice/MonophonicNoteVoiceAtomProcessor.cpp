/*
 * Turns a chunk of note events into gate records and six control signals in two passes. The
 * handlers first write gate records and queue timed values in the interpolators and open or close
 * times in the choke. processf then renders each interpolator into its outport buffer, converts
 * gain from decibels and lets the choke work on the linear result. mCurrentNote links the
 * handlers: it names the followed key, or is -1 when there is none, and decides which note-offs
 * and expressions count.
 */
#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/NoteVoiceExpanderProcessor.h"
#include "src/main/model-cpp/atoms/voice/MonophonicNoteVoiceAtom.h"

#include <cmath>

namespace mvr::common_atoms {

namespace {

int sampleOf(engine::time_fx1616 time) {
    // Drops the 8 fractional bits: 256 is sample 1, and 640, which is 2.5 samples, gives 2.
    return time >> 8;
}

void writeConstant(engine::AudioBuffer& buffer, float value) {
    engine::NoteVoiceExpanderProcessor::writeConstant(buffer, value);
}

} // namespace

// --- choke ---

void AbstractMonophonicVoiceAtomProcessor::Choke::Queue::push(engine::time_fx1616 time) {
    // The mask wraps the index and needs a power of two for QUEUE_SIZE. One slot stays free to
    // tell full from empty, so 31 times fit.
    int const next = (write + 1) & (QUEUE_SIZE - 1);
    if (next == read) {
        // Full: the newest entry gives way, so that the latest change still arrives.
        times[(write - 1) & (QUEUE_SIZE - 1)] = time;
        return;
    }
    times[write] = time;
    write = next;
}

void AbstractMonophonicVoiceAtomProcessor::Choke::open(engine::time_fx1616 time) {
    // An open no later than the newest close is ignored; with the removal in close, this lets the
    // choke win a tie in whichever order the two arrive.
    if (!mClose.empty() && mClose.newest() >= time)
        return;
    mOpen.push(time);
}

void AbstractMonophonicVoiceAtomProcessor::Choke::close(engine::time_fx1616 time) {
    if (!mOpen.empty() && mOpen.newest() == time)
        mOpen.dropNewest();
    mClose.push(time);
}

bool AbstractMonophonicVoiceAtomProcessor::Choke::hasCloseAt(engine::time_fx1616 time) const {
    return !mClose.empty() && mClose.newest() == time;
}

void AbstractMonophonicVoiceAtomProcessor::Choke::process(engine::Context const* context, engine::AudioBuffer& gain) {
    // With no close to apply, the gain passes through untouched, and opens mean nothing to a choke
    // that is already open.
    if (mState == OPEN && mClose.empty()) {
        mOpen.consume();
        return;
    }
    // Nothing can reopen it in this chunk, so the whole chunk is silent and further closes are
    // dropped.
    if (mState == CLOSED && mOpen.empty()) {
        gain.clear();
        mClose.consume();
        return;
    }
    int const frames = int(context->getLen());
    if (gain.isCompressed()) {
        // The fade differs from frame to frame, so the single value is read out and spread over
        // the chunk first.
        float const value = gain.data()[0];
        gain.setUncompressedValue(value, unsigned(frames));
    }
    float* samples = gain.data();
    for (int k = 0; k < frames; ++k) {
        if (mState == CLOSED) {
            // Opens from before this frame are stale; only one that falls exactly on it reopens
            // the choke.
            while (!mOpen.empty() && sampleOf(mOpen.front()) < k)
                mOpen.pop();
            if (!mOpen.empty() && sampleOf(mOpen.front()) == k) {
                mOpen.pop();
                mState = OPEN;
            } else {
                samples[k] = 0;
                continue;
            }
        }
        if (mState == OPEN) {
            // Closes that passed while the choke was fading or closed must not start a new fade.
            while (!mClose.empty() && sampleOf(mClose.front()) < k)
                mClose.pop();
            if (mClose.empty())
                break; // the rest stays as it is
            if (sampleOf(mClose.front()) != k)
                continue;
            mClose.pop();
            mState = CLOSING;
            mGain = 1.0f;
        }
        // The fade starts on the close's own frame: a close at sample 2 leaves samples 0 and 1
        // alone, then scales by 0.99, 0.9801 and so on. mGain and mState are members, so a fade
        // carries on into the next chunk.
        mGain *= FADE_PER_FRAME;
        samples[k] *= mGain;
        bool reopen = false;
        // Opens from before the fade are thrown away here; one on this very frame ends the fade,
        // and full gain returns from the next frame.
        while (!mOpen.empty() && sampleOf(mOpen.front()) <= k) {
            reopen = sampleOf(mOpen.front()) == k;
            mOpen.pop();
        }
        if (reopen)
            mState = OPEN;
        else if (double(mGain) < 1e-90)
            mState = CLOSED;
    }
    gain.afterWrite(false);
    // Times count from the start of the chunk, so leftovers would be misread in the next one.
    mOpen.consume();
    mClose.consume();
}

// --- processor ---

AbstractMonophonicVoiceAtomProcessor::AbstractMonophonicVoiceAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                           engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    // Note events in, gate records and mono signals out; anything else gets no process function.
    mUsablePorts = spec.numInPorts() >= 1 && spec.inPorts()[0] == 12 && spec.numOutPorts() >= NUM_OUTPORTS &&
                   spec.outPorts()[GATE] == 14;
    for (unsigned port = PITCH; mUsablePorts && port < NUM_OUTPORTS; ++port)
        mUsablePorts = spec.outPorts()[port] == 0;
}

engine::ProcessableAndProcessFunc AbstractMonophonicVoiceAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    // processf casts the ports without checking them, so it is offered only when the constructor
    // found the expected types.
    if (!mUsablePorts)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &AbstractMonophonicVoiceAtomProcessor::processf);
}

void AbstractMonophonicVoiceAtomProcessor::writeGate(engine::time_fx1616 time, bool on, int key, int velocityByte,
                                                     int stackIndex, int channel) {
    engine::NoteVoiceExpanderProcessor::appendGate(static_cast<engine::EventOutport*>(getOutport(GATE)), time, on, key,
                                                   velocityByte, stackIndex, channel);
}

void AbstractMonophonicVoiceAtomProcessor::clearPending() {
    mPitch.clearQueue();
    mGain.clearQueue();
    mPan.clearQueue();
    mTimbre.clearQueue();
    mPressure.clearQueue();
    mVelocity.clearQueue();
}

void AbstractMonophonicVoiceAtomProcessor::processNoteEvent(engine::NoteEvent const& event) {
    int const key = event.key & 127;
    int const sample = sampleOf(event.time);
    int const ramp = event.transition.transitionTimeInSamples;
    // These events go out before the key test because each handler decides for itself whether the
    // key matters; a choke, for instance, acts on any key.
    switch (event.type) {
    case engine::NoteEvent::NOTE_ON:
        processNoteOnEvent(event);
        return;
    case engine::NoteEvent::NOTE_OFF:
        processNoteOffEvent(event);
        return;
    case NOTE_CHOKE:
        processChokeEvent(event);
        return;
    case engine::NoteEvent::WRAPPED_MIDI:
        processWrappedMidiEvent(event);
        return;
    default:
        break;
    }
    // A masked key is 0 to 127 and so never equals -1: with no note followed, expressions are
    // dropped.
    if (key != mCurrentNote)
        return;
    switch (event.type) {
    case engine::NoteEvent::TRANSPOSE:
        // Transposition is relative to the key: key 60 with a value of 0.5 gives 60.5, or just 0.5
        // with key tracking off.
        mPitch.queueValue(sample, float(keyTrack() ? mCurrentKey : 0) + event.transition.value, ramp);
        return;
    case engine::NoteEvent::AMPLITUDE:
        mGain.queueValue(sample, event.transition.value, ramp);
        return;
    case engine::NoteEvent::PAN:
        mPan.queueValue(sample, event.transition.value, ramp);
        return;
    case engine::NoteEvent::TIMBRE:
        mTimbre.queueValue(sample, event.transition.value, ramp);
        return;
    case engine::NoteEvent::PRESSURE:
        mPressure.queueValue(sample, event.transition.value, ramp);
        return;
    default:
        return;
    }
}

void AbstractMonophonicVoiceAtomProcessor::processNoteOnEvent(engine::NoteEvent const& event) {
    if (mChoke.hasCloseAt(event.time))
        return; // a choke at the same time wins
    int const key = event.key & 127;
    int const velocityByte = engine::NoteVoiceExpanderProcessor::velocityByte(event.transition.value);
    // Tested before any state changes, so a refused note leaves the followed one as it was.
    if (!shouldPlayNote(key, velocityByte))
        return;
    writeGate(event.time, true, key, velocityByte, event.flagB, event.channel);
    mCurrentKey = key;
    int const sample = sampleOf(event.time);
    // Every expression restarts without a ramp at the note's own sample, so nothing carries over
    // from the previous note. A gain of 0 is in decibels and becomes 1 in processf.
    mPitch.queueValue(sample, float(keyTrack() ? key : 0), 0);
    mGain.queueValue(sample, 0, 0);
    mPan.queueValue(sample, 0, 0);
    mTimbre.queueValue(sample, 0, 0);
    mPressure.queueValue(sample, 0, 0);
    // Times below 256 lie in sample 0 or earlier, so the value is queued at 0 and the sample is
    // never negative.
    if (event.time < 256)
        mVelocity.queueValue(0, event.transition.value, VELOCITY_RAMP_SAMPLES);
    else
        mVelocity.queueValue(sample, event.transition.value, VELOCITY_RAMP_SAMPLES);
    // Replaces any note still held: after 60 and then 64, the note-off of 60 no longer matches and
    // is ignored.
    mCurrentNote = key;
    mChoke.open(event.time);
}

void AbstractMonophonicVoiceAtomProcessor::processNoteOffEvent(engine::NoteEvent const& event) {
    if ((event.key & 127) != mCurrentNote)
        return;
    writeGate(event.time, false, 0, engine::NoteVoiceExpanderProcessor::velocityByte(event.transition.value),
              event.flagB, event.channel);
    clearPending();
    mCurrentNote = -1;
}

void AbstractMonophonicVoiceAtomProcessor::processChokeEvent(engine::NoteEvent const& event) {
    // The gate closes only if the choked key is the followed one, with a fixed velocity byte of 1.
    if ((event.key & 127) == mCurrentNote) {
        writeGate(event.time, false, 0, 1, 0, event.channel);
        clearPending();
        mCurrentNote = -1;
    }
    // Outside the test, so a choke also fades a voice whose note has already ended and left
    // mCurrentNote at -1.
    mChoke.close(event.time);
}

void AbstractMonophonicVoiceAtomProcessor::processWrappedMidiEvent(engine::NoteEvent const& event) {
    // The status sits in the low byte and the value in the next one: 0x40D0 is channel pressure
    // 64, stored as about 0.504.
    if ((event.midi & 0xFF) == 0xD0)
        processChannelPressure((event.midi >> 8) & 0x7F);
}

void AbstractMonophonicVoiceAtomProcessor::processChannelPressure(int value) {
    mChannelPressure = float(value) * (1.0f / 127.0f);
}

void AbstractMonophonicVoiceAtomProcessor::processf(engine::Context const* context) {
    // Emptied before the events are handled, since their handlers append this chunk's records to
    // it.
    if (auto* gates = static_cast<engine::EventOutport*>(getOutport(GATE))->getEventBuffer())
        gates->clear();
    auto* inport = static_cast<engine::EventInport*>(getInport(0));
    if (inport->isConnected()) {
        engine::NoteVoiceExpanderProcessor::forEachNoteGroup(
            inport->getEventBuffer(), [this](engine::NoteEvent const& choke) { processChokeEvent(choke); },
            [this](engine::NoteEvent const& event) { processNoteEvent(event); });
    }

    auto buffer = [this](unsigned port) -> engine::AudioBuffer& {
        return *static_cast<engine::AudioOutport*>(getOutport(port))->getBuffer();
    };
    unsigned int const frames = context->getLen();
    mPitch.process(context, buffer(PITCH));
    engine::AudioBuffer& gain = buffer(GAIN);
    mGain.process(context, gain);
    if (gain.isCompressed()) {
        // -6 dB, for example, becomes exp(-0.691), about 0.5. One value for the whole chunk needs
        // only one exp.
        writeConstant(gain, std::exp(gain.data()[0] * DECIBEL_TO_EXPONENT));
    } else {
        float* samples = gain.data();
        for (unsigned int k = 0; k < frames; ++k)
            samples[k] = std::exp(samples[k] * DECIBEL_TO_EXPONENT);
        gain.afterWrite(false);
    }
    // Has to follow the conversion: the fade multiplies linear gain and would be wrong on
    // decibels.
    mChoke.process(context, gain);
    mPan.process(context, buffer(PAN));
    mTimbre.process(context, buffer(TIMBRE));
    // Taken before process, which can change the interpolator's state. Channel pressure fills in
    // only while the note's own pressure rests at 0, and it holds until the next such message.
    bool const pressureAtRest = mPressure.isFlatAt(0) && mPressure.getCurrentOutputValue() == 0;
    engine::AudioBuffer& pressure = buffer(PRESSURE);
    mPressure.process(context, pressure);
    if (mChannelPressure > 0 && pressureAtRest)
        writeConstant(pressure, mChannelPressure);
    mVelocity.process(context, buffer(VELOCITY));
}

// --- note voice atom ---

MonophonicNoteVoiceAtomProcessor::MonophonicNoteVoiceAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                   engine::ProcessorEnvironment const& env)
    : AbstractMonophonicVoiceAtomProcessor(spec, env) {
    // With any other component the cast gives null and key tracking stays on.
    if (auto const* atom = dynamic_cast<MonophonicNoteVoiceAtom const*>(spec.getComponent()))
        mKeytrack = atom->getKeytrack();
}

void MonophonicNoteVoiceAtomProcessor::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Pitch already queued stays as it is; the new setting is read at the next note-on or
    // transpose. A message without arguments changes nothing.
    if (message == SET_KEYTRACK && arguments != nullptr && arguments->getCount() >= 1)
        mKeytrack = arguments->getBool(0);
}

} // namespace mvr::common_atoms
