/*
 * Publishes the current input values of the awake voices, packed without gaps, into a shared
 * record. Connections fill a table by dimension and voice, which processf reads afresh in each
 * block. The embedded helper supplies both the switch and the record's address, and its switch
 * message leads to a new choice of process function. Switching off writes a voice count of 0, so
 * old values are no longer counted as present.
 */
#include "src/main/model-cpp/analysis/PolyphonicObserverAtomNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/PolyphonicObserverAtom.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include <algorithm>
#include <cstring>

namespace mvr::core {

PolyphonicObserverAtomNode::PolyphonicObserverAtomNode(PolyphonicObserverAtom const* atom)
    : AbstractAtomNode(atom), mDimensions(std::clamp<int>(atom->getDimensions(), 1, MAX_DIMENSIONS)) {
    mHelper =
        EngineSharedMemoryHelperNode::createEmbedded(atom->getEngineAnalysisHelper(), this, SET_UPDATED_BY_ENGINE);
}

PolyphonicObserverAtomNode::~PolyphonicObserverAtomNode() = default;

bool PolyphonicObserverAtomNode::isObserved() const {
    return mHelper != nullptr && mHelper->isObserved();
}

// A connection without a voice number serves voice 0, the one processf reads when there is no
// polyphony.
void PolyphonicObserverAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    connectVoiceInport(index, 0, outport);
}

void PolyphonicObserverAtomNode::connectVoiceInport(unsigned int index, unsigned int voice,
                                                    engine::Outport const* outport) {
    // An index from mDimensions up to 2 is stored too, but processf does not read it.
    if (index >= unsigned(MAX_DIMENSIONS) || voice >= unsigned(MAX_VOICES))
        return;
    mInputs[index][voice] = static_cast<engine::AudioOutport const*>(outport);
}

void PolyphonicObserverAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // The argument is not used here: chooseProcessFunc asks the helper for the switch itself. The
    // message then still goes to the base class.
    if (message == SET_UPDATED_BY_ENGINE)
        reconfigureAndNotifyParent();
    AbstractAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc PolyphonicObserverAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (isObserved())
        return engine::ProcessableAndProcessFunc::of(this, &PolyphonicObserverAtomNode::processf);
    writeVoiceCount(0);
    return {};
}

void PolyphonicObserverAtomNode::writeVoiceCount(int32_t count) {
    if (void* record = mHelper != nullptr ? mHelper->getAddress(RECORD_BYTES) : nullptr)
        std::memcpy(record, &count, sizeof count);
}

// Audio thread.
void PolyphonicObserverAtomNode::processf(engine::Context const*) {
    // mHelper needs no null test, because this function is chosen only while isObserved() holds,
    // which includes having a helper.
    auto* record = static_cast<unsigned char*>(mHelper->getAddress(RECORD_BYTES));
    if (record == nullptr)
        return;
    auto writeVoice = [&](int slot, int voice) {
        for (int k = 0; k < mDimensions; ++k) {
            float const value = readout::firstSample(mInputs[k][voice]);
            // A slot is three values wide even with fewer dimensions: slot 2, value 1 lies at 4 +
            // (3 x 2 + 1) x 4 = 32.
            std::memcpy(record + 4 + size_t(3 * slot + k) * sizeof value, &value, sizeof value);
        }
    };
    GenericModuleNodeVoiceMask const* mask = getVoiceMaskPointer();
    // Without polyphony or a mask, voice 0 is reported whether it sounds or not.
    if (getNumVoices() <= 1 || mask == nullptr) {
        writeVoice(0, 0);
        writeVoiceCount(1);
        return;
    }
    int32_t written = 0;
    // The smallest of the three counts bounds the mask lookup, the input table and the record.
    int const voices = std::min({getNumVoices(), mask->getNumVoices(), MAX_VOICES});
    for (int voice = 0; voice < voices; ++voice)
        if (mask->getSleepState(voice) != SleepState::Sleeping)
            writeVoice(written++, voice);
    writeVoiceCount(written);
}

} // namespace mvr::core
