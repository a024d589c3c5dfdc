/*
 * Sorts a chunk's note events into one buffer per channel and turns them into MIDI messages
 * stamped with the time of their sample. convert() first moves the pressure of the sounding keys
 * on by a chunk and sends the values that changed, then walks each admitted channel's events:
 * notes wait in a ring until the time moves on, wrapped MIDI goes out at once, and pressure events
 * only prepare ramps that a later chunk sends. The context is held just while convert() runs,
 * since chunk length and timestamps come from it.
 */
#include "src/main/model-cpp/routing/NoteToMidiHardwareConverter.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/midiserver/MidiProvider.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

constexpr unsigned int CHANNEL_BUFFER_ROOM = 16;

int wholeSamples(engine::time_fx1616 time) {
    return time >> 8;
}

} // namespace

NoteToMidiHardwareConverter::NoteToMidiHardwareConverter(int32_t deviceIndex)
    : mDeviceIndex(deviceIndex), mRamps(size_t(CHANNELS) * KEYS),
      mTargets(size_t(CHANNELS) * KEYS * PENDING_PRESSURE_TARGETS) {
    for (auto& buffer : mChannelBuffers)
        buffer = std::make_unique<NoteEventBuffer>(CHANNEL_BUFFER_ROOM);
}

int NoteToMidiHardwareConverter::velocityByte(float velocity) {
    // NaN and the infinities never reach the conversion to int, which they would leave undefined.
    if (!(velocity > 0.0f))
        return 1;
    if (velocity >= 1.0f)
        return 127;
    // A velocity of 0.5 gives floor(63.5) = 63 and so byte 64. The added 1 keeps a note-on away
    // from velocity 0, which MIDI reads as a note-off.
    int const whole = static_cast<int>(std::floor(velocity * 126.0f + 0.5f));
    return std::min(whole + 1, 127);
}

int NoteToMidiHardwareConverter::pressureValue(float value) {
    return static_cast<int>(std::lround(value >= 0 ? value * 127.0f : value * 128.0f));
}

// convert() leaves the buffers filled, so a caller that fills them itself has to call this before
// the next chunk, or the old events would be converted again.
void NoteToMidiHardwareConverter::clearChannelBuffers() {
    for (auto& buffer : mChannelBuffers)
        buffer->clear();
}

void NoteToMidiHardwareConverter::process(engine::Context const* context, NoteEventBuffer const* events) {
    clearChannelBuffers();
    if (events != nullptr) {
        for (unsigned i = 0; i < events->getCount(); ++i) {
            engine::NoteEvent event = *events->getEvent(i);
            // With a filter set, events of other channels are not dropped but moved: with filter
            // 2, an event on channel 5 lands in buffer 2, the one buffer convert() then admits.
            event.channel = (mChannelFilter >= 0 ? mChannelFilter : event.channel) & 15;
            mChannelBuffers[size_t(event.channel)]->addEvent(event);
        }
    }
    convert(context);
}

