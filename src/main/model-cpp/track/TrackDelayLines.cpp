/*
 * Allocates the lines that a delay message takes to the track node, so that the node only has to
 * swap them in. Lines are made just for the delays that need them, and clipAudioDelay is shared
 * with the node so that both sides work out the same length.
 */
#include "src/main/model-cpp/track/TrackDelayLines.h"

#include "src/main/cpp/processor/FixedDelayProcessor.h"

#include <algorithm>
#include <cstdint>

namespace mvr::core {

namespace {

constexpr unsigned STEREO = 2;

} // namespace

std::unique_ptr<TrackDelayLines> TrackDelayLines::forSequencerDelays(int inputDelay, int sequencerDelay) {
    auto lines = std::make_unique<TrackDelayLines>();
    lines->audio = engine::FixedDelayProcessor::createLine(clipAudioDelay(inputDelay, sequencerDelay), STEREO);
    if (inputDelay > 0) {
        lines->notes = engine::NotePdcDelayProcessor::createRing();
        lines->flag = engine::BoolParameterPdcDelayProcessor::createRing();
    }
    lines->fades = NoteLaneSequencerChain::createFadeLines(sequencerDelay);
    return lines;
}

std::unique_ptr<TrackDelayLines> TrackDelayLines::forNoteOutputDelay(int samples) {
    auto lines = std::make_unique<TrackDelayLines>();
    if (samples > 0)
        lines->notes = engine::NotePdcDelayProcessor::createRing();
    return lines;
}

int TrackDelayLines::clipAudioDelay(int inputDelay, int sequencerDelay) {
    // The subtraction is done in 64 bits so that extreme delays cannot overflow. 500 and 120 give
    // 380; 100 and 300 give 0.
    int64_t const clipAudio = int64_t(inputDelay) - sequencerDelay;
    return clipAudio > 0 ? int(std::min<int64_t>(clipAudio, INT32_MAX)) : 0;
}

} // namespace mvr::core
