/*
 * Plays the selected effect chain on the selector's input and crossfades when the selection
 * changes. In each block processf starts the chain that is already selected, applySelection turns
 * selection events into fade starts, and feedChain then fills each running chain's input buffer
 * with gains times input. mStates runs parallel to the chain list and holds each chain's place on
 * the fade, which lasts across blocks, while the fade starts hold for one block only. When no
 * chain runs, the input passes through unchanged.
 */
#include "src/main/model-cpp/device/EffectSelectorNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/device/MultiNestedDeviceChainContainer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mvr::core {

namespace {

constexpr double FADE_SECONDS = 0.005;
constexpr double SAMPLE_RATE_WITHOUT_ENGINE = 48000.0;

} // namespace

// Entry 0 stays 0, and the last entry is set to exactly 1 because the formula alone ends just
// short of it. At 48000 Hz there are 240 entries and entry 120 is about 0.5.
std::vector<float> EffectSelectorNode::makeFadeTable(double sampleRate) {
    auto const n = size_t(std::max(0.0, std::floor(FADE_SECONDS * sampleRate)));
    std::vector<float> table(n);
    for (size_t i = 1; i + 1 < n; ++i)
        table[i] = float(0.5 * (1.0 + std::sin(double(i) * std::numbers::pi / double(n) - std::numbers::pi / 2)));
    if (n > 0)
        table[n - 1] = 1.0f;
    return table;
}

EffectSelectorNode::EffectSelectorNode(MultiNestedDeviceChainContainer const* selector) : ChainSelectorNode(selector) {
    engine::Engine const* engine = engine::Engine::getInstance();
    mFade = makeFadeTable(engine ? double(engine->getSampleRate()) : SAMPLE_RATE_WITHOUT_ENGINE);
    // fadeIn and fadeOut index the table without a check, so it must hold at least one entry.
    if (mFade.empty())
        mFade.push_back(1.0f); // rates below 200 Hz: switch at once
}

void EffectSelectorNode::init() {
    ChainSelectorNode::init();
    // Room is taken now so that onAddChain need not allocate until the chains outnumber it.
    mStates.reserve(ChainSelection::ROOM_FOR_CHAINS);
}

void EffectSelectorNode::onAddChain(size_t index) {
    ChainSelectorNode::onAddChain(index);
    // The state goes in at the chain's own index, since mStates[i] must describe getChainAt(i).
    mStates.insert(mStates.begin() + std::ptrdiff_t(index), ChainState{});
    NestedDeviceChainNode* chain = getChainAt(index);
    // Port 0 reads the chain's own container buffer, which feedChain fills, instead of the
    // selector's raw input.
    chain->connectInport(0, chain->getAudioBufferPortForContainer());
    chain->stopProcessing();
}

void EffectSelectorNode::onRemoveChain(size_t index) {
    if (index < mStates.size())
        mStates.erase(mStates.begin() + std::ptrdiff_t(index));
    ChainSelectorNode::onRemoveChain(index);
    wakeIfDisabled();
}

void EffectSelectorNode::onRemoveAllChains() {
    mStates.clear();
    mSelected = 0;
    ChainSelectorNode::onRemoveAllChains();
    wakeIfDisabled();
}

// A selector that went to sleep with the chain it played must pass its input again.
void EffectSelectorNode::wakeIfDisabled() {
    if (!isDisabled())
        return;
    setDisabled(false);
    reconfigureAndNotifyParent();
}

engine::ProcessableAndProcessFunc EffectSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &EffectSelectorNode::processf);
}

// Returns the gain at the position, then moves one step up; it stops at the last entry, so a
// finished fade-in keeps giving 1.
float EffectSelectorNode::fadeIn(int32_t& position) const {
    float const gain = mFade[size_t(position)];
    if (position < int32_t(mFade.size()) - 1)
        ++position;
    return gain;
}

// Reads the table backwards: with 240 entries, position 239 gives 1 - entry 0 = 1 and position 0
// gives 1 - entry 239 = 0. Both directions share the position, so a fade turned round midway goes
// on from about the same gain.
float EffectSelectorNode::fadeOut(int32_t& position) const {
    float const gain = 1.0f - mFade[mFade.size() - size_t(position) - 1];
    if (position > 0)
        --position;
    return gain;
}

