/*
 * Turns note triggers into playing zones and renders them block by block. A block is cut at each
 * note-on; the resource then picks the zones, each takes a player from the fixed pool, and the
 * kernels in SamplePlaybackKernels.h mix the active players into the stereo output. A player holds
 * its zone data by reference count until the note-off but its stream for as long as it is bound,
 * so sound outlasts the note. Zone borders are recomputed once per block while the data is held.
 * Position, zone index and zone parameters go out as one constant per block.
 */
#include "src/main/model-cpp/atoms/sampler/SamplePlayerProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlaybackKernels.h"
#include "src/main/model-cpp/atoms/sampler/SamplePlayerAtom.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace mvr::common_atoms {

namespace {

// Stands in for an input without a buffer, so readers need no null check.
alignas(32) float const ZERO_VALUE[8] = {};

int64_t toFx(double frameCount) {
    return int64_t(frameCount * kernels::FX_ONE);
}

// The value of an integer parameter in force at the start of frame m.
int32_t intValueAt(engine::Processor& processor, unsigned index, unsigned frame) {
    // Events count 256 time units per frame, so frame 10 accepts times up to 2560. The scan stops
    // at the first later event and therefore relies on time order; with no event yet in force the
    // value is 0.
    auto const* inport = dynamic_cast<engine::DiscreteParameterInport const*>(processor.getInport(index));
    engine::EventBufferBase const* buffer = inport ? inport->getEventBuffer() : nullptr;
    if (buffer == nullptr || buffer->getRecordSize() < sizeof(engine::IntEvent))
        return 0;
    int32_t value = 0;
    for (unsigned i = 0; i < buffer->getCount(); ++i) {
        auto const* e = static_cast<engine::IntEvent const*>(buffer->getRecord(i));
        if (e->time > engine::time_fx1616(frame) * 256)
            break;
        value = e->value;
    }
    return value;
}

// Takes the last event of the block whatever its time, so the flag has one value for the whole
// block.
bool lastBool(engine::Processor& processor, unsigned index) {
    auto const* inport = dynamic_cast<engine::DiscreteParameterInport const*>(processor.getInport(index));
    return inport ? inport->getLastBoolEvent(false) : false;
}

float valueAt(engine::Processor& processor, unsigned index, unsigned frame) {
    return ValueInput::of(processor.getInputAudioBuffer(index)).at(frame);
}

} // namespace

ValueInput ValueInput::of(engine::AudioBuffer const* buffer) {
    if (buffer == nullptr)
        return ValueInput{ZERO_VALUE, 0};
    return ValueInput{buffer->data(), buffer->isCompressed() ? 0u : buffer->getChannels()};
}

// The exact time is kept for the playing event, while the frame selects the input values the note
// starts with.
struct SamplePlayerProcessor::Trigger {
    engine::time_fx1616 time;
    unsigned frame;
    int key, velocity, repeat;
};

// Each player seeds its own generator, so the grain jitter of zones sounding together is not in
// step.
ZonePlayer::ZonePlayer() : primeLocation(new engine::SimpleSamplePrimeLocation) {
    std::random_device device("default");
    random.seed(device());
}

ZonePlayer::~ZonePlayer() {
    // The location is handed to the media manager thread for deletion instead of being deleted
    // here.
    primeLocation->deleteOnMediaManagerThread();
    releaseZone();
}

engine::SampleStream* ZonePlayer::stream() const {
    return primeLocation->getSampleStream();
}

// Can be called repeatedly, as the pointer is cleared first. The playback count has to drop before
// the reference count, because the data may be gone after the latter. Rendering goes on without
// the zone: the kernels use only values copied into the player.
void ZonePlayer::releaseZone() {
    if (zone == nullptr)
        return;
    mvr::core::SingleSampleResourceData* held = zone;
    zone = nullptr;
    held->decreasePlaybackReferenceCount();
    // The last reference hands the data back to the object-manager thread.
    held->decrementRefCount();
}

void ZonePlayer::unbind() {
    // The requested range is withdrawn while the location still has its stream; afterwards the
    // stream is detached. The caller clears the active flag and releases the zone itself.
    if (primeLocation->getSampleStream() != nullptr)
        primeLocation->setSampleDataRange(engine::SampleRange(), false, 0);
    primeLocation->assignStream(nullptr);
}

