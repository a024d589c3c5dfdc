// The delay lines of the track node's sequencer-delay and note-output-delay messages (its input latency
// message carries the chain's lines), made on the object-manager thread and carried in the message. The
// node swaps them for the lines they replace and retires the block, so that the old lines are freed back
// on the object-manager thread and the audio thread neither allocates nor frees for a delay change.
#pragma once

#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"

#include <memory>

namespace mvr::core {

// audio: the clip audio (sequencer delays); notes: the clip notes or the note output.
struct TrackDelayLines final : DeviceChainDelayLines {
    // The clip playing-audio flag (sequencer delays).
    engine::BoolParameterPdcDelayProcessor::RingPtr flag;
    // The note lane sequencers' fade lines (sequencer delays).
    NoteLaneSequencerChain::FadeLines fades;

    static std::unique_ptr<TrackDelayLines> forSequencerDelays(int inputDelay, int sequencerDelay);
    static std::unique_ptr<TrackDelayLines> forNoteOutputDelay(int samples);
    // The clip audio's delay for these delays: the input delay beyond the sequencer's, at least 0.
    static int clipAudioDelay(int inputDelay, int sequencerDelay);
};

} // namespace mvr::core