void NoteToMidiHardwareConverter::convert(engine::Context const* context) {
    mContext = context;
    // Pressure comes before the chunk's events, so it covers the keys that were sounding when the
    // chunk began, and the targets queued below wait for the next call. Their times are then
    // counted from the start of that next chunk, which delays pressure by one chunk but keeps its
    // spacing.
    for (int channel = 0; channel < CHANNELS; ++channel) {
        if (admits(channel) && mSounding[size_t(channel)].any())
            refreshPressure(channel);
    }
    for (int channel = 0; channel < CHANNELS; ++channel) {
        if (!admits(channel))
            continue;
        NoteEventBuffer const& events = *mChannelBuffers[size_t(channel)];
        int previous = 0;
        for (unsigned i = 0; i < events.getCount(); ++i) {
            engine::NoteEvent const& event = *events.getEvent(i);
            int const g = wholeSamples(event.time);
            // Notes of one sample are held back until a later sample appears, so wrapped MIDI of
            // the same sample goes out ahead of them: a note at 10, a control change at 10 and a
            // note at 20 leave as control change, first note, second note. This relies on events
            // in time order.
            if (i > 0 && g > previous)
                sendPendingNotes(channel);
            previous = g;
            switch (event.type) {
            case engine::NoteEvent::NOTE_ON:
            case engine::NoteEvent::NOTE_OFF:
                queueNote(event);
                break;
            case engine::NoteEvent::WRAPPED_MIDI: {
                int32_t status = event.midi & 0xFF;
                // Channel messages take the channel of their buffer, which also applies the
                // filter. Status bytes from 0xF0 up are system messages, whose low four bits are
                // not a channel and must stay.
                if (status < 0xF0)
                    status = (status & 0xF0) | channel;
                send(status | (event.midi & 0x7F00) | (event.midi & 0x7F0000), std::max(g, 0));
                break;
            }
            case engine::NoteEvent::PRESSURE: {
                if (event.key < 0 || event.key >= KEYS)
                    break;
                Ramp& r = ramp(channel, event.key);
                float const target = event.transition.value;
                int32_t const length = std::max(event.transition.transitionTimeInSamples, 0);
                // A target at the start of the chunk replaces the running ramp at once; a later
                // one is queued with its sample, so that advance() can switch ramps at the right
                // place.
                if (g < 1) {
                    startRamp(r, target, length);
                } else if (r.count >= PENDING_PRESSURE_TARGETS) {
                    ++mDroppedTargets;
                } else {
                    targetsOf(channel, event.key)[(r.read + r.count) % PENDING_PRESSURE_TARGETS] =
                        Target{g, target, length};
                    ++r.count;
                }
                break;
            }
            default:
                // Transpose, amplitude, pan and timbre have no MIDI form here.
                break;
            }
        }
        sendPendingNotes(channel);
    }
    mContext = nullptr;
}

void NoteToMidiHardwareConverter::startRamp(Ramp& r, float target, int32_t length) {
    r.target = target;
    if (length > 0) {
        r.remaining = length;
        // Dividing by length + 1 leaves the steps one increment short of the target, and advance()
        // closes the gap at the end: from 0 to 1 over 3 samples the increment is 0.25, three steps
        // reach 0.75, and the value is then set to 1.
        r.increment = (target - r.value) / float(length + 1);
    } else {
        r.value = target;
        r.increment = 0;
        r.remaining = 0;
    }
}

void NoteToMidiHardwareConverter::advance(int channel, int key, int samples) {
    Ramp& r = ramp(channel, key);
    Target const* targets = targetsOf(channel, key);
    auto move = [&r](int by) {
        int const step = std::min(by, r.remaining);
        if (step <= 0)
            return;
        r.value += r.increment * float(step);
        r.remaining -= step;
        // A finished ramp stands exactly on its target, so that full pressure is sent as 127.
        if (r.remaining == 0) {
            r.value = r.target;
            r.increment = 0;
        }
    };
    int position = 0;
    // Walks from target to target: with 256 samples and a target at 100 of length 50, the old ramp
    // moves 100 samples, the new one starts, and the remaining 156 samples finish it after 50. The
    // clamps to 0 and to the furthest position keep a target with an earlier time than the one
    // before it from moving the ramp backwards.
    while (r.count > 0 && targets[r.read].time < samples) {
        Target const due = targets[r.read];
        r.read = uint8_t((r.read + 1) % PENDING_PRESSURE_TARGETS);
        --r.count;
        move(std::max(due.time - position, 0));
        position = std::max(position, due.time);
        startRamp(r, due.value, due.length);
    }
    move(samples - position);
}