void EffectSelectorNode::applySelection(unsigned frames, bool quiet) {
    engine::EventBufferBase const* events = getIndexSource() ? getIndexSource()->getEventBuffer() : nullptr;
    unsigned const count = events ? events->getCount() : 0;
    int const chains = int(getChainCount());
    for (unsigned j = 0; j < count; ++j) {
        auto const* event = static_cast<engine::IntEvent const*>(events->getRecord(j));
        int const previous = mSelected;
        int selected = event->value;
        // Too high a value keeps the current chain: with four chains and chain 1 playing, 9 leaves
        // 1 selected. If the current index is itself past the end, as after removals, the last
        // chain is taken.
        if (selected >= chains)
            selected = std::min(previous, chains - 1);
        else if (selected < 0)
            selected = ChainSelection::NONE;
        mSelected = selected;
        ensureChainIsProcessing(selected);
        // On quiet input no start is noted, yet the position still moves: feedChain then fades
        // from the block's first frame.
        if (selected == previous || quiet)
            continue;
        // The time's low eight bits are dropped, so 25600 means frame 100. An offset equal to
        // frames puts the whole block before the start, and the fade follows in the next one.
        auto const offset = int32_t(std::clamp<int64_t>(int64_t(event->time) >> 8, 0, int64_t(frames)));
        if (selected >= 0) {
            ChainState& state = mStates[size_t(selected)];
            if (state.fadeInStart < 0)
                state.fadeInStart = offset;
            state.fadeOutStart = -1;
        }
        if (previous >= 0 && previous < chains)
            mStates[size_t(previous)].fadeOutStart = offset;
    }
}

bool EffectSelectorNode::feedChain(int index, unsigned frames) {
    ChainState& state = mStates[size_t(index)];
    engine::AudioBuffer* gains = getChainAt(size_t(index))->getAudioBufferPortForContainer()->getBuffer();
    frames = std::min(frames, gains->getFrames());
    int32_t const last = int32_t(mFade.size()) - 1;
    bool const selected = index == mSelected;
    bool const steady = state.fadeInStart < 0 && state.fadeOutStart < 0;
    // With no fade under way the gain is constant, so the loop over frames is skipped: full gain
    // is a buffer of ones, and a silent chain gets a cleared buffer.
    if (steady && selected && state.position >= last) {
        gains->clear();
        gains->add(1.0f, frames);
    } else if (steady && !selected && state.position < 1) {
        gains->clear();
        return false;
    } else {
        float* out = gains->data();
        for (unsigned f = 0; f < frames; ++f) {
            float gain;
            // Before its start a chain still moves the old way. With a fade-out start of 100, a
            // chain at full gain stays at 1 for frames 0 to 99 and falls after that. Without a
            // start, a fade from an earlier block carries on.
            if (state.fadeInStart >= 0)
                gain = int32_t(f) < state.fadeInStart ? fadeOut(state.position) : fadeIn(state.position);
            else if (state.fadeOutStart >= 0)
                gain = int32_t(f) < state.fadeOutStart ? fadeIn(state.position) : fadeOut(state.position);
            else
                gain = selected ? fadeIn(state.position) : fadeOut(state.position);
            out[2 * f] = gain;
            out[2 * f + 1] = gain;
        }
        gains->afterFullWrite<2>();
    }
    engine::AudioBuffer const* input = mAudioInput ? mAudioInput->getBuffer() : nullptr;
    gains->mul(input ? *input : *engine::NULLPORT_STEREO.getBuffer(), frames);
    return true;
}

// Audio thread.
void EffectSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    engine::AudioBuffer* out = mMix->getBuffer();
    out->clear();
    unsigned const frames = context->getLen();
    engine::AudioBuffer const* input = mAudioInput ? mAudioInput->getBuffer() : nullptr;
    if (getChainCount() == 0) {
        if (input != nullptr)
            out->add(*input, frames);
        setPreventsSleeping(input != nullptr && !input->isQuiet(frames));
        return;
    }
    bool const quiet = !isAudioInputRelevant(frames);
    engine::EventBufferBase const* notes = mNoteInput ? mNoteInput->getEventBuffer() : nullptr;
    unsigned const noteCount = notes ? notes->getCount() : 0;
    // This comes before the events, because a chain that is deselected in this block must still
    // run to fade out.
    if (!quiet)
        ensureChainIsProcessing(mSelected);
    applySelection(frames, quiet);

    bool const ran = runRunningChains(context, frames, [&](int index, NestedDeviceChainNode* chain) {
        if (auto* chainNotes = chain->filteredNotes()) {
            chainNotes->clear();
            for (unsigned i = 0; i < noteCount; ++i)
                addNoteTo(chainNotes, *static_cast<engine::NoteEvent const*>(notes->getRecord(i)));
        }
        bool const fed = feedChain(index, frames);
        chain->setDeviceInputHasRelevantData(fed && !quiet, noteCount > 0);
        ChainState& state = mStates[size_t(index)];
        // The starts are offsets into this block; left set, they would begin the same fade again
        // in the next one.
        state.fadeInStart = -1;
        state.fadeOutStart = -1;
    });
    if (ran) {
        setPreventsSleeping(true);
        return;
    }
    // While even one chain runs, a deselected one included, the dry input stays out of the mix.
    if (input != nullptr)
        out->add(*input, frames);
    setPreventsSleeping(!quiet || indexPreventsSleeping());
}

} // namespace mvr::core
