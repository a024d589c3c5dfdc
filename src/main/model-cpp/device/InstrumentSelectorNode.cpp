#include "src/main/model-cpp/device/InstrumentSelectorNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>

namespace mvr::core {

void InstrumentSelectorNode::init() {
    ChainSelectorNode::init();
    mActive.reserve(ChainSelection::ROOM_FOR_CHAINS);
}

void InstrumentSelectorNode::onAddChain(size_t index) {
    ChainSelectorNode::onAddChain(index);
    NestedDeviceChainNode* chain = getChainAt(index);
    chain->connectInport(0, &engine::NULLPORT_STEREO);
    for (int& active : mActive)
        if (active >= int(index))
            ++active;
    if (chain->isProcessing())
        chain->stopProcessing();
}

void InstrumentSelectorNode::onRemoveChain(size_t index) {
    int const removed = int(index);
    mActive.erase(std::remove(mActive.begin(), mActive.end(), removed), mActive.end());
    for (int& active : mActive)
        if (active > removed)
            --active;
    ChainSelectorNode::onRemoveChain(index);
}

void InstrumentSelectorNode::onRemoveAllChains() {
    mActive.clear();
    ChainSelectorNode::onRemoveAllChains();
}

engine::ProcessableAndProcessFunc InstrumentSelectorNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &InstrumentSelectorNode::processf);
}

void InstrumentSelectorNode::startProcessing() {
    ComponentNode::startProcessing();
    for (int index : mActive)
        getChainAt(size_t(index))->startProcessing();
}

void InstrumentSelectorNode::stopProcessing() {
    for (int index : mActive)
        getChainAt(size_t(index))->stopProcessing();
    ComponentNode::stopProcessing();
}

void InstrumentSelectorNode::ensureChainIsProcessing(int index) {
    if (index < 0 || size_t(index) >= getChainCount())
        return;
    if (std::find(mActive.begin(), mActive.end(), index) != mActive.end())
        return;
    mActive.push_back(index);
    emptyNotesOf(size_t(index));
    getChainAt(size_t(index))->startProcessing();
}

void InstrumentSelectorNode::deliverTo(int chain, engine::NoteEvent const& event) {
    ensureChainIsProcessing(chain);
    ChainSelectorNode::deliverTo(chain, event);
}

// Audio thread.
void InstrumentSelectorNode::processf(engine::Context const* context) {
    processProgramChanges(context);
    mMix->getBuffer()->clear();
    if (getChainCount() == 0)
        return;
    unsigned const frames = context->getLen();
    bool const audio = isAudioInputRelevant(frames);
    for (int index : mActive)
        emptyNotesOf(size_t(index));
    routeBlock(audio);

    bool ran = false;
    for (size_t k = 0; k < mActive.size();) {
        int const index = mActive[k];
        if (index < 0 || size_t(index) >= getChainCount()) {
            ++k;
            continue;
        }
        NestedDeviceChainNode* chain = getChainAt(size_t(index));
        if (runChain(chain, audio, context)) {
            ran = true;
            addToMix(chain, frames);
            ++k;
        } else {
            chain->stopProcessing();
            mActive.erase(mActive.begin() + std::ptrdiff_t(k));
        }
    }
    setPreventsSleeping(ran || indexPreventsSleeping());
}

} // namespace mvr::core
