/*
 * Holds the time signature on the engine side and turns its changes into timed events. Model
 * messages enter through setCurrentValue, played automation through setSignatureFromAutomation and
 * launched clips through onLaunchClip; all three can change mCurrent, but only a clip also queues
 * a change with a position in mChanges. processf compares these with mOutput, the last announced
 * signature, and writes the events. They stay readable until clearAnnouncements or the next
 * processf empties the buffer, while mBeforeAnnouncements keeps the signature that held ahead of
 * them.
 */
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipEventNode.h"
#include "src/main/model-cpp/track/TrackNodes.h"
#include "src/main/model-cpp/transport/Transport.h"

#include <cmath>
#include <cstring>

namespace mvr::core {

namespace {

using SignatureChain = DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor,
                                                            TimeSignatureValueAtomNode, engine::TimeSignature>;

// Whether the document plays, as the engine's root node last saw it.
bool enginePlays() {
    engine::Engine* engine = engine::Engine::getInstance();
    // No engine, or a root node of another type, counts as not playing.
    auto const* root = engine != nullptr ? dynamic_cast<MavroDocumentNode const*>(engine->getRootNode()) : nullptr;
    return root != nullptr && root->isPlaying();
}

// The playback mode of the attached chain: 0 while its automation does not play.
uint8_t playbackModeOf(AutomationLaneSequencerChainBase const* chain) {
    // The kind must be tested first, because the static cast below is valid only for a time
    // signature chain.
    if (chain == nullptr || chain->getKind() != AutomationLaneSequencerChainBase::TIME_SIGNATURE)
        return 0;
    return static_cast<SignatureChain const*>(chain)->getPlaybackMode();
}

} // namespace

engine::TimeSignature TimeSignatureValueAtomNode::checked(engine::TimeSignature const& signature) {
    if (signature.isValid())
        return signature;
    // Only the packed value is replaced; start time, measure, ticks and the clip flag are kept, so
    // the default signature begins where the unusable one would have.
    return engine::TimeSignature(engine::TimeSignature::DEFAULT_VALUE, signature.getStartTime(),
                                 signature.getStartMeasure(), signature.getStartTicks(),
                                 signature.isClipTimeSignature());
}

TimeSignatureValueAtomNode::TimeSignatureValueAtomNode(TimeSignatureValueAtom const* atom) : ValueAtomNode(atom) {
    if (atom != nullptr)
        mDocument = checked(engine::TimeSignature(atom->getValue(), beatsToBeatTime(atom->getStartTime()),
                                                  atom->getStartMeasure(), atom->getStartTicks()));
    // All copies start equal, so the first processf announces nothing unless mCurrent has changed
    // in between.
    mCurrent = mDocument;
    mOutput = mDocument;
    mBeforeAnnouncements = mDocument;
    // Lets a reader of the outport find the document's signature before the first processf clears
    // the buffer.
    events()->addEvent({0, mDocument});
}

void TimeSignatureValueAtomNode::setMasterTrackNode(TrackNode* node) {
    mMasterTrackNode = node;
    // The recorder follows the master track; a null track also takes the recorder away, and
    // setCurrentValue then records nothing.
    setTrackRecorderNode(node != nullptr ? node->getTrackRecorder() : nullptr);
}

double TimeSignatureValueAtomNode::getNormalizedValue(engine::TimeSignature const& signature) {
    // Over the unsigned word: signatures with a first sub-numerator of 32 or more have the sign bit set
    // and would all clamp to 0.
    return double(uint32_t(signature.getValue())) / 4294967295.0;
}

int32_t TimeSignatureValueAtomNode::normalizedToInt(double x) {
    // NaN has to be caught here, since it would fail the comparison with 1.0 below and come out as
    // the maximum.
    if (std::isnan(x) || x < 0.0)
        return 0;
    // The product can exceed the signed range, so it passes through the unsigned word: a packed
    // value of 1 becomes 1/4294967295 and rounds back to 1, and one with all bits set becomes 1.0
    // and returns as -1.
    return int32_t(uint32_t(std::llround((x < 1.0 ? x : 1.0) * 4294967295.0)));
}

void TimeSignatureValueAtomNode::setSharedMemoryModulationValue(engine::TimeSignature const& signature) {
    int32_t const value = signature.getValue();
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

// Takes a signature from the model. It becomes the document's signature in every case, but whether
// it also comes into force depends on the automation: while that plays without manual override or
// writing, mode 1 leaves mCurrent alone and other modes replace it.
void TimeSignatureValueAtomNode::setCurrentValue(int cause, engine::TimeSignature signature) {
    AutomationLaneSequencerChainBase const* chain = getSequencerChain();
    TrackRecorderNode* recorder = getTrackRecorderNode();
    // The atom is fetched only when there is a recorder, so the null test on it also protects the
    // recorder call in queueRecord.
    ValueAtom* atom = recorder != nullptr ? getValueAtom() : nullptr;
    // Cause 1 records whenever automation is allowed, cause 2 only with a chain attached, and
    // cause 0 not at all.
    bool const record = isAutomationAllowed() && atom != nullptr && (cause == 1 || (cause == 2 && chain != nullptr));
    // Must be read before mDocument is overwritten, because the recorder gets both the old and the
    // new value.
    double const previous = getNormalizedValue(mDocument);
    mDocument = checked(signature);
    if (mDisabled)
        setDisabled(false);
    uint8_t const mode = playbackModeOf(chain);
    // Construction, a chain in mode 0 and a stopped document all count as automation that does not
    // play.
    bool const automationPlays = chain != nullptr && cause != 0 && mode != 0 && enginePlays();
    auto queueRecord = [&](TrackRecorderNode::PendingAutomationValueChangeType kind) {
        if (record)
            recorder->recordAutomationFromValueAtom(atom, 0, getNormalizedValue(mDocument), previous, kind);
    };
    if (automationPlays) {
        // Mode 1: the played automation keeps its signature in force.
        if (mode != 1)
            mCurrent = mDocument;
        // The automation stays in charge here, so the change is recorded as an automated one and
        // the shared memory value is not written by this method.
        if (!getManualOverride() && !isWritingAutomation()) {
            queueRecord(TrackRecorderNode::AUTOMATED_VALUE_CHANGE);
            return;
        }
    }
    // Reached when no automation plays, or when a manual override or automation writing is active;
    // the document's signature then comes into force even in mode 1.
    mCurrent = mDocument;
    // During processing processf writes this value from mOutput; outside it the new signature has
    // to be published here.
    if (!isProcessing())
        setSharedMemoryModulationValue(mCurrent);
    queueRecord(automationPlays ? TrackRecorderNode::AUTOMATED_VALUE_CHANGE : TrackRecorderNode::VALUE_CHANGE);
}

AutomationLaneSequencerChainBase* TimeSignatureValueAtomNode::createCompatibleSequencerChain() const {
    return new DiscreteAutomationLaneSequencerChain<TimeSignatureAutomationEventSequencerProcessor,
                                                    TimeSignatureValueAtomNode, engine::TimeSignature>();
}

// Brings an automated signature into force and leaves mDocument untouched, so the model's own
// signature is still known afterwards.
bool TimeSignatureValueAtomNode::setSignatureFromAutomation(engine::TimeSignature signature) {
    engine::TimeSignature const value = checked(signature);
    // Compared after the check, so an unusable signature that resolves to the one already in force
    // counts as no change and does not wake the node.
    if (value == mCurrent)
        return false;
    if (mDisabled)
        setDisabled(false);
    mCurrent = value;
    if (!isProcessing())
        setSharedMemoryModulationValue(mCurrent);
    return true;
}

void TimeSignatureValueAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == ValueAtom::SET_VALUE) {
        // Slot 4 tells a preset assignment (cause 2) from an ordinary change (cause 1). A message
        // that is too short is dropped here and does not reach the base class.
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
    // Only a real outport wakes the node; a null one leaves the flag as it is.
    if (outport != nullptr && mDisabled)
        setDisabled(false);
}

// Brings a launched clip's signature into force from the launch tick, queues it for processf at
// its position in the chunk and reports it to the model. A clip that would change neither the
// value nor the bar lines is skipped, unless track automation still has to be overridden.
void TimeSignatureValueAtomNode::onLaunchClip(engine::Context const*, engine::time_fx1616 const& position,
                                              engine::BeatTimeTick const* tick, ClipEventNode const* clip) {
    // A clip without content has no time signature to give.
    ClipContentTimelineNode const* content = clip != nullptr ? clip->getClipContentTimeline() : nullptr;
    if (tick == nullptr || content == nullptr)
        return;
    int32_t const clipValue = content->getTimeSignature().getValue();
    engine::BeatTimeTick const& at = *tick;
    // A launch inside a measure starts its count at the next one: measure 3, tick 5 gives start
    // measure 4, while measure 3, tick 0 stays at 3.
    engine::TimeSignature const launched(clipValue, at.getBeatTime(),
                                         at.getTick() != 0 ? at.getMeasure() + 1 : at.getMeasure(), at.getTick(), true);
    engine::TimeSignature const clipSignature(clipValue);
    // Tested on the raw clip value, because after the check an unusable one could not be told from
    // the default signature.
    bool const clipValid = clipValue != -1 && engine::TimeSignature::isNumeratorValid(clipSignature.getNumerator()) &&
                           engine::TimeSignature::isDenominatorValid(clipSignature.getDenominator()) &&
                           engine::TimeSignature::isTickRateValid(clipSignature.getTickRate()) &&
                           engine::TimeSignature::isTickRateMatchingDenominator(clipSignature.getDenominator(),
                                                                                clipSignature.getTickRate());
    if (clipValue == mCurrent.getValue() && clipValid && mCurrent.isValid()) {
        engine::BeatTime const barLength = mCurrent.getBarLength();
        // With four-beat bars counted from beat 0, a launch at beat 8 leaves no remainder and
        // keeps the bars, while one at beat 9 leaves one beat and restarts them. The length test
        // comes first to avoid a division by zero.
        bool const onBarLine = barLength > 0 && (at.getBeatTime() - mCurrent.getStartTime()) % barLength == 0;
        // With track automation in charge the launch must go on even on a bar line, so that the
        // override further down is set.
        if (onBarLine && (!hasTrackAutomation() || getManualOverride()))
            return;
    }
    // A clip's signature that cannot be used keeps the bars of the default signature.
    mCurrent = checked(launched);
    Change change;
    change.time = position;
    change.value = mCurrent;
    change.isAutomated = 1;
    // When the buffer is full no positioned change is queued, but mCurrent already holds the new
    // signature.
    if (mChanges.getCount() < mChanges.getCapacity())
        mChanges.addEvent(change);
    mHasChangeList = true;
    // The clip takes the signature over from the track's automation, which would otherwise stay in
    // charge.
    if (hasTrackAutomation())
        setManualOverride(true);
    // The atom's onMessage reads these five slots by position; the start time stays in fixed point
    // and is converted to beats there.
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
    engine::EventBuffer<Event>* out = events();
    // The buffer does not grow, so an event that finds it full is left out; processf moves mOutput
    // on all the same.
    if (out->getCount() < out->getCapacity())
        out->addEvent({time, signature});
}

void TimeSignatureValueAtomNode::clearAnnouncements() {
    events()->clear();
    // With the events gone, the last announced signature is the one that holds from here on.
    mBeforeAnnouncements = mOutput;
}

// Announces the queued changes in buffer order, then falls back to mCurrent at time 0 if none of
// them produced an event.
void TimeSignatureValueAtomNode::processf(engine::Context const*) {
    events()->clear();
    // Has to be saved before the loop moves mOutput, or readers would lose the signature that
    // holds up to the first event.
    mBeforeAnnouncements = mOutput;
    unsigned int const changes = mHasChangeList ? mChanges.getCount() : 0;
    // Under a manual override or while automation is written the queued positions are not used,
    // and the fallback below announces mCurrent at the start of the chunk.
    if (!getManualOverride() && !isWritingAutomation()) {
        for (unsigned int k = 0; k < changes; ++k) {
            engine::TimeSignature const& next = mChanges.getEvent(k)->value;
            if (announcesChange(next))
                announce(mChanges.getEvent(k)->time, next);
            // Moves on even without an event, so that a change in start ticks alone still ends up
            // in mOutput.
            mOutput = next;
        }
    }
    mChanges.clear();
    // Covers changes from the model and from automation, which have no position in mChanges. If a
    // queued change was announced, an mCurrent that still differs waits for the next chunk.
    if (getEventCount() == 0 && announcesChange(mCurrent)) {
        announce(0, mCurrent);
        mOutput = mCurrent;
    }
    setSharedMemoryModulationValue(mOutput);
    // An announcement keeps the node awake for its chunk, so it goes idle at the earliest in the
    // next one; an attached chain keeps it awake throughout.
    if (getSequencerChain() == nullptr && getEventCount() == 0 && !mDisabled)
        setDisabled(true);
    mHasChangeList = false;
}

} // namespace mvr::core
