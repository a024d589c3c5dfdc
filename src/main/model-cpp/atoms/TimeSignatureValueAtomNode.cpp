/*
 * Turns signature changes from the model, automation and launched clips into timed events for each
 * chunk. The setters update mCurrent straight away; launches also queue their position in
 * mChanges. processf then compares the candidates with mOutput, the last signature it handed on,
 * fills mEvents, and writes the packed value to shared memory. mDocument changes with the model
 * alone, so automation and clips leave the document's signature intact.
 */
#include "src/main/model-cpp/atoms/TimeSignatureValueAtomNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"

#include <cmath>
#include <cstring>

namespace mvr::core {

engine::TimeSignature TimeSignatureValueAtomNode::checked(engine::TimeSignature const& signature) {
    if (signature.isValid())
        return signature;
    // Only the value is replaced; start position and clip mark survive, so the default signature's
    // bars begin where the rejected ones would have.
    return engine::TimeSignature(engine::TimeSignature::DEFAULT_VALUE, signature.getStartTime(),
                                 signature.getStartMeasure(), signature.getStartTicks(),
                                 signature.isClipTimeSignature());
}

TimeSignatureValueAtomNode::TimeSignatureValueAtomNode(TimeSignatureValueAtom const* atom) : ValueAtomNode(atom) {
    if (atom != nullptr)
        mDocument = checked(engine::TimeSignature(atom->getValue(), beatsToBeatTime(atom->getStartTime()),
                                                  atom->getStartMeasure(), atom->getStartTicks()));
    mCurrent = mDocument;
    mOutput = mDocument;
    // The first signature is already listed as an event at position 0, for readers that come
    // before the first processf. As mOutput equals it, processf does not announce it a second
    // time.
    mEvents[0] = {0, mDocument};
    mEventCount = 1;
}

double TimeSignatureValueAtomNode::getNormalizedValue(engine::TimeSignature const& signature) {
    // Over the unsigned word: signatures with a first sub-numerator of 32 or more have the sign bit set
    // and would all clamp to 0.
    return double(uint32_t(signature.getValue())) / 4294967295.0;
}

int32_t TimeSignatureValueAtomNode::normalizedToInt(double x) {
    if (std::isnan(x) || x < 0.0)
        return 0;
    // The rounded product can reach 4294967295, beyond int32_t, so it passes through uint32_t to
    // keep the bit pattern: x = 1.5 is clamped to 1, gives 4294967295 and returns -1.
    return int32_t(uint32_t(std::llround((x < 1.0 ? x : 1.0) * 4294967295.0)));
}

void TimeSignatureValueAtomNode::setSharedMemoryModulationValue(engine::TimeSignature const& signature) {
    int32_t const value = signature.getValue();
    // Without a record the value is simply not written. What is stored is the packed word, not the
    // normalized value.
    if (void* record = getSharedMemoryValueLocation(sizeof(int32_t)))
        std::memcpy(record, &value, sizeof(int32_t));
}

void TimeSignatureValueAtomNode::setDocumentValue() {
    QUENDA_ILLEGAL_STATE("Cannot set time signature directly on the audio thread");
}

void TimeSignatureValueAtomNode::adjustByStepsFromController() {
    QUENDA_ILLEGAL_STATE("Cannot set time signature directly on the audio thread");
}

void TimeSignatureValueAtomNode::normalizedValueToValue(double) {
    QUENDA_ILLEGAL_STATE("Cannot convert normalized value to value for time signature");
}

void TimeSignatureValueAtomNode::setCurrentValue(int cause, engine::TimeSignature signature) {
    // Recording the change for the track recorder and following automation playback need the track
    // recorder and the automation chain, which come with their issues: the new signature is in force.
    (void)cause;
    mDocument = checked(signature);
    if (mDisabled)
        setDisabled(false);
    mCurrent = mDocument;
    // processf writes the record during processing; outside it the new value has to be written
    // here.
    if (!isProcessing())
        setSharedMemoryModulationValue(mCurrent);
}

AutomationLaneSequencerChainBase* TimeSignatureValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor,
                                                    TimeSignatureValueAtomNode, engine::TimeSignature>();
}

bool TimeSignatureValueAtomNode::setSignatureFromAutomation(engine::TimeSignature signature) {
    // Checked before the comparison, so an invalid signature whose replacement equals the one in
    // force counts as no change.
    engine::TimeSignature const value = checked(signature);
    if (value == mCurrent)
        return false;
    if (mDisabled)
        setDisabled(false);
    // Nothing is queued in mChanges, so processf announces this signature at position 0.
    mCurrent = value;
    if (!isProcessing())
        setSharedMemoryModulationValue(mCurrent);
    return true;
}

void TimeSignatureValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // SET_VALUE ends here even when it has too few arguments, and is not passed to the base class.
    // Slot 4 tells whether a preset is being assigned and selects cause 2 or 1.
    if (message == ValueAtom::SET_VALUE) {
        if (arguments != nullptr && arguments->getCount() >= 5)
            setCurrentValue(arguments->getBool(4) ? 2 : 1,
                            engine::TimeSignature(arguments->getInt(0), arguments->getBeatTime(1), arguments->getInt(2),
                                                  arguments->getInt(3)));
        return;
    }
    ValueAtomNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc TimeSignatureValueAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &TimeSignatureValueAtomNode::processf);
}