SamplePlayerProcessor::SamplePlayerProcessor(engine::ProcessorSpecification const& spec,
                                             engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    if (auto* playing = dynamic_cast<engine::EventOutport*>(getOutport(PLAYING))) {
        engine::BoolEvent const stopped;
        playing->getEventBuffer()->appendRecord(&stopped);
    }
    // Messages only report later changes, so the value in force at creation is read from the atom.
    if (auto const* atom = dynamic_cast<SamplePlayerAtom const*>(spec.getComponent()))
        mOversampled = atom->getModuleOversampling();
    for (ZonePlayer& player : mPlayers)
        player.oversampled = mOversampled;
}

SamplePlayerProcessor::~SamplePlayerProcessor() = default;

unsigned int SamplePlayerProcessor::requiredOutportSize(unsigned int outportIndex, unsigned int frameCount) {
    unsigned int const size = DynamicPortsProcessor::requiredOutportSize(outportIndex, frameCount);
    // Room for four sub-frames per frame is asked for whether or not oversampling is on, since a
    // message can switch it on later.
    return outportIndex == AUDIO ? 4 * size : size;
}

void SamplePlayerProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id != SamplePlayerAtom::MODULE_OVERSAMPLING_MESSAGE || arguments == nullptr || arguments->getCount() < 1)
        return;
    mOversampled = arguments->getBool(0);
    for (ZonePlayer& player : mPlayers)
        player.oversampled = mOversampled;
}

engine::ProcessableAndProcessFunc SamplePlayerProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &SamplePlayerProcessor::processf);
}

// Writes an event on each call; the callers compare mPlaying first, so that only changes are sent.
void SamplePlayerProcessor::setPlaying(bool playing, engine::time_fx1616 time) {
    mPlaying = playing;
    if (auto* outport = dynamic_cast<engine::EventOutport*>(getOutport(PLAYING))) {
        engine::BoolEvent event;
        event.time = time;
        event.value = playing;
        outport->getEventBuffer()->appendRecord(&event);
    }
}

