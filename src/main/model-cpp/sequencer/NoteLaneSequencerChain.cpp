/*
 * Plays launched and arranged clips on two layers and mixes them into one audio output. A layer
 * has two sequencers, its slots, so that an outgoing audio clip can go on sounding while the next
 * one starts in the other slot. processBlock cuts the block at the command times: processRange
 * runs the sequencers up to a command, then handle applies it. startClip leaves a stop countdown
 * for the outgoing slot, which processRange counts down and stopClip cancels.
 */
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"

#include <algorithm>

namespace mvr::core {

NoteLaneSequencerChain::NoteLaneSequencerChain(unsigned blockFrames)
    : mAudioOutport(std::max(1u, blockFrames), 2),
      mSequencers{{{NoteSequencer(blockFrames), NoteSequencer(blockFrames)},
                   {NoteSequencer(blockFrames), NoteSequencer(blockFrames)}}},
      mBlockFrames(std::max(1u, blockFrames)) {}

engine::Outport* NoteLaneSequencerChain::getOutport(unsigned int index) {
    switch (index) {
    case 0:
        return &mAudioOutport;
    case 1:
        return getPlaybackNoteSequencer().getNoteOutport();
    default:
        return nullptr;
    }
}

void NoteLaneSequencerChain::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    // A null outport disconnects; process then leaves the sequencers alone.
    if (outport == nullptr)
        mInport.disconnect();
    else
        mInport.connect(outport);
}

engine::ProcessableAndProcessFunc NoteLaneSequencerChain::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteLaneSequencerChain::process);
}

void NoteLaneSequencerChain::setAudioProcessingDelay(int samples) {
    FadeLines none;
    setAudioProcessingDelay(samples, none);
}

NoteLaneSequencerChain::FadeLines NoteLaneSequencerChain::createFadeLines(int samples) {
    FadeLines lines;
    for (auto& line : lines)
        line = NoteSequencer::createFadeLine(samples);
    return lines;
}

// Lines are dealt out by layer, then slot: lines[2] goes to layer 1, slot 0.
void NoteLaneSequencerChain::setAudioProcessingDelay(int samples, FadeLines& lines) {
    size_t next = 0;
    for (auto& layer : mSequencers)
        for (NoteSequencer& sequencer : layer)
            sequencer.setAudioProcessingDelay(samples, lines[next++]);
}

// Audio thread from here on.

void NoteLaneSequencerChain::process(engine::Context const* ctx) {
    // Comes before the connection test, so that an unconnected chain clears its output at a
    // transport stop too.
    if (ctx->isTransportStop())
        mAudioOutport.getBuffer()->clear();
    if (mInport.isConnected())
        processBlock(ctx);
}

void NoteLaneSequencerChain::processBlock(engine::Context const* ctx) {
    for (auto& layer : mSequencers)
        for (NoteSequencer& sequencer : layer)
            sequencer.beforeProcess(ctx);
    engine::time_fx1616 const blockEnd = engine::time_fx1616(int64_t(ctx->getLen()) << 8);
    auto limit = [blockEnd](engine::time_fx1616 t) { return std::clamp(t, engine::time_fx1616(0), blockEnd); };
    engine::EventBufferBase const* input = mInport.getEventBuffer();
    unsigned const count = input ? input->getCount() : 0;
    engine::time_fx1616 from = 0;
    // Two commands at sample 128 of a 512-sample block give the range 0-128, both commands in
    // buffer order, then 128-512. A command earlier than its predecessor is handled at the
    // position already reached, as from never moves back.
    for (unsigned i = 0; i < count; ++i) {
        engine::time_fx1616 t = limit(input->getTimeAt(i));
        if (t > from)
            processRange(ctx, from, t);
        from = std::max(from, t);
        handle(ctx, *static_cast<engine::ClipEvent const*>(input->getRecord(i)));
    }
    if (blockEnd > from)
        processRange(ctx, from, blockEnd);
    for (auto& layer : mSequencers)
        for (NoteSequencer& sequencer : layer)
            sequencer.afterProcess(ctx);

    uint32_t const frames = std::min<uint32_t>(ctx->getLen(), mBlockFrames);
    engine::AudioBuffer* mix = mAudioOutport.getBuffer();
    mix->addTo(*mSequencers[0][0].getAudioOutport()->getBuffer(), *mSequencers[0][1].getAudioOutport()->getBuffer(),
               frames);
    mix->add(*mSequencers[1][0].getAudioOutport()->getBuffer(), frames);
    mix->add(*mSequencers[1][1].getAudioOutport()->getBuffer(), frames);
    // The four outputs are emptied once mixed, so that this block's sound does not come back in
    // the next mix.
    for (auto& layer : mSequencers)
        for (NoteSequencer& sequencer : layer)
            sequencer.getAudioOutport()->getBuffer()->clear();
}