// Keys that are not sounding are passed over, so their ramps stand still and their queued targets
// stay in the ring.
void NoteToMidiHardwareConverter::refreshPressure(int channel) {
    int const samples = mContext != nullptr ? static_cast<int>(mContext->getLen()) : 0;
    for (int key = 0; key < KEYS; ++key) {
        if (!mSounding[size_t(channel)].test(size_t(key)))
            continue;
        advance(channel, key, samples);
        Ramp& r = ramp(channel, key);
        int const p = pressureValue(r.value);
        // Comparing the rounded value rather than the float limits a slow ramp to one message per
        // 7-bit step, and at most one per key and chunk.
        if (p != r.lastSent) {
            r.lastSent = p;
            send(0xA0 | channel | (key << 8) | ((p & 0x7F) << 16), 0);
        }
    }
}

void NoteToMidiHardwareConverter::queueNote(engine::NoteEvent const& event) {
    if (mPendingCount >= PENDING_NOTES) {
        ++mDroppedNotes;
        return;
    }
    mPending[(mPendingRead + mPendingCount) % PENDING_NOTES] = event;
    ++mPendingCount;
}

// Empties the ring completely, so notes queued for one channel never go out under the next
// channel's number.
void NoteToMidiHardwareConverter::sendPendingNotes(int channel) {
    while (mPendingCount > 0) {
        engine::NoteEvent const event = mPending[mPendingRead];
        mPendingRead = (mPendingRead + 1) % PENDING_NOTES;
        --mPendingCount;
        // A key outside 0 to 127 would spill into the neighbouring bytes of the packed message and
        // be out of range for the bitset.
        if (event.key < 0 || event.key >= KEYS)
            continue;
        int const key = event.key;
        int const velocity = velocityByte(event.transition.value);
        int const sample = std::max(wholeSamples(event.time), 0);
        auto& sounding = mSounding[size_t(channel)];
        if (event.type == engine::NoteEvent::NOTE_OFF) {
            sounding.reset(size_t(key));
            send(0x80 | channel | (key << 8) | (velocity << 16), sample);
        } else {
            // The extra note-off carries the same sample as the note-on and is sent first, so that
            // each press has its own release at the receiver.
            if (sounding.test(size_t(key)))
                send(0x80 | channel | (key << 8), sample);
            sounding.set(size_t(key));
            send(0x90 | channel | (key << 8) | (velocity << 16), sample);
        }
    }
}

// The note-offs go to the device index set at this moment, so this has to run before
// setDeviceIndex() if notes on the old port are to end.
void NoteToMidiHardwareConverter::releaseAllSounding() {
    // Notes still waiting are discarded, as a queued note-on sent later would sound again after
    // the release. The read position can stay, since the ring works from any start.
    mPendingCount = 0;
    for (int channel = 0; channel < CHANNELS; ++channel) {
        auto& sounding = mSounding[size_t(channel)];
        for (int key = 0; key < KEYS && sounding.any(); ++key) {
            if (!sounding.test(size_t(key)))
                continue;
            sounding.reset(size_t(key));
            if (mDeviceIndex >= 0)
                midiSendMessage(mDeviceIndex, 0x80 | channel | (key << 8), 0);
        }
    }
}

int64_t NoteToMidiHardwareConverter::timestampOf(int sample) const {
    if (mContext == nullptr)
        return 0;
    int64_t const rate = static_cast<int64_t>(mContext->getSampleRate());
    // Sample 480 at a rate of 48000 with a device offset of 0 lies 10,000,000 ns after the block
    // time; a rate of 0 leaves the block time alone.
    int64_t const frames = int64_t(mContext->getIoDeviceOffset()) + sample;
    return mContext->getBlockTimeNanos() + (rate > 0 ? frames * 1000000000 / rate : 0);
}

void NoteToMidiHardwareConverter::send(int32_t packed, int sample) {
    // Without a device nothing is sent, yet the callers still update their sounding keys and last
    // pressure values.
    if (mDeviceIndex < 0)
        return;
    midiSendMessage(mDeviceIndex, packed, timestampOf(sample));
}

} // namespace mvr::core