void TimeSignatureValueAtomNode::connectInport(unsigned int, engine::Outport const* outport) {
    // A disconnection, with a null outport, does not wake the node.
    if (outport != nullptr && mDisabled)
        setDisabled(false);
}

void TimeSignatureValueAtomNode::onLaunchClip(engine::Context const*, engine::time_fx1616 position,
                                              engine::BeatTimeTick const* tick, int32_t clipValue) {
    if (tick == nullptr)
        return;
    engine::BeatTimeTick const& at = *tick;
    // Bars are counted from the launch point. A launch inside a bar starts the next measure
    // number: measure 7 with tick 3 gives start measure 8, while tick 0 keeps 7.
    engine::TimeSignature const launched(clipValue, at.getBeatTime(),
                                         at.getTick() != 0 ? at.getMeasure() + 1 : at.getMeasure(), at.getTick(), true);
    engine::TimeSignature const clip(clipValue);
    // Judges the clip's value alone, apart from its launch position; -1 is ruled out first.
    bool const clipValid = clipValue != -1 && engine::TimeSignature::isNumeratorValid(clip.getNumerator()) &&
                           engine::TimeSignature::isDenominatorValid(clip.getDenominator()) &&
                           engine::TimeSignature::isTickRateValid(clip.getTickRate()) &&
                           engine::TimeSignature::isTickRateMatchingDenominator(clip.getDenominator(), clip.getTickRate());
    if (clipValue == mCurrent.getValue() && clipValid && mCurrent.isValid()) {
        engine::BeatTime const barLength = mCurrent.getBarLength();
        // Testing barLength first avoids a modulo by zero. Counted in beats, with bars of 4
        // starting at 8, a launch at 16 is on a bar line (8 % 4 = 0) and one at 17 is not (9 % 4 =
        // 1).
        bool const onBarLine = barLength > 0 && (at.getBeatTime() - mCurrent.getStartTime()) % barLength == 0;
        // The bars would fall in the same places, so nothing needs to change. With track
        // automation still in control the launch goes on, because it has to set the manual
        // override below.
        if (onBarLine && (!hasTrackAutomation() || getManualOverride()))
            return;
    }
    // A clip's signature that cannot be used keeps the bars of the default signature.
    mCurrent = checked(launched);
    // When the list is full the change loses its position, but mCurrent still holds it.
    if (mChangeCount < CAPACITY)
        mChanges[mChangeCount++] = {position, mCurrent, 1};
    mHasChangeList = true;
    if (hasTrackAutomation())
        setManualOverride(true);
    // Reports the checked signature, so for an unusable clip value the model receives the default
    // one.
    auto* arguments = engine::Arguments::createWithInt(mCurrent.getValue());
    arguments->addBeatTime(mCurrent.getStartTime())
            ->addInt(mCurrent.getStartMeasure())
            ->addInt(mCurrent.getStartTicks())
            ->addBool(true);
    sendMessage(REPORT_SIGNATURE, arguments);
    if (mDisabled && isProcessing())
        setDisabled(false);
}

// Start ticks alone do not make a new announcement.
bool TimeSignatureValueAtomNode::announcesChange(engine::TimeSignature const& next) const {
    return next.getValue() != mOutput.getValue() || next.getStartTime() != mOutput.getStartTime() ||
           next.getStartMeasure() != mOutput.getStartMeasure();
}

void TimeSignatureValueAtomNode::announce(engine::time_fx1616 time, engine::TimeSignature const& signature) {
    // Further events are dropped once the list is full.
    if (mEventCount < CAPACITY)
        mEvents[mEventCount++] = {time, signature};
}

// Queued launches are announced at their own positions; if that yields no event, a difference
// between mCurrent and mOutput is announced at position 0. The change list is used up in either
// case.
void TimeSignatureValueAtomNode::processf(engine::Context const*) {
    mEventCount = 0;
    unsigned int const changes = mHasChangeList ? mChangeCount : 0;
    mChangeCount = 0;
    // Under manual override or while automation is being written, the queued positions are
    // discarded and the latest signature goes through the fallback below.
    if (!getManualOverride() && !isWritingAutomation()) {
        for (unsigned int k = 0; k < changes; ++k) {
            if (announcesChange(mChanges[k].signature))
                announce(mChanges[k].time, mChanges[k].signature);
            // Moves on with every queued change, so a switch from A to B and back to A within a
            // chunk gives two events.
            mOutput = mChanges[k].signature;
        }
    }
    // If queued changes were announced and mCurrent has since moved on, the difference waits for a
    // later chunk.
    if (mEventCount == 0 && announcesChange(mCurrent)) {
        announce(0, mCurrent);
        mOutput = mCurrent;
    }
    setSharedMemoryModulationValue(mOutput);
    // A chunk with an announcement keeps the node enabled. It is disabled in a chunk without one,
    // so the event list is empty by then and a reader does not find old events again.
    if (mAutomationChain == nullptr && mEventCount == 0 && !mDisabled)
        setDisabled(true);
    mHasChangeList = false;
}

} // namespace mvr::core