void NoteLaneSequencerChain::handle(engine::Context const* ctx, engine::ClipEvent const& event) {
    switch (event.type) {
    case engine::ClipEvent::START_CLIP:
    case engine::ClipEvent::START_CLIP_LOOP:
        startClip(ctx, event);
        break;
    case engine::ClipEvent::STOP_CLIP:
    case engine::ClipEvent::STOP_CLIP_LOOP:
        stopClip(ctx, event);
        break;
    case engine::ClipEvent::FADE_OUT_START:
        beginClipFadeOut(ctx, event);
        break;
    default:
        break;
    }
}

void NoteLaneSequencerChain::startClip(engine::Context const* ctx, engine::ClipEvent const& event) {
    // Clip commands name clip event nodes; only clips of notes or audio play here.
    auto* clip = dynamic_cast<NoteClipEventNode*>(static_cast<ClipEventNode*>(event.node));
    if (clip == nullptr || clip->getClipContentTimeline() == nullptr || event.layer < 0 || event.layer > 1)
        return;
    size_t const layer = size_t(event.layer);
    auto& sequencers = mSequencers[layer];
    auto& countdowns = mStopCountdown[layer];
    size_t const current = size_t(mCurrent[layer]);
    NoteSequencer& c = sequencers[current];
    size_t used = 0;
    bool const idle = !c.isPlayingClip() && !c.hasSoundingNotes();
    // An instrument clip goes to slot 0 even while that slot is busy, as it needs no crossfade. An
    // audio clip moves to the other slot when the current one still plays or has sounding notes.
    if (idle || clip->isInstrumentNoteClip()) {
        mCurrent[layer] = 0;
        sequencers[0].setShouldSendPosition(true);
        sequencers[1].setShouldSendPosition(false);
    } else {
        if (c.isPlayingClip()) {
            // Beat time until the outgoing clip stops: the length of the inner crossfade if there
            // is one, otherwise the new clip's fade-in negated. A fade-in of 0 or more is thus due
            // in the next range, one of -0.5 beats after half a beat.
            countdowns[current] = event.auxPosition > 0 ? event.auxPosition
                                                        : -EventNode::beatsToBeatTime(clip->getFadeIn());
        }
        used = 1 - current;
        mCurrent[layer] = int32_t(used);
        // If the old clip still plays, it keeps sending the position until its countdown ends;
        // processRange hands the task over then.
        if (!c.isPlayingClip()) {
            sequencers[used].setShouldSendPosition(true);
            c.setShouldSendPosition(false);
        }
    }
    NoteSequencer& sequencer = sequencers[used];
    NoteSequencer& other = sequencers[1 - used];

    engine::BeatTime fadePosition = 0;
    // How far into the clip the arrangement starts it: a clip at beat 8 entered at beat 10 gives 2
    // beats.
    if (event.isArrangement)
        fadePosition = ctx->getBeatTimeAtTime(event.time) - clip->getTime();
    engine::BeatTime elapsed = 0;
    if (event.type == engine::ClipEvent::START_CLIP) {
        mLaunchTime[layer] = event.beatTime;
    } else {
        // A loop restart continues the launcher fade from the original launch. If the transport
        // loop wrapped in between, its length is added: in a loop from beat 4 to 12, a launch at
        // 10 and a restart at 6 give -4 + 8 = 4 beats.
        elapsed = event.beatTime - mLaunchTime[layer];
        if (elapsed < 0 && ctx->isLoopEnabled())
            elapsed += ctx->getLoopEnd() - ctx->getLoopStart();
    }
    sequencer.startClip(ctx, event.time, event.beatTime, clip, event.position, fadePosition, event.isArrangement != 0);
    if (event.fadeLength > 0)
        sequencer.startLauncherFadeIn(event.fadeDelay, event.fadeLength, elapsed);
    // Both sides of the inner crossfade get the same length, which is also the outgoing slot's
    // countdown.
    if (event.auxPosition > 0) {
        sequencer.startInnerFadeIn(event.auxPosition);
        if (other.isPlayingClip())
            other.startInnerFadeOut(event.auxPosition);
    }
    if (other.isPlayingClip() && other.isFadingOutLauncherClip())
        sequencer.takeOverFadeOutLauncherClip(other);
}