void SamplePlayerProcessor::writeConstant(unsigned outport, float value) {
    auto* port = dynamic_cast<engine::AudioOutport*>(getOutport(outport));
    if (port == nullptr)
        return;
    engine::AudioBuffer* buffer = port->getBuffer();
    // Only the first pattern slots are filled, which suffices for a buffer that is then marked as
    // constant.
    for (unsigned i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
        buffer->data()[i] = value;
    buffer->afterWrite(true);
}

void SamplePlayerProcessor::stopProcessing() {
    for (ZonePlayer& player : mPlayers) {
        // Inactive players are passed over. For the others the stream is unbound before the zone
        // data is let go.
        if (!player.active)
            continue;
        player.unbind();
        player.active = false;
        player.releaseZone();
    }
    if (mPlaying)
        setPlaying(false, 0);
}

// Converts the zone's seconds into fixed-point file frames. The zone must be held, and its rate,
// direction, key, fade mode and fade-out time must already be set. It runs at the start of a note
// and again in each block until the note-off.
void SamplePlayerProcessor::refreshZone(ZonePlayer& z, bool scrub, float startOffset, float loopStartOffset,
                                        float loopLength) {
    mvr::core::SingleSampleResourceData const& d = *z.zone;
    double const length = d.sampleEnd - d.sampleStart;
    double const rate = z.fileRateD;
    double const fadeFrames = rate * z.fadeOutTime;
    double start, end, fadeOut;
    // Scrubbing covers the whole sample, as the start offset input is then the position itself.
    // Otherwise the offset cuts from the side where playback begins: for 2 s at 48000 Hz and an
    // offset of 0.25, forward runs from 24000 to 96000 and reversed from 72000 down to 0.
    if (scrub) {
        start = d.sampleStart * rate;
        end = d.sampleEnd * rate;
    } else if (!z.reverse) {
        start = (d.sampleStart + length * startOffset) * rate;
        end = d.sampleEnd * rate;
    } else {
        start = d.sampleStart * rate;
        end = (d.sampleEnd - length * startOffset) * rate;
    }
    // The fade-out has to be finished at the last frame, so it starts its own length before the
    // end, or above the start when reversed.
    fadeOut = z.reverse ? std::max(0.0, start + fadeFrames) : std::max(0.0, end - fadeFrames);
    z.start = toFx(start);
    z.end = toFx(end);
    z.fadeOutPosition = toFx(fadeOut);
    if (!scrub) {
        // The offset shifts the loop by a fraction of the sample and the length scales it. For a 2
        // s sample looping from 0.5 to 1.5 s, an offset of 0.1 and a length of 0.5 give 0.7 to 1.2
        // s.
        double const loopStart = (length * loopStartOffset + d.loopStart) * rate;
        double const loopEnd = ((d.loopEnd - d.loopStart) * loopLength + length * loopStartOffset + d.loopStart) * rate;
        // The crossfade may not exceed the loop start, because loopJump places the new head that
        // far before the loop.
        double const crossfade = std::min((loopEnd - loopStart) * d.loopCrossfadeLength, loopStart);
        z.loopStart = toFx(loopStart);
        z.loopEnd = toFx(loopEnd);
        z.crossfadeLength = toFx(crossfade);
    }
    // Fade mode 1 plays the zone once, with its own fade times, whatever loop the zone data asks
    // for.
    z.loopMode = z.fadeMode == 1 ? int32_t(LoopMode::OFF) : d.loopMode;
    z.keytrack = float(d.keytrack);
    // Keytracking scales the fine tuning as well: key 72 over root 60 with keytrack 0.5 gives 6
    // semitones.
    z.keyPitch = float(((z.key - d.rootKey) + double(d.fineTune)) * d.keytrack);
}

void SamplePlayerProcessor::startZone(mvr::core::SingleSampleResourceData* data, float level, double p1, double p2,
                                      double p3, int index, Trigger const& trigger, engine::Context const* context) {
    // Zones beyond the pool still count in the parameter sums, which is why this comes before the
    // limit is checked.
    mSums[0] += p1 * level;
    mSums[1] += p2 * level;
    mSums[2] += p3 * level;
    if (mStarted >= ZONE_PLAYERS)
        return;
    // Players are taken from the front for each note-on, so a new note replaces what they were
    // playing.
    ZonePlayer& z = mPlayers[mStarted];
    for (ReadHead& head : z.heads)
        head = ReadHead();
    z.key = trigger.key;
    z.releaseZone();
    // Both counts are raised here and lowered together in releaseZone, which has just given back
    // the player's former zone.
    data->incrementRefCount();
    z.zone = data;
    data->increasePlaybackReferenceCount();
    double const engineRate = context->getSampleRate();
    z.outputRate = float(z.oversampled ? engineRate * 4 : engineRate);

    unsigned const m = trigger.frame;
    float const fadeIn = valueAt(*this, FADE_IN, m);
    float const fadeOut = valueAt(*this, FADE_OUT, m);
    int32_t const fadeMode = intValueAt(*this, FADE_MODE, m);
    bool const scrub = lastBool(*this, SCRUB);
    engine::MediaRef* ref = data->getMediaRef();
    engine::SampleMediaItem* item = ref ? ref->getItem() : nullptr;
    engine::SampleStream* stream = item ? item->getSampleStream() : nullptr;
    // A player whose location cannot keep one more leave (several streams with no pooled job left at
    // once) sounds nothing for this zone.
    if (stream != nullptr && stream->getSampleRate() > 0.0f && engineRate > 0.0 &&
        z.primeLocation->assignStream(stream)) {
        double const rate = stream->getSampleRate();
        // File frames per output step: 44100 Hz at 48000 Hz gives 0.91875, and a quarter of that
        // with oversampling, where four steps make one frame.
        z.rateRatioD = rate / engineRate * (z.oversampled ? 0.25 : 1.0);
        z.rateRatio = float(z.rateRatioD);
        z.channels = int32_t(stream->getNumChannels());
        z.fileRate = float(rate);
        z.fileRateD = rate;
        z.fileRateI = int32_t(rate);
        z.playbackMode = intValueAt(*this, PLAYBACK_MODE, m);
        z.fadeMode = fadeMode;
        z.active = true;
        z.speed = valueAt(*this, SPEED, m);
        // The gain is in decibels: -6 gives a factor of about 0.501.
        z.amplitude = level * std::pow(10.0f, data->gain * 0.05f);
        z.reverse = data->reverse;
        double const length = data->sampleEnd - data->sampleStart;
        // In fade mode 1 the fade-out gets at most what the fade-in leaves: 1 s with a fade-in of
        // 0.3 and a fade-out of 0.9 gives 0.7. Elsewhere 1 ms avoids a click at the end.
        z.fadeOutTime = fadeMode == 1 ? float(std::max(std::min(length - fadeIn, double(fadeOut)), 0.0)) : 0.001f;
        // Called as if not scrubbing, so that the loop borders are set too. The start offset is
        // then 0, since that input carries the scrub position.
        refreshZone(z, false, scrub ? 0.0f : valueAt(*this, START_OFFSET, m), valueAt(*this, LOOP_START_OFFSET, m),
                    valueAt(*this, LOOP_LENGTH, m));
        z.enteredLoop = false;
        z.currentHead = 0;
        z.phase = 0.0f;
        z.pingPongBackward = false;
        z.fadeOutActive = false;
        z.fadeInActive = false;
        double const fadeFrames = std::floor(rate * z.fadeOutTime);
        // The slope is per file frame. A fade shorter than one frame has none, and -INFINITY
        // silences the player on its first fading step.
        z.fadeOutSlope = fadeFrames > 0.0 ? -float(z.amplitude / fadeFrames) : -INFINITY;
        z.baseStep = int64_t(z.rateRatioD * kernels::FX_ONE);
        if (z.reverse)
            z.baseStep = -z.baseStep;
        int64_t const p = z.reverse ? z.end : z.start;
        // Direct reads from head 0 straight away. The other modes start at phase 1 with no
        // increment, so their first frame already sets up a new grain or cycle.
        if (z.playbackMode == kernels::DIRECT) {
            z.heads[0].position = z.heads[0].previous = p;
            z.heads[0].weight = 1.0f;
        } else {
            z.masterPosition = p;
            z.masterStep = int64_t(z.rateRatioD * kernels::FX_ONE * z.speed);
            z.phase = 1.0f;
            z.phaseIncrement = 0.0f;
        }
    } else {
        // Without a usable stream the player stays silent, yet it keeps the zone and its place in
        // the count.
        z.unbind();
        z.active = false;
    }
    // The level reached so far becomes the target and the fade starts from 0. renderSegment
    // therefore has to look at fadeInActive as well, or it would skip the player for good.
    if (fadeMode == 1 && fadeIn > 0.0f) {
        z.fadeInActive = true;
        z.fadeInTarget = z.amplitude;
        z.fadeInSlope = float(z.amplitude / (double(fadeIn) * engineRate));
        z.amplitude = 0.0f;
    }
    if (mStarted == 0)
        mZoneIndex = float(index);
    ++mStarted;
}

// Needs a resource, which processf has checked. Players this note does not take keep sounding:
// after a note with three zones, one with a single zone replaces only the first.
void SamplePlayerProcessor::noteOn(Trigger const& trigger, engine::Context const* context) {
    mSums[0] = mSums[1] = mSums[2] = 0.0;
    mStarted = 0;
    // Scrubbing has no end to fade towards, so in fade mode 1 no zone starts; the sums are already
    // cleared by then.
    if (lastBool(*this, SCRUB) && intValueAt(*this, FADE_MODE, trigger.frame) == 1)
        return;
    float const select = valueAt(*this, SELECT, trigger.frame);
    // Maps 0 to 1 onto 0 to 127, rounding towards zero: 0.5 gives 63. Values outside are clamped.
    int const coordinate = std::clamp(int(std::trunc(127.0f * select)), 0, 127);
    struct Visit {
        SamplePlayerProcessor* self;
        Trigger const* trigger;
        engine::Context const* context;
        bool visited;
    } visit{this, &trigger, context, false};
    // One pointer captured: the function object keeps it in place, so a note-on allocates nothing.
    Visit* state = &visit;
    mvr::core::ZoneVisitor const visitor = [state](mvr::core::SingleSampleResourceData* data, float level, double p1,
                                                   double p2, double p3, int index) {
        // A visit without data starts nothing but still counts, so the playing output turns on.
        state->visited = true;
        if (data != nullptr)
            state->self->startZone(data, level, p1, p2, p3, index, *state->trigger, state->context);
    };
    mResource->visitZones(trigger.key, trigger.velocity, coordinate, trigger.repeat, visitor);
    if (!mPlaying && visit.visited)
        setPlaying(true, trigger.time);
}

// Returns false when no player sounded; the output is then untouched and the caller has to clear
// it.
bool SamplePlayerProcessor::renderSegment(unsigned from, unsigned to, bool scrub, float* out) {
    KernelInputs const in{ValueInput::of(getInputAudioBuffer(TRANSPOSE)),
                          ValueInput::of(getInputAudioBuffer(PITCH)),
                          ValueInput::of(getInputAudioBuffer(scrub ? START_OFFSET : SPEED)),
                          ValueInput::of(getInputAudioBuffer(GRAIN_LENGTH)),
                          ValueInput::of(getInputAudioBuffer(GRAIN_JITTER)),
                          ValueInput::of(getInputAudioBuffer(GRAIN_RATE))};
    bool rendered = false;
    for (ZonePlayer& z : mPlayers) {
        engine::SampleStream* stream = z.stream();
        if (!z.active || stream == nullptr || !(z.fadeInActive || z.amplitude > 0.0f))
            continue;
        // The rendered flag selects accumulation: the first audible player overwrites the segment,
        // the following ones add to it.
        kernels::Kernel kernel = kernels::choose(z.playbackMode, z.oversampled, scrub, rendered, z.channels > 1);
        if (kernel == nullptr)
            continue;
        int64_t const head =
            (z.playbackMode == kernels::DIRECT ? z.heads[z.currentHead].position : z.masterPosition) >> 32;
        // One second of the file is requested ahead of the head, in the direction the zone plays.
        int64_t const second = z.fileRateI;
        engine::SampleRange range;
        if (!z.reverse) {
            range = engine::SampleRange(std::max<int64_t>(0, head), std::max<int64_t>(0, head) + second);
        } else {
            range = engine::SampleRange(head - second, head);
            // Near the file start a reversed range is cut off at 0: head 20000 at 48000 Hz asks
            // for 0 to 20000.
            if (range.end <= 0)
                range = engine::SampleRange(0, std::max<int64_t>(0, head));
            range.start = std::max<int64_t>(0, range.start);
        }
        z.primeLocation->setSampleDataRange(range, false, engine::SimpleSamplePrimeLocation::PRIME_RANGE);
        // Each kernel writes mPosition, so the last player rendered determines the reported
        // position.
        kernel(z, stream, from, to, out, &mPosition, in);
        rendered = true;
    }
    return rendered;
}

void SamplePlayerProcessor::processf(engine::Context const* context) {
    unsigned const frameCount = context->getLen();
    // The leaves a full media queue refused before go now, when it has room again.
    for (ZonePlayer& z : mPlayers)
        z.primeLocation->retryPendingLeave();
    // Clears the events of the previous block and must precede each setPlaying of this one.
    if (auto* playing = dynamic_cast<engine::DiscreteParameterOutport*>(getOutport(PLAYING)))
        playing->clear();
    // The resource: the last event on "sound", compared by identity.
    mvr::core::SamplerResourceData* resource = nullptr;
    if (auto const* sound = dynamic_cast<engine::EventInport const*>(getInport(SOUND))) {
        engine::EventBufferBase const* events = sound->getEventBuffer();
        if (events != nullptr && events->getCount() > 0 &&
            events->getRecordSize() >= sizeof(engine::PointerEvent<void>))
            resource = static_cast<mvr::core::SamplerResourceData*>(
                static_cast<engine::PointerEvent<void> const*>(events->getRecord(events->getCount() - 1u))->pointer);
    }
    // Streams and zones belong to the old resource, so all players are cut before the new one is
    // used. No event on the input counts as no resource.
    if (resource != mResource) {
        mResource = resource;
        for (ZonePlayer& z : mPlayers) {
            z.unbind();
            z.active = false;
            z.releaseZone();
        }
    }
    auto* audioPort = dynamic_cast<engine::AudioOutport*>(getOutport(AUDIO));
    if (mResource == nullptr || audioPort == nullptr) {
        if (mPlaying)
            setPlaying(false, 0);
        // Relies on the outports from AUDIO to the third zone parameter being numbered without a
        // gap.
        for (unsigned o = AUDIO; o <= ZONE_PARAMETER_1 + 2; ++o)
            writeConstant(o, 0.0f);
        return;
    }
    bool const scrub = lastBool(*this, SCRUB);
    float const startOffset = valueAt(*this, START_OFFSET, 0);
    float const loopStartOffset = valueAt(*this, LOOP_START_OFFSET, 0);
    float const loopLength = valueAt(*this, LOOP_LENGTH, 0);
    // Picks up moved offsets for sounding notes, once per block. After a note-off the zone is
    // null, and its borders stay as they last were.
    for (ZonePlayer& z : mPlayers)
        if (z.zone != nullptr && z.baseStep != 0)
            refreshZone(z, scrub, startOffset, loopStartOffset, loopLength);

    engine::AudioBuffer* audio = audioPort->getBuffer();
    audio->afterWrite(false);
    float* out = audio->data();
    // Oversampled output holds four stereo pairs per frame.
    unsigned const floatsPerFrame = mOversampled ? 8 : 2;
    mPosition = 0.0;

    auto const* triggerPort = dynamic_cast<engine::EventInport const*>(getInport(TRIGGERS));
    engine::EventBufferBase const* triggers = triggerPort ? triggerPort->getEventBuffer() : nullptr;
    unsigned const triggerCount =
        triggers != nullptr && triggers->getRecordSize() >= sizeof(engine::NoteTriggerEvent) ? triggers->getCount() : 0;
    unsigned next = 0;
    unsigned cursor = 0;
    // Alternates between handling triggers and rendering up to the next one. In a block of 64
    // frames with a note-on at time 5120, frames 0 to 19 are rendered, the note starts at frame
    // 20, then 20 to 63 follow.
    while (true) {
        // Note-offs give the zones back; the sound plays on.
        while (next < triggerCount &&
               static_cast<engine::NoteTriggerEvent const*>(triggers->getRecord(next))->data[0] == 0) {
            for (ZonePlayer& z : mPlayers)
                z.releaseZone();
            ++next;
        }
        unsigned segmentEnd = frameCount;
        if (next < triggerCount) {
            auto const* e = static_cast<engine::NoteTriggerEvent const*>(triggers->getRecord(next));
            // Times outside the block are drawn to its first or last frame, so no note-on is lost.
            unsigned const frame = unsigned(std::clamp<int64_t>(e->time / 256, 0, int64_t(frameCount) - 1));
            // Nothing is left to render before this note. Note-ons sharing a frame are handled in
            // turn, each taking players from the front again.
            if (frame <= cursor) {
                noteOn(Trigger{e->time, frame, e->data[1], e->data[2], e->data[3]}, context);
                ++next;
                continue;
            }
            segmentEnd = frame;
        }
        if (segmentEnd > cursor && !renderSegment(cursor, segmentEnd, scrub, out)) {
            // The playing output turns off at the start of the first silent segment, not at the
            // end of the block.
            if (mPlaying)
                setPlaying(false, engine::time_fx1616(cursor) * 256);
            std::memset(out + size_t(cursor) * floatsPerFrame, 0,
                        size_t(segmentEnd - cursor) * floatsPerFrame * sizeof(float));
        }
        cursor = segmentEnd;
        if (cursor >= frameCount && next >= triggerCount)
            break;
    }
    writeConstant(POSITION, float(mPosition));
    // The index keeps its value from the last note that started a zone, also through silence.
    writeConstant(ZONE_INDEX, mZoneIndex);
    for (unsigned i = 0; i < 3; ++i)
        writeConstant(ZONE_PARAMETER_1 + i, float(mSums[i]));
}

} // namespace mvr::common_atoms
