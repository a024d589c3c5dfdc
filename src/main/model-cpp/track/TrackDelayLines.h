// The delay lines of one of the track node's delay messages (input latency, sequencer delays, note output
// delay), made on the object-manager thread and carried in the message. The node swaps them for the lines
// they replace and retires the block, so that the old lines are freed back on the object-manager thread
// and the audio thread neither allocates nor frees for a delay change.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/dsp/Delay.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"

#include <memory>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::core {

struct TrackDelayLines final : RetiredBlock {
    // The chain input's audio (input latency) or the clip audio (sequencer delays); stereo.
    std::unique_ptr<engine::SampleDelay> audio;
    // The chain input's notes, the clip notes or the note output.
    engine::NotePdcDelayProcessor::RingPtr notes;
    // The clip playing-audio flag (sequencer delays).
    engine::BoolParameterPdcDelayProcessor::RingPtr flag;
    // The note lane sequencers' fade lines (sequencer delays).
    NoteLaneSequencerChain::FadeLines fades;

    static std::unique_ptr<TrackDelayLines> forInputLatency(int samples);
    static std::unique_ptr<TrackDelayLines> forSequencerDelays(int inputDelay, int sequencerDelay);
    static std::unique_ptr<TrackDelayLines> forNoteOutputDelay(int samples);
    // The block in slot `slot` of a delay message, or null when the message carries none.
    static TrackDelayLines* in(engine::Arguments const* arguments, int slot);
    // The clip audio's delay for these delays: the input delay beyond the sequencer's, at least 0.
    static int clipAudioDelay(int inputDelay, int sequencerDelay);
};

} // namespace mvr::core