void NoteLaneSequencerChain::stopClip(engine::Context const* ctx, engine::ClipEvent const& event) {
    if (event.layer < 0 || event.layer > 1)
        return;
    size_t const layer = size_t(event.layer);
    // A loop restart stops nothing here. Otherwise both slots stop, since the outgoing clip of a
    // crossfade may still play; launcher clips stop deferred, arrangement clips if the event asks
    // for it.
    if (!event.isLoopRestart) {
        bool deferred = event.isArrangement ? event.deferAudioStop != 0 : true;
        for (size_t slot = 0; slot < 2; ++slot) {
            if (!mSequencers[layer][slot].isPlayingClip())
                continue;
            mSequencers[layer][slot].stopClip(ctx, event.time, deferred);
            // A countdown left standing would later stop the next clip in this slot.
            mStopCountdown[layer][slot] = NO_STOP;
        }
    }
    // At a transport stop even a loop restart ends its clips, and the layer begins again with slot
    // 0.
    if (ctx->isTransportStop()) {
        for (size_t slot = 0; slot < 2; ++slot) {
            if (!mSequencers[layer][slot].isPlayingClip())
                continue;
            mSequencers[layer][slot].stopClip(ctx, event.time, true);
            mStopCountdown[layer][slot] = NO_STOP;
        }
        mCurrent[layer] = 0;
    }
}

void NoteLaneSequencerChain::beginClipFadeOut(engine::Context const*, engine::ClipEvent const& event) {
    if (event.layer < 0 || event.layer > 1)
        return;
    // Fades whatever plays in either slot; the clips go on playing until a stop arrives.
    for (NoteSequencer& sequencer : mSequencers[size_t(event.layer)])
        if (sequencer.isPlayingClip())
            sequencer.startLauncherFadeOut(event.fadeDelay, event.fadeLength, 0);
}

void NoteLaneSequencerChain::processRange(engine::Context const* ctx, engine::time_fx1616 start,
                                          engine::time_fx1616 end) {
    if (end <= start)
        return;
    engine::BeatTime const whole = ctx->getBeatTimeDurationForRange(start, end);
    // 256 is one sample in fixed point. The stop has to fall no later than the start of the
    // range's last sample, otherwise it waits for the next range.
    engine::BeatTime const toLastSample = ctx->getBeatTimeDurationForRange(start, end - 256);
    unsigned const first = unsigned(start >> 8);
    unsigned const last = unsigned(end >> 8);
    for (size_t layer = 0; layer < 2; ++layer) {
        for (size_t slot = 0; slot < 2; ++slot) {
            NoteSequencer& sequencer = mSequencers[layer][slot];
            engine::BeatTime& countdown = mStopCountdown[layer][slot];
            // With a countdown of 1.5 beats and ranges of one beat, the first range leaves 0.5 and
            // the second is split halfway: the clip plays up to sample s, stops there, and the
            // sequencer still processes the rest.
            if (sequencer.isPlayingClip() && countdown != NO_STOP && toLastSample >= countdown) {
                unsigned s = unsigned(ctx->getTimeFromBeatTime(countdown, start, end) >> 8);
                if (s > first)
                    sequencer.process(ctx, first, s);
                NoteSequencer& other = mSequencers[layer][1 - slot];
                // The position passes to the other slot at the very sample where this clip ends,
                // provided that slot is playing.
                if (other.isPlayingClip() && sequencer.shouldSendPosition()) {
                    sequencer.setShouldSendPosition(false);
                    other.setShouldSendPosition(true);
                }
                countdown = NO_STOP;
                sequencer.stopClip(ctx, engine::time_fx1616(s << 8), false);
                if (last > s)
                    sequencer.process(ctx, s, last);
                continue;
            }
            sequencer.process(ctx, first, last);
            // NO_STOP is a marker, not a time, and must not be counted down.
            if (countdown != NO_STOP)
                countdown -= whole;
        }
    }
}

} // namespace mvr::core
