/*
 * Builds and runs the engine side of tracks and track groups. A TrackNode creates its parts from
 * the model in init, joins the routed inputs in afterInit and takes its mute logic and time
 * signature from setDocumentNode. In each block processf carries clips and live input through
 * delays, merges, device chain and mixer, in the order their connections need. Messages change
 * settings and delays or drive the launcher, whose reports wait in a ring until they are due. A
 * TrackGroupNode builds its child tracks and passes activity, recorder processing and the document
 * node down to them.
 */
#include "src/main/model-cpp/track/TrackNodes.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/processor/ArithmeticProcessors.h"
#include "src/main/cpp/processor/AudioSwitcherProcessor.h"
#include "src/main/cpp/processor/NoteMergeProcessor.h"
#include "src/main/cpp/processor/NoteMuteProcessor.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/analysis/NoteObserverAtom.h"
#include "src/main/model-cpp/analysis/NoteLedAtomNode.h"
#include "src/main/model-cpp/analysis/NoteObserverAtomNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/matrix/MatrixSlotNode.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlots.h"
#include "src/main/model-cpp/matrix/MatrixTrackSlotsNode.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"
#include "src/main/model-cpp/track/TrackDelayLines.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/NoteRoutingNodes.h"
#include "src/main/model-cpp/routing/TrackNoteDestination.h"
#include "model-gen/mavro_core/TrackNoteSourceBase.h"
#include "model-gen/mavro_core/TrackNoteSourceWithCompensationDelayBase.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"
#include "model-gen/mavro_core/TrackAudioSourceWithCompensationDelayBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourceBase.h"
#include "model-gen/mavro_core/TrackPreFaderAudioSourceBase.h"
#include "src/main/model-cpp/routing/SourceSelector.h"
#include "src/main/model-cpp/routing/TrackAudioDestination.h"
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/NoteLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/TrackAutomationLanesProcessor.h"
#include "src/main/model-cpp/sequencer/TrackLaneSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/TrackSequencerProcessor.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/NoteClipEventNode.h"
#include "src/main/model-cpp/timeline/TrackTimeline.h"
#include "src/main/model-cpp/timeline/TrackTimelineNode.h"
#include "src/main/model-cpp/track/MidiParameterContainer.h"
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackFeedback.h"
#include "src/main/model-cpp/track/TrackFeedbackNode.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackGroup.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "stretch/TimeStretchAudioPlayerProcessor.h"

#include <algorithm>
#include <cstdint>

namespace mvr::core {

namespace {

constexpr engine::PortType STEREO_AUDIO = 1;
constexpr engine::PortType NOTES = 12;
constexpr engine::PortType BOOL_EVENTS = 25;

// A node this track owns, made here for the model object and registered as its node.
template <typename T, typename M>
std::unique_ptr<T> inPlace(M* object) {
    // The node is made for an object that must exist; a null object gives a null node, and the
    // callers test for that before they connect anything.
    if (object == nullptr)
        return nullptr;
    auto node = std::make_unique<T>(object);
    EngineObject::assignNodeCreatedInPlace(object, node.get());
    return node;
}

// Gets the node through the engine object's own creation. Null comes back for a null object or for
// a node of another type. Unlike inPlace this returns a raw pointer, so each part kept from it
// needs its delete in the destructor.
template <typename T, typename M>
T* nodeOf(M* object) {
    auto* engineObject = dynamic_cast<EngineObject*>(object);
    return engineObject != nullptr ? dynamic_cast<T*>(engineObject->createEngineObjectNode()) : nullptr;
}

} // namespace

TrackNode::TrackNode(EngineObject const* object, bool active, bool parentActive)
    : TrackOrTrackGroupNode(object, active, parentActive) {
    // The space is taken here so that adding a prerequisite later never has to grow the vector;
    // doAddChildNode turns a track away once this capacity is used up.
    mPrerequisites.reserve(PREREQUISITE_RESERVE);
}

TrackOrTrackGroupNode::TrackOrTrackGroupNode(TrackOrTrackGroupBase const* object)
    : ComponentNodeWithChildren(object), mActive(object->getActive()), mParentActive(true) {
    // The enclosing groups from the nearest outwards; the first inactive one decides.
    int enclosing = 0;
    // Walks up the whole model tree, since objects that are not groups can stand between a track
    // and its group. Only groups are counted and asked for their active state.
    for (pindra::core::ModelObject const* up = object->getParent(); up != nullptr; up = up->getParent()) {
        auto const* group = dynamic_cast<TrackGroup const*>(up);
        if (group == nullptr)
            continue;
        ++enclosing;
        if (!group->getActive()) {
            mParentActive = false;
            break;
        }
    }
    // Only an object with exactly one enclosing group can be the document's master track, because
    // that track hangs directly under the top group. The master track of a nested group has two
    // groups above it and stops here.
    if (enclosing != 1 || !mParentActive)
        return;
    auto const* document =
        dynamic_cast<MavroDocument const*>(object->getAncestorOfType(MavroDocumentClass::getInstance()));
    TrackGroup const* top = document != nullptr ? document->getTrackGroup() : nullptr;
    // Both pointers are brought to the same base type first, so that the comparison is about the
    // object and not about two different views of it.
    mIsMasterTrack = top != nullptr && static_cast<pindra::core::ModelObject const*>(top->getMasterTrack()) ==
                                           static_cast<pindra::core::ModelObject const*>(object);
}

TrackNode::TrackNode(Track* track) : TrackOrTrackGroupNode(track), mTrack(track) {
    mPrerequisites.reserve(PREREQUISITE_RESERVE);
}

TrackNode::~TrackNode() {
    // The transport outlives the track group (the root node deletes the group first): its signature lets
    // go of this track's recorder.
    if (mTimeSignature != nullptr && mTimeSignature->getMasterTrackNode() == this)
        mTimeSignature->setMasterTrackNode(nullptr);
    // The lanes go first: each lets go of the parameter it automates (the mixer's, a MIDI parameter's, a
    // device's), which the parts deleted below hold.
    mAutomationLanesProcessor.reset();
    // The parts built from the track's objects belong to this node.
    delete mMixer;
    // The parts that came from nodeOf or from the mixer's hierarchy are raw pointers and have to
    // be deleted one by one. Deleting null does nothing, so parts the track does not have need no
    // test.
    delete mSourceSelector;
    delete mInputSummationPoint;
    delete mPreviewNotePlayer;
    delete mMidiParameters;
    delete mFeedbackNode;
    delete mTimeline;
    delete mMatrixSlots;
    delete mTrackRecorder;
    for (EngineObjectNode* source : mSourceNodes)
        delete source;
    delete mDeviceChain;
    delete mControllerNoteDestination;
    delete mNoteDestination;
    delete mSourceMeter;
}

// The first of two phases. It builds the track's own parts, wires the sequencers, delays and
// mixer, and offers the outports that others can select. Whatever may depend on other tracks, such
// as prerequisites, the summation point and the note destinations, waits for afterInit, which a
// group runs after it has added all its tracks.
void TrackNode::init() {
    ComponentNodeWithChildren::init();
    mClipAudioDelay = engine::createProcessor<engine::FixedDelayProcessor>(engine::portList(STEREO_AUDIO),
                                                                           engine::portList(STEREO_AUDIO));
    mClipAudioDelay->setIsInputRelevant(true);
    // Without a model track there is nothing more to build. afterInit returns on the same test and
    // chooseProcessFunc then gives no function, so processf, which uses many of the parts below
    // without a null test, is not run.
    if (mTrack == nullptr)
        return;
    mNoteSettings = engine::ChannelNoteModifierSettings(
            mTrack->getConvertPitchBendToPitchExpressions(), mTrack->getPitchBendRangeDown(),
            mTrack->getPitchBendRangeUp(), mTrack->getFilterNoteChannel(), mTrack->getOverrideNoteChannel());
    // The note path's delays, merges and mutes; the post-FX note mute closes while the strip is muted.
    mClipNoteDelayLine = engine::createProcessor<engine::NotePdcDelayProcessor>(engine::portList(NOTES),
                                                                                engine::portList(NOTES));
    mClipPlayingFlagDelayLine = engine::createProcessor<engine::BoolParameterPdcDelayProcessor>(
            engine::portList(BOOL_EVENTS), engine::portList(BOOL_EVENTS));
    mNoteOutputDelayLine = engine::createProcessor<engine::NotePdcDelayProcessor>(engine::portList(NOTES),
                                                                                 engine::portList(NOTES));
    mClipNoteDelayLine->setIsInputRelevant(true);
    mNoteOutputDelayLine->setIsInputRelevant(true);
    using NoteMerge = engine::NoteMergeProcessor<engine::NoteEvent>;
    mInputNoteMerge = engine::createProcessor<NoteMerge>(engine::portList(NOTES, NOTES), engine::portList(NOTES));
    mMainNoteMerge = engine::createProcessor<NoteMerge>(engine::portList(NOTES, NOTES), engine::portList(NOTES));
    mFinalNoteMerge =
            engine::createProcessor<NoteMerge>(engine::portList(NOTES, NOTES, NOTES), engine::portList(NOTES));
    for (auto* mute : {&mLiveNoteMute, &mClipNoteMute, &mPostFxNoteMute})
        *mute = engine::createProcessor<engine::NoteMuteProcessor>(engine::portList(NOTES, BOOL_EVENTS),
                                                                  engine::portList(NOTES));
    // Inverted because its control input is the strip's mute state, connected in setDocumentNode:
    // true there has to close this mute, whereas true at the other two mutes lets notes pass.
    mPostFxNoteMute->setInverted(true);
    mDeviceChain = nodeOf<DeviceChainNode>(mTrack->getDeviceChain());
    mSourceMeter = nodeOf<VuMeterNode>(mTrack->getSourceVuMeter());
    mNoteOutputLed = inPlace<NoteLedAtomNode>(mTrack->getNoteOutputTriggerLed());
    mNoteObserver = inPlace<NoteObserverAtomNode>(mTrack->getNoteObserver());
    mFeedbackNode = nodeOf<TrackFeedbackNode>(mTrack->getTrackFeedback());
    mTrackRecorder = nodeOf<TrackRecorderNode>(mTrack->getTrackRecorder());
    if (mTrackRecorder != nullptr) {
        // The recorder gets its track and its armed state before the listeners are told of it
        // below, so that a value node hearing of the recorder meets one that is already set up.
        mTrackRecorder->setTrackNode(this);
        mTrackRecorder->setArmed(mTrack->getArm());
    }
    // Value nodes built before this one hear of the recorder now.
    if (mTrackRecorder != nullptr)
        mTrack->notifyTrackRecorderCreated(this);
    // The sequencer side: the clip sequencer plays the track timeline's clips into the note-lane chain,
    // whose audio goes through the clip audio delay.
    mTimeline = nodeOf<TrackTimelineNode>(mTrack->getTimeline());
    // Shared by the four sequencer-side processors here and by those of later tracks. It declares
    // no ports, and it is initialised only once, on the first call.
    static engine::ProcessorSpecification const sequencerSpecification(engine::ProcessorCreator(), engine::PortList(),
                                                                       engine::PortList(), 0);
    // Null when the track has no timeline node. The track lane sequencer and the clip sequencer
    // both get this same timeline, so they follow the same arrangement clips.
    ClipEventTimelineNode* clipTimeline = mTimeline != nullptr ? mTimeline->getClipTimeline() : nullptr;
    // The clip launcher: it starts with the arrangement when that is active, else with the active
    // launcher clip when it has a node, else stopped. Its commands reach the clip sequencer through the
    // track lane sequencer; the automation lanes processor follows both.
    mAutomationLanesProcessor =
            std::make_unique<TrackAutomationLanesProcessor>(sequencerSpecification, getEnvironment());
    mMatrixSlots = nodeOf<MatrixTrackSlotsNode>(mTrack->getMatrixSlots());
    if (mMatrixSlots != nullptr)
        mMatrixSlots->afterAddedToParent(this);
    mSlotQueries.setSlots(mMatrixSlots);
    mTrackSequencer = std::make_unique<TrackSequencerProcessor>(sequencerSpecification, getEnvironment());
    auto const* activeClip = dynamic_cast<EngineObject const*>(mTrack->getActiveMatrixClipRelationship()->getValue());
    mTrackSequencer->setInitialState(
            this, mTrack->getIsArrangementActive(),
            activeClip != nullptr ? dynamic_cast<NoteClipEventNode*>(activeClip->getNode()) : nullptr);
    mTrackSequencer->setArmed(mTrack->getArm());
    mTrackLaneSequencer = std::make_unique<TrackLaneSequencerProcessor>(sequencerSpecification, getEnvironment());
    mTrackLaneSequencer->setArrangerClipTimeline(clipTimeline);
    // Commands flow from the track sequencer to the track lane sequencer, then to the clip
    // sequencer and on to the note lanes. processSequencers runs the processors in that same
    // order, so a command takes effect within the block it was made in.
    mTrackLaneSequencer->connectInport(0, mTrackSequencer->getOutport(0));
    mClipSequencer = std::make_unique<ClipSequencerProcessor>(sequencerSpecification, getEnvironment());
    mClipSequencer->connectInport(0, mTrackLaneSequencer->getOutport(0));
    mClipSequencer->setArrangementClipTimeline(clipTimeline);
    mAutomationLanesProcessor->connectInport(AutomationLanesProcessor::CLIP_INPORT, mClipSequencer->getOutport(0));
    mAutomationLanesProcessor->connectInport(AutomationLanesProcessor::LANE_INPORT,
                                             mTrackLaneSequencer->getOutport(0));
    mNoteLanes = std::make_unique<NoteLaneSequencerChain>(IoBusNode::MAX_CHUNK_FRAMES);
    // Two audio voices per sequencer, made here off the audio thread; without an engine (model tests) the
    // sequencers play no audio.
    if (engine::Engine::getInstance() != nullptr) {
        // Two layers of two sequencers with two players each make eight players for a track.
        for (int layer = 0; layer < 2; ++layer) {
            for (int slot = 0; slot < 2; ++slot) {
                NoteSequencer& sequencer = mNoteLanes->getSequencer(layer, slot);
                sequencer.setAudioPlayer(0, std::make_unique<TimeStretchAudioPlayerProcessor>());
                sequencer.setAudioPlayer(1, std::make_unique<TimeStretchAudioPlayerProcessor>());
            }
        }
    }
    mNoteLanes->connectInport(0, mClipSequencer->getOutport(0));
    mNoteLanes->setAudioProcessingDelay(mTrack->getTrackSequencerDelay());
    mClipAudioDelay->connectInport(0, mNoteLanes->getOutport(0));
    mAutoMonitorProcessor.connectClipEvents(static_cast<engine::EventOutport*>(mClipSequencer->getOutport(0)));
    if (mTrackRecorder != nullptr) {
        mTrackRecorder->setTrackSequencerOutport(static_cast<engine::EventOutport*>(mTrackSequencer->getOutport(0)));
        mTrackRecorder->setNoteSequencerLoopRetriggerOutport(
                static_cast<engine::EventOutport*>(mClipSequencer->getOutport(2)));
    }
    TrackDelayLines initialLines;
    // Called once the lines and the note lanes exist, as it sets the delay of each. The block is
    // empty because no message brought lines with it. The MIDI parameter node does not exist yet,
    // so for now its delay is only remembered.
    applySequencerDelays(mTrack->getDelayAtInputRelativeToSequencer(), mTrack->getTrackSequencerDelay(),
                         initialLines);
    mNoteOutputDelay = mTrack->getNoteOutputCompensationDelay();
    mNoteOutputDelayLine->setDelay(mNoteOutputDelay);
    mInputLatencyCompensation = mTrack->getCompensationLatencyInSamples();
    if (mDeviceChain != nullptr)
        mDeviceChain->setInputLatencyCompensationDelayInSamples(mInputLatencyCompensation);
    // Whether an audio clip plays, aligned with the clip audio, switches the chain's first instrument.
    mClipPlayingFlagDelayLine->connectInport(0, mClipSequencer->getOutport(1));
    mClipNoteDelayLine->connectInport(0, mNoteLanes->getOutport(1));
    if (mDeviceChain != nullptr) {
        mDeviceChain->connectInport(DeviceChainNode::SWITCH_INPUT, mClipPlayingFlagDelayLine->getOutport(0));
        mPostFxNoteMute->connectInport(0, mDeviceChain->getOutport(1));
        if (mNoteOutputLed != nullptr)
            mNoteOutputLed->connectInport(0, mDeviceChain->getOutport(1));
    }
    if (mNoteObserver != nullptr)
        mNoteObserver->connectInport(0, mFinalNoteMerge->getOutport(0));
    mNoteOutputDelayLine->connectInport(0, mPostFxNoteMute->getOutport(0));
    // The mixer has to exist before the sources below, which take its outports, and before
    // setDocumentNode, which builds its mute logic.
    if (auto* mixer = dynamic_cast<EngineObject*>(mTrack->getMixer()))
        mMixer = dynamic_cast<TrackMixerModuleNode*>(mixer->createEngineObjectNodeHierarchy());
    if (mMixer != nullptr)
        mMixer->setParentProcessable(this);
    // The source nodes stand for outports of this track: pre-fader (the device chain's output, here the
    // mixer's input), post-fader (mixer outport 1), post-fader with delay (mixer outport 0), post-FX notes
    // (the chain's note output) and post-FX notes with delay (after the strip's mute and the note output
    // delay).
    auto represent = [this](auto* object, engine::Outport* outport) {
        // Only a node that stands for an audio or a note outport joins mSourceNodes. That list is
        // what afterInit configures, what activityChanged starts and stops, and what the
        // destructor deletes.
        auto* node = nodeOf<EngineObjectNode>(object);
        if (auto* audio = dynamic_cast<SelectableAudioSourceNode*>(node))
            audio->setOutportToRepresent(dynamic_cast<engine::AudioOutport*>(outport));
        else if (auto* notes = dynamic_cast<NoteSourceNode*>(node))
            notes->setNotePortToUse(dynamic_cast<engine::EventOutport*>(outport));
        else
            return;
        mSourceNodes.push_back(node);
    };
    represent(mTrack->getPostFaderSource(), mMixer != nullptr ? mMixer->getOutport(1) : nullptr);
    represent(mTrack->getPostFaderSourceWithDelay(), mMixer != nullptr ? mMixer->getOutport(0) : nullptr);
    represent(mTrack->getPostFxNoteSource(), mDeviceChain != nullptr ? mDeviceChain->getOutport(1) : nullptr);
    represent(mTrack->getPostFxNoteSourceWithDelay(), mNoteOutputDelayLine->getOutport(0));
    mMidiParameters = nodeOf<MidiParameterContainerNode>(mTrack->getMidiParameterContainer());
    if (mMidiParameters != nullptr) {
        // Catches up with the delay that applySequencerDelays could only store above, because this
        // node had not been built then.
        mMidiParameters->setAbsoluteDelay(mMidiParameterDelay);
        mMidiParameters->connectInport(0, mMainNoteMerge->getOutport(0));
    }
    initChildType(AUTOMATION_LANES, mTrack->getAutomationLanesRelationship());
    for (size_t i = 0; i < mAutomationLanesProcessor->getAutomationLaneCount(); ++i)
        connectLaneToRecorder(mAutomationLanesProcessor->getAutomationLane(i));
    mPreviewNotePlayer = nodeOf<PreviewNotePlayerNode>(mTrack->getPreviewNotePlayer());
    mSourceSelector = nodeOf<SourceSelectorNode>(mTrack->getTrackSource());
    // The selector is given the address of the note settings, not a copy of their values;
    // onMessage edits the same object in place and then reconnects the input.
    if (mSourceSelector != nullptr)
        mSourceSelector->setTrack(this, &mNoteSettings);
    // Inport 0 is for the delayed clip audio, 1 for the live input and 2 for the monitoring state.
    // connectInputBus connects them only when the selected source has an audio bus to offer.
    mInputSwitch = engine::createProcessor<engine::AudioSwitcherProcessor>(
            engine::portList(STEREO_AUDIO, STEREO_AUDIO, BOOL_EVENTS), engine::portList(STEREO_AUDIO));
    // The lambda captures nothing and gets this node back as its argument, so a change of
    // monitoring ends in sendMonitorStateToDocument and from there in a MONITOR_STATE message.
    mAutoMonitorProcessor.setReport(
            [](void* node, bool monitoring) { static_cast<TrackNode*>(node)->sendMonitorStateToDocument(monitoring); },
            this);
    mAutoMonitorProcessor.setAutoMonitor(mTrack->getAutoMonitor());
    mAutoMonitorProcessor.setArmed(mTrack->getArm());
    if (mTrack->getAutoMonitor())
        // The model's "monitor" follows "arm" while monitoring is automatic.
        mTrack->setMonitor(mTrack->getArm());
    else
        mAutoMonitorProcessor.setMonitor(mTrack->getMonitor());
}

void TrackNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    if (mTrack == nullptr)
        return;
    // Prerequisites are weak children: the tracks belong to their groups, and this node keeps
    // pointers to them without deleting them.
    initWeakChildType(PREREQUISITE_TRACKS, mTrack->getPrerequisiteTracksRelationship());
    mInputSummationPoint = nodeOf<AudioDestinationNode>(mTrack->getInputSummationPoint());
    mInputSum = engine::createProcessor<engine::AdditionProcessor22>(engine::portList(STEREO_AUDIO, STEREO_AUDIO),
                                                                     engine::portList(STEREO_AUDIO));
    // Without a summation point nothing is routed into the track: the sum's second input is silence.
    engine::Outport const* routed =
            mInputSummationPoint != nullptr ? mInputSummationPoint->getOutport(0) : nullptr;
    mInputSum->connectInport(1, routed != nullptr ? routed : engine::AudioOutport::getNullPort(2));
    mControllerNoteDestination = nodeOf<NoteDestinationNode>(mTrack->getControllerNoteDestination());
    mNoteDestination = nodeOf<NoteDestinationNode>(mTrack->getNoteDestination());
    // Comes after the sum and both note destinations are made. connectInputBus returns early
    // without the sum, and the note merges would be left without the destinations' notes.
    connectInputBus();
    connectDeviceChain();
    // The pre-fader source stands for the device chain's output.
    if (auto* preFader = nodeOf<SelectableAudioSourceNode>(mTrack->getPreFaderSource())) {
        // Without a device chain the summed input is what reaches the fader, so the source stands
        // for the sum. The sum is made in this phase, which is why this source could not be set up
        // in init with the others.
        engine::Outport* chainOutput = mDeviceChain != nullptr ? mDeviceChain->getOutport(0) : mInputSum->getOutport(0);
        preFader->setOutportToRepresent(static_cast<engine::AudioOutport*>(chainOutput));
        mSourceNodes.push_back(preFader);
    }
    if (mDeviceChain != nullptr)
        mDeviceChain->afterInit();
    for (EngineObjectNode* destination : {mControllerNoteDestination, mNoteDestination})
        if (destination != nullptr)
            destination->afterInit();
    for (engine::Processable* part : std::initializer_list<engine::Processable*>{
                 mClipAudioDelay.get(), mInputSum.get(), mMixer, mSourceSelector, mInputSummationPoint,
                 mPreviewNotePlayer, mMidiParameters, mFeedbackNode, mInputSwitch.get(), mTimeline,
                 mClipSequencer.get(), mNoteLanes.get(), mTrackSequencer.get(), mTrackLaneSequencer.get(),
                 mAutomationLanesProcessor.get(), mDeviceChain, mClipNoteDelayLine.get(),
                 mClipPlayingFlagDelayLine.get(), mNoteOutputDelayLine.get(), mInputNoteMerge.get(),
                 mMainNoteMerge.get(), mFinalNoteMerge.get(), mLiveNoteMute.get(), mClipNoteMute.get(),
                 mPostFxNoteMute.get(), mControllerNoteDestination, mNoteDestination, mSourceMeter,
                 mNoteOutputLed.get(), mNoteObserver.get()}) {
        if (part == nullptr)
            continue;
        // Each part knows its parent before it chooses its process function, and this node chooses
        // its own last, after the parts and the sources. The recorder is not in the list, because
        // it runs in a pass of its own through processRecorders.
        part->setParentProcessable(this);
        part->configureProcessFunc();
    }
    for (EngineObjectNode* source : mSourceNodes)
        source->configureProcessFunc();
    configureProcessFunc();
}

void TrackNode::setDocumentNode(MavroDocumentNode* root) {
    // Given once: the group node passes it again when it adds the track, possibly on the audio thread,
    // where building the mute logic would allocate.
    if (mDocumentNodeSet && root == mDocumentNode)
        return;
    mDocumentNode = root;
    // A flag of its own is needed because null is also a possible root: the first call with null
    // must still go on and install the three-input mute logic, while a second one can return at
    // once.
    mDocumentNodeSet = true;
    if (mTrackRecorder != nullptr)
        mTrackRecorder->setDocumentNode(root);
    if (mMixer != nullptr && root != nullptr)
        mMixer->connectSoloAsCueProcessor(root->getSoloAsCueProcessor());
    else if (mMixer != nullptr)
        mMixer->connectSoloAsCueProcessor(nullptr);
    // The chain's notes leave only while the strip is not muted.
    if (mMixer != nullptr && mPostFxNoteMute != nullptr)
        mPostFxNoteMute->connectInportAllowNull(1, mMixer->getOutport(2));
    // The master track's launched clips set the transport's time signature.
    TransportNode const* transport = isMasterTrack() && root != nullptr ? root->getTransport() : nullptr;
    // The old signature is let go before the new one is taken, and only if it still names this
    // track, so that another track's registration is not wiped out.
    if (mTimeSignature != nullptr && mTimeSignature->getMasterTrackNode() == this)
        mTimeSignature->setMasterTrackNode(nullptr);
    mTimeSignature = transport != nullptr ? transport->getTimeSignatureNode() : nullptr;
    // Its recorder records the signature's changes.
    if (mTimeSignature != nullptr)
        mTimeSignature->setMasterTrackNode(this);
}

// Spreads the two delays over the parts. With an input delay of 500 samples and a sequencer delay
// of 120, the note lanes delay their audio by 120 and the clip audio line adds the other 380,
// while clip notes, the playing flag and the MIDI parameters each wait the full 500. The null
// tests matter during init, when not all of these parts exist.
void TrackNode::applySequencerDelays(int inputDelay, int sequencerDelay, TrackDelayLines& use) {
    int const clipAudioDelay = TrackDelayLines::clipAudioDelay(inputDelay, sequencerDelay);
    // An unchanged clip audio delay leaves the line alone and so keeps the audio already in it.
    // The line that came with the message then stays in its block and goes back with it.
    if (mClipAudioDelay != nullptr && mClipAudioDelay->getDelay() != clipAudioDelay)
        mClipAudioDelay->setDelay(clipAudioDelay, use.audio);
    mClipNoteDelay = inputDelay;
    if (mClipNoteDelayLine != nullptr)
        mClipNoteDelayLine->setDelay(inputDelay, use.notes);
    // The clip playing-audio flag stays aligned with the clip audio and notes: the input delay, at
    // creation and after every change of the delays alike.
    mClipPlayingFlagDelay = inputDelay;
    if (mClipPlayingFlagDelayLine != nullptr)
        mClipPlayingFlagDelayLine->setDelay(inputDelay, use.flag);
    mMidiParameterDelay = inputDelay;
    if (mMidiParameters != nullptr)
        mMidiParameters->setAbsoluteDelay(inputDelay);
    mSequencerAudioDelay = sequencerDelay;
    if (mNoteLanes != nullptr)
        mNoteLanes->setAudioProcessingDelay(sequencerDelay, use.fades);
}

// Works out the track's whole input side afresh from the source selector. It runs in afterInit and
// again after a change of source, note settings or activity, so each connection made on one path
// has to be replaced or undone on the other.
void TrackNode::connectInputBus() {
    mHasAudioInput = mSourceSelector != nullptr && mSourceSelector->canMonitorAudioSource();
    mHasNoteInput = mSourceSelector != nullptr && mSourceSelector->canMonitorNoteSource();
    mAutoMonitorProcessor.setHasAudioInput(mHasAudioInput);
    // The recorder takes a changed source at the start of its next chunk.
    if (mTrackRecorder != nullptr) {
        SourceIoBusNode* selected = mSourceSelector != nullptr ? mSourceSelector->getSource() : nullptr;
        // A pending change is overwritten even if the selection matches the current source. With A
        // in use and B pending, choosing A again must replace B, or the recorder would still move
        // to B. With nothing pending, only a source that differs from the current one is passed
        // on.
        if (mTrackRecorder->isInputChangePending() ||
            (selected != mTrackRecorder->getInputSource() && selected != mTrackRecorder->getPendingInput()))
            mTrackRecorder->setInputSource(selected);
    }
    if (mInputSum == nullptr)
        return;
    // The clip audio (the note-lane chain's outport 0 once it is wired in) goes through the clip audio
    // delay; a live input joins through the input switch, which the auto-monitor processor drives.
    AudioSourceNode* source = mHasAudioInput ? mSourceSelector->getAudioSource() : nullptr;
    if (source != nullptr && source->getBusOutport() != nullptr && mInputSwitch != nullptr) {
        // While the live input is connected, clip audio reaches the sum through the switch and not
        // directly; connecting both would add the clip twice.
        mInputSwitch->connectInportAllowNull(0, mClipAudioDelay->getOutport(0));
        mInputSwitch->connectInportAllowNull(1, source->getBusOutport());
        mInputSwitch->connectInportAllowNull(2, mAutoMonitorProcessor.getOutport());
        mInputSum->connectInportAllowNull(0, mInputSwitch->getOutport(0));
        if (mSourceMeter != nullptr)
            mSourceMeter->connectInport(0, source->getBusOutport());
    } else {
        // The selector may promise audio and still have no bus to read. Clearing the flag keeps
        // processf from running the switch and the source meter when nothing is connected to them.
        mHasAudioInput = false;
        mInputSum->connectInportAllowNull(0, mClipAudioDelay->getOutport(0));
        if (mSourceMeter != nullptr)
            mSourceMeter->connectInport(0, nullptr);
    }
    connectNoteInputs();
    // After the note inputs, which settle whether the track has a live note input.
    if (mTrackRecorder != nullptr)
        mTrackRecorder->setNoteInputPortToRecord(getNoteInputPortToRecord());
}

// Wires the notes in three steps. Source and controller notes meet in the input merge and pass the
// live mute; the main merge joins them with the delayed clip notes; the final merge adds preview
// notes and notes routed to the track, and feeds the device chain. It may be called repeatedly,
// and optional parts connect as null.
void TrackNode::connectNoteInputs() {
    if (mFinalNoteMerge == nullptr)
        return;
    // Live notes: the selected source's and the controllers', passed while the input is monitored.
    engine::EventOutport* liveNotes = mHasNoteInput ? mSourceSelector->getNoteSourcePort() : nullptr;
    if (liveNotes != nullptr) {
        mInputNoteMerge->connectInportAllowNull(0, liveNotes);
        mInputNoteMerge->connectInportAllowNull(
                1, mControllerNoteDestination != nullptr ? mControllerNoteDestination->getOutport(0) : nullptr);
        mLiveNoteMute->connectInport(0, mInputNoteMerge->getOutport(0));
    } else {
        // processf skips the input merge while this flag is false, so the live mute is
        // disconnected instead of being left to read a merge that is no longer run.
        mHasNoteInput = false;
        mLiveNoteMute->disconnect(0);
    }
    mLiveNoteMute->connectInport(1, mAutoMonitorProcessor.getOutport());
    mMainNoteMerge->connectInport(1, mLiveNoteMute->getOutport(0));
    mClipNoteMute->connectInport(0, mClipNoteDelayLine->getOutport(0));
    mMainNoteMerge->connectInport(0, mClipNoteMute->getOutport(0));
    // When the track has a MIDI parameter node, notes pass through it on their way from the main
    // merge to the final one; otherwise the two merges are joined directly.
    engine::Outport* parameterNotes =
            mMidiParameters != nullptr ? mMidiParameters->getOutport(0) : mMainNoteMerge->getOutport(0);
    mFinalNoteMerge->connectInportAllowNull(0, parameterNotes);
    mFinalNoteMerge->connectInportAllowNull(1, mPreviewNotePlayer != nullptr ? mPreviewNotePlayer->getOutport(0)
                                                                             : nullptr);
    mFinalNoteMerge->connectInportAllowNull(2, mNoteDestination != nullptr ? mNoteDestination->getOutport(0)
                                                                           : nullptr);
    if (mDeviceChain != nullptr)
        mDeviceChain->connectInport(DeviceChainNode::NOTE_INPUT, mFinalNoteMerge->getOutport(0));
}

// Notes held from the old source would never see their note-offs once the connection has moved, so
// they are ended after the rewiring.
void TrackNode::sourceChanged() {
    connectInputBus();
    if (mLiveNoteMute != nullptr)
        mLiveNoteMute->allNotesOff();
}

bool TrackNode::isInputSwitchRunning() const {
    return mHasAudioInput && mInputSwitch != nullptr;
}

// The chain gets the delayed clip audio twice: mixed with the live and routed input at its main
// input, and alone at the alternative one. Without a chain the sum goes straight to the mixer.
void TrackNode::connectDeviceChain() {
    if (mInputSum == nullptr)
        return;
    if (mDeviceChain != nullptr) {
        mDeviceChain->connectInport(DeviceChainNode::AUDIO_INPUT, mInputSum->getOutport(0));
        mDeviceChain->connectInport(DeviceChainNode::ALTERNATIVE_AUDIO_INPUT, mClipAudioDelay->getOutport(0));
    }
    if (mMixer != nullptr)
        mMixer->connectInport(0, mDeviceChain != nullptr ? mDeviceChain->getOutport(0) : mInputSum->getOutport(0));
}

engine::Processor* TrackNode::getFinalNoteMerge() const {
    return mFinalNoteMerge.get();
}

// With a live note input this is the merge of source and controller notes, taken ahead of the live
// mute, so that what is recorded does not depend on monitoring. Otherwise the merge is not run and
// the selector's own port is offered instead, or null without a selector.
engine::EventOutport* TrackNode::getNoteInputPortToRecord() const {
    if (mHasNoteInput && mInputNoteMerge != nullptr)
        return static_cast<engine::EventOutport*>(mInputNoteMerge->getOutport(0));
    return mSourceSelector != nullptr ? mSourceSelector->getNoteSourcePort() : nullptr;
}

EngineObjectNode* TrackNode::getTrackSource() const {
    return mSourceSelector != nullptr ? mSourceSelector->getSource() : nullptr;
}

void TrackNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // Launcher messages are finished here. The arm message is handled there as well but reported
    // as not consumed, so that it also reaches the monitoring and the recorder below.
    if (onLauncherMessage(message, arguments))
        return;
    bool const hasArgument = arguments != nullptr && arguments->getCount() > 0;
    switch (message) {
    case Track::SET_CONVERT_PITCH_BEND:
        if (hasArgument)
            mNoteSettings.convertPitchBendToPitchExpressions = arguments->getBool(0);
        // The input is rewired even if the message brought no value; the setting then keeps its
        // old one.
        connectInputBus();
        break;
    case Track::SET_PITCH_BEND_RANGE_UP:
        if (hasArgument)
            mNoteSettings.pitchBendRangeUp = arguments->getInt(0);
        connectInputBus();
        break;
    case Track::SET_PITCH_BEND_RANGE_DOWN:
        if (hasArgument)
            mNoteSettings.pitchBendRangeDown = arguments->getInt(0);
        connectInputBus();
        break;
    case Track::SET_FILTER_NOTE_CHANNEL:
        if (hasArgument)
            mNoteSettings.filterNoteChannel = arguments->getInt(0);
        // Raised by the two channel messages only; the pitch bend messages change their values
        // without it.
        mNoteSettings.noteChannelsChanged = true;
        connectInputBus();
        break;
    case Track::SET_OVERRIDE_NOTE_CHANNEL:
        if (hasArgument)
            mNoteSettings.overrideNoteChannel = arguments->getInt(0);
        mNoteSettings.noteChannelsChanged = true;
        connectInputBus();
        break;
    case Track::SET_ACTIVE:
        if (hasArgument && arguments->getBool(0) != isActive()) {
            // Taken before the change, because activityChanged compares it with the state
            // afterwards to see whether the track has just stopped. A message that repeats the
            // current state does nothing.
            bool const couldProcess = canProcess();
            setActive(arguments->getBool(0));
            activityChanged(couldProcess);
        }
        break;
    // The delay messages carry the new lines (made by the track) after their values; the replaced lines go
    // back in the block, which is retired. A message without a block makes and frees the lines here.
    case Track::SET_INPUT_LATENCY:
        // The number is the position of the lines in the message, right behind the values: 1 after
        // the single latency here, 2 after the two sequencer delays below.
        withCarriedDelayLines<DeviceChainDelayLines>(arguments, 1, [&](DeviceChainDelayLines& lines) {
            if (!hasArgument)
                return;
            mInputLatencyCompensation = arguments->getInt(0);
            if (mDeviceChain != nullptr)
                mDeviceChain->setInputLatencyCompensationDelayInSamples(mInputLatencyCompensation, lines);
        });
        break;
    case Track::SET_SEQUENCER_DELAYS:
        withCarriedDelayLines<TrackDelayLines>(arguments, 2, [&](TrackDelayLines& lines) {
            // Both delays are needed together, because the clip audio delay is their difference; a
            // shorter message changes nothing.
            if (arguments != nullptr && arguments->getCount() >= 2)
                applySequencerDelays(arguments->getInt(0), arguments->getInt(1), lines);
        });
        break;
    case Track::SET_NOTE_OUTPUT_DELAY:
        withCarriedDelayLines<TrackDelayLines>(arguments, 1, [&](TrackDelayLines& lines) {
            if (!hasArgument)
                return;
            mNoteOutputDelay = arguments->getInt(0);
            if (mNoteOutputDelayLine != nullptr)
                mNoteOutputDelayLine->setDelay(mNoteOutputDelay, lines.notes);
        });
        break;
    case Track::SET_MONITOR:
        if (hasArgument)
            mAutoMonitorProcessor.setMonitor(arguments->getBool(0));
        break;
    case Track::SET_AUTO_MONITOR:
        if (hasArgument)
            mAutoMonitorProcessor.setAutoMonitor(arguments->getBool(0));
        break;
    case Track::SET_ARM:
        // Monitoring's and the recorder's armed flags (the track sequencer's is set with the launcher's
        // messages).
        if (hasArgument)
            mAutoMonitorProcessor.setArmed(arguments->getBool(0));
        if (hasArgument && mTrackRecorder != nullptr)
            mTrackRecorder->setArmed(arguments->getBool(0));
        break;
    default:
        break;
    }
}

namespace {

// Gives null if there is no argument, if the first slot does not hold a node pointer, or if the
// node is of another type. Callers treat all three alike, as a request without a target.
template <typename T>
T* nodeArgument(engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0 ||
        arguments->getSlotType(0) != engine::Arguments::NODE_POINTER)
        return nullptr;
    return dynamic_cast<T*>(arguments->doGetNodePointer(0));
}

} // namespace

// Returns true when the message is used up here and false when onMessage should go on with it.
// Besides arming, it sorts out the seven launcher requests and hands them to the track sequencer
// or the purge.
bool TrackNode::onLauncherMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == Track::SET_ARM) {
        // Also the monitoring's and the recorder's: not consumed here.
        if (mTrackSequencer != nullptr && arguments != nullptr && arguments->getCount() > 0)
            mTrackSequencer->setArmed(arguments->getBool(0));
        return false;
    }
    switch (message) {
    case Track::QUEUE_CLIP:
    case Track::QUEUE_CLIP_FROM_BEAT_TIME:
    case Track::QUEUE_SLOT_RECORD:
    case Track::QUEUE_STOP:
    case Track::RETURN_TO_ARRANGEMENT:
    case Track::ABORT_QUEUE:
    case Track::PURGE_LAUNCHER_CLIP:
        break;
    default:
        return false;
    }
    // Launcher requests are consumed even without a track sequencer, so that they do not run on
    // into the attribute messages.
    if (mTrackSequencer == nullptr)
        return true;
    // A launch or record request whose target is not a clip or slot node is ignored: a null here would
    // read as a stop.
    switch (message) {
    case Track::QUEUE_CLIP:
        if (auto* clip = nodeArgument<NoteClipEventNode>(arguments))
            mTrackSequencer->queueMatrixClipPlayback(clip);
        break;
    case Track::QUEUE_CLIP_FROM_BEAT_TIME: {
        // Beats × 2^32, truncated toward zero; a time beyond the range saturates.
        auto* clip = nodeArgument<NoteClipEventNode>(arguments);
        // Clip, beat and flag must all be there. A clip that is not null also proves that the
        // arguments exist, since it was read from them. A position of 1.5 beats becomes
        // 6442450944.
        if (clip != nullptr && arguments->getCount() >= 3)
            mTrackSequencer->queueLaunchClipFromBeatTime(clip, EventNode::beatsToBeatTime(arguments->getDouble(1)),
                                                         arguments->getBool(2));
        break;
    }
    case Track::QUEUE_SLOT_RECORD:
        if (auto* slot = nodeArgument<MatrixSlotNode>(arguments))
            mTrackSequencer->queueMatrixSlotRecord(slot);
        break;
    case Track::QUEUE_STOP:
        // To the track sequencer a null clip means a stop.
        mTrackSequencer->queueMatrixClipPlayback(nullptr);
        break;
    case Track::RETURN_TO_ARRANGEMENT:
        mTrackSequencer->returnToArrangement();
        break;
    case Track::ABORT_QUEUE:
        mTrackSequencer->abortQueue();
        break;
    case Track::PURGE_LAUNCHER_CLIP:
        if (auto* clip = nodeArgument<NoteClipEventNode>(arguments))
            launcherClipRemovedFromTrack(clip);
        break;
    default:
        break;
    }
    return true;
}

// Makes the track forget a clip that is about to go. The sequencer drops it first, then the
// reports still waiting in the ring are searched for it, so that no later message names the
// removed clip.
void TrackNode::launcherClipRemovedFromTrack(NoteClipEventNode* clip) {
    if (mTrackSequencer != nullptr)
        mTrackSequencer->purgeClipFromSequencer(clip);
    EngineObject const* object = clip->getModelObject();
    // A matching report is blanked in its slot and keeps its time, rather than being cut out. The
    // ring's order and both of its positions stay valid, and the null object takes the place of
    // the clip's pointer.
    for (size_t i = mFeedbackRead; i != mFeedbackWrite; i = (i + 1) % FEEDBACK_QUEUE_SIZE)
        if (mFeedback[i].kind == FEEDBACK_LAUNCHED && mFeedback[i].object == object)
            mFeedback[i] = Feedback{mFeedback[i].time, 0, nullptr};
}

void TrackNode::sendMonitorStateToDocument(bool monitoring) {
    sendMessage(Track::MONITOR_STATE, engine::Arguments::createWithBool(monitoring));
}

// A null clip is sent as a message without arguments, so the receiver must not expect a node
// pointer each time.
void TrackNode::sendQueuedClip(NoteClipEventNode* clip) {
    sendMessage(Track::CLIP_QUEUED, clip != nullptr ? engine::Arguments::createWithNodePointer(clip) : nullptr);
}

void TrackNode::sendQueuedStop(bool queued) {
    sendMessage(Track::STOP_QUEUED, engine::Arguments::createWithBool(queued));
}

void TrackNode::sendQueuedReturnToArrangement(bool queued) {
    sendMessage(Track::RETURN_TO_ARRANGEMENT_QUEUED, engine::Arguments::createWithBool(queued));
}

void TrackNode::sendQueuedActionLaunched() {
    sendMessage(Track::QUEUED_ACTION_LAUNCHED, nullptr);
}

// Launch reports go into the ring and wait for the processing delay to pass, unlike the messages
// above about queued actions, which are sent at once. The entry holds the model object, not the
// node.
void TrackNode::matrixClipWasLaunchedOnEngine(NoteClipEventNode* clip) {
    queueFeedback(FEEDBACK_LAUNCHED, clip != nullptr ? clip->getModelObject() : nullptr);
}

void TrackNode::matrixSlotRecordedWasStartedOnEngine() {
    queueFeedback(FEEDBACK_SLOT_RECORD, nullptr);
}

void TrackNode::goBackToArrangement() {
    queueFeedback(FEEDBACK_BACK_TO_ARRANGEMENT, nullptr);
}

// Only the master track takes hold of a time signature in setDocumentNode, so clips launched on
// other tracks leave the transport's signature as it is.
void TrackNode::onLaunchClip(engine::Context const* context, engine::time_fx1616 position,
                             engine::BeatTimeTick const* tick, NoteClipEventNode* clip) {
    if (mTimeSignature != nullptr)
        mTimeSignature->onLaunchClip(context, position, tick, clip);
}

void TrackNode::setLauncherClipPlayStarted(engine::BeatTime steadyBeatTime) {
    if (mFeedbackNode != nullptr)
        mFeedbackNode->setLauncherClipPlayStarted(steadyBeatTime);
}

void TrackNode::setLauncherClipStopped() {
    if (mFeedbackNode != nullptr)
        mFeedbackNode->setLauncherClipStopped();
}

void TrackNode::setLauncherClipRecordStarted(engine::BeatTime steadyBeatTime) {
    if (mFeedbackNode != nullptr)
        mFeedbackNode->setLauncherClipRecordStarted(steadyBeatTime);
}

void TrackNode::setLauncherClipTimeUntilFollowAction(engine::BeatTime time) {
    if (mFeedbackNode != nullptr)
        mFeedbackNode->setLauncherClipTimeUntilFollowAction(time);
}

void TrackNode::clearLauncherClipFollowAction() {
    if (mFeedbackNode != nullptr)
        mFeedbackNode->clearLauncherClipFollowAction();
}

// An inactive track, or one inside an inactive group, gets no function and so costs nothing in a
// block. After a change of activity the choice has to be made again, which activityChanged asks
// for.
engine::ProcessableAndProcessFunc TrackNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mTrack == nullptr || !canProcess())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &TrackNode::processf);
}

void TrackNode::onActiveChanged(bool parentActive) {
    // Read before the base class stores the parent's new state; afterwards the old answer could no
    // longer be found out.
    bool const couldProcess = canProcess();
    TrackOrTrackGroupNode::onActiveChanged(parentActive);
    activityChanged(couldProcess);
}

// Brings the parts in line with the new activity, whether it came from the track's own message or
// from its group. The caller passes what canProcess said before the change.
void TrackNode::activityChanged(bool couldProcess) {
    // A stopped track's sources offer nothing, so that no bus repeats the last block it played.
    for (EngineObjectNode* source : mSourceNodes) {
        if (canProcess())
            source->startProcessing();
        else
            source->stopProcessing();
    }
    // The summation point is built in afterInit, so a change of activity that comes earlier stops
    // at the sources and leaves the unfinished wiring alone.
    if (mInputSummationPoint != nullptr) {
        connectInputBus();
        if (mLiveNoteMute != nullptr)
            mLiveNoteMute->allNotesOff();
        // The process function is chosen anew, as it depends on canProcess, and the parent learns
        // that this track now has one or has lost it.
        reconfigureAndNotifyParent();
        if (mTrackSequencer != nullptr)
            mTrackSequencer->reinitializeAfterTrackActivate();
    }
    // Cleared only on the step from running to stopped, so that no old tail sounds when the track
    // starts again. If a group is switched off around a track that was already inactive, nothing
    // is cleared.
    if (couldProcess && !canProcess())
        clearBuffers();
}

// The track has no outports of its own: the mixer's stand in for them, and without a mixer there
// are none.
engine::Outport* TrackNode::getOutport(unsigned int index) {
    return mMixer != nullptr ? mMixer->getOutport(index) : nullptr;
}

// The array is the vector's own storage. It is good only until the list next changes, since
// insertions and removals move the entries.
ComponentNode** TrackNode::getPrerequisites(int& count) const {
    count = int(mPrerequisites.size());
    return mPrerequisites.empty() ? nullptr : const_cast<ComponentNode**>(mPrerequisites.data());
}

// Only the automation lanes live in a child container. Prerequisites are kept as bare pointers, so
// asking for theirs gives null.
NodeChildContainerBase* TrackNode::getChildContainer(unsigned int childType) const {
    return childType == AUTOMATION_LANES && mAutomationLanesProcessor != nullptr
                   ? mAutomationLanesProcessor->getLaneContainer()
                   : nullptr;
}

void TrackNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    switch (childType) {
    case AUTOMATION_LANES:
        // The lanes run in the automation lanes processor.
        if (auto* lane = dynamic_cast<AutomationLaneNode*>(child); lane != nullptr && mAutomationLanesProcessor) {
            mAutomationLanesProcessor->addAutomationLane(lane, index);
            lane->configureProcessFunc();
        } else {
            QUENDA_ASSERT(false, "An automation lane child must be an automation lane node");
        }
        // A lane added while the track is running needs the recorder too, so that its value atom
        // can be recorded like those present from the start.
        connectLaneToRecorder(child);
        break;
    case PREREQUISITE_TRACKS:
        // A track beyond the reserved capacity, or at an index past the end, is left out. Growing
        // the vector would allocate, and would also move the array that getPrerequisites hands
        // out.
        if (auto* track = dynamic_cast<ComponentNode*>(child);
            track != nullptr && index <= mPrerequisites.size() && mPrerequisites.size() < mPrerequisites.capacity())
            mPrerequisites.insert(mPrerequisites.begin() + std::ptrdiff_t(index), track);
        break;
    default:
        QUENDA_RELEASE_CHECK(false, "Not implemented");
    }
}

void TrackNode::doRemoveChildNode(unsigned int childType, EngineObjectNode*, size_t index) {
    switch (childType) {
    case AUTOMATION_LANES:
        // The lane lets go of its value atom first.
        if (mAutomationLanesProcessor != nullptr && mAutomationLanesProcessor->hasAutomationLane(index))
            mAutomationLanesProcessor->removeAutomationLane(index);
        break;
    case PREREQUISITE_TRACKS:
        // An index past the end is ignored. Erasing and clearing both keep the reserved storage,
        // so there is still room for later additions without allocating.
        if (index < mPrerequisites.size())
            mPrerequisites.erase(mPrerequisites.begin() + std::ptrdiff_t(index));
        break;
    default:
        QUENDA_RELEASE_CHECK(false, "Not implemented");
    }
}

void TrackNode::doClearChildNodes(unsigned int childType) {
    switch (childType) {
    case AUTOMATION_LANES:
        if (mAutomationLanesProcessor != nullptr)
            mAutomationLanesProcessor->clearAutomationLanes();
        break;
    case PREREQUISITE_TRACKS:
        mPrerequisites.clear();
        break;
    default:
        QUENDA_RELEASE_CHECK(false, "Not implemented");
    }
}

void TrackNode::clearBuffers() {
    ++mBufferClears;
    if (mDeviceChain != nullptr)
        mDeviceChain->clearBuffers();
    if (mMixer != nullptr)
        mMixer->clearBuffers();
}

// Called by the enclosing group in a pass of its own and not from processf. It calls the
// recorder's function directly, so the test of canProcess is what keeps the recorder of a stopped
// track from running.
void TrackNode::processRecorders(engine::Context const* context) {
    if (mTrackRecorder != nullptr && canProcess())
        mTrackRecorder->processf(context);
}

// Lanes without a value atom node are passed over. The recorder handed on may be null if the track
// has none.
void TrackNode::connectLaneToRecorder(EngineObjectNode* lane) const {
    if (auto* automation = dynamic_cast<AutomationLaneNode*>(lane))
        if (ValueAtomNode* value = automation->getValueAtomNode())
            value->setTrackRecorderNode(mTrackRecorder);
}

// The order follows the connections: the launcher's decisions first, then the lane and clip
// sequencers that carry them out, and last the automation lanes, which read both of those.
void TrackNode::processSequencers(engine::Context const* context) {
    for (engine::Processor* sequencer : {static_cast<engine::Processor*>(mTrackSequencer.get()),
                                         static_cast<engine::Processor*>(mTrackLaneSequencer.get()),
                                         static_cast<engine::Processor*>(mClipSequencer.get()),
                                         static_cast<engine::Processor*>(mAutomationLanesProcessor.get())})
        if (sequencer != nullptr)
            sequencer->process(context);
}

// Runs the sequencers of the master track apart from its audio. processf leaves them out for that
// track, or they would advance twice in one block.
void TrackNode::processForTransport(engine::Context const* context) {
    processSequencers(context);
}

// Puts a report in the ring with time 0, the start of the current block. One slot stays free so
// that a full ring differs from an empty one, which means it holds FEEDBACK_QUEUE_SIZE - 1
// reports. When it is full the new report is dropped and counted, and the waiting ones are kept.
bool TrackNode::queueFeedback(int32_t kind, EngineObject const* object) {
    size_t const next = (mFeedbackWrite + 1) % FEEDBACK_QUEUE_SIZE;
    if (next == mFeedbackRead) {
        ++mDroppedFeedback;
        return false;
    }
    mFeedback[mFeedbackWrite] = Feedback{0, kind, object};
    mFeedbackWrite = next;
    return true;
}

// Sends the reports whose sound has come through the processing delay. Times are in 1/256 sample
// relative to the block's start. With blocks of 512 and a delay of 1000 the limit is -488: a
// report at 0 is not yet due and is moved to -512, which is below the limit in the next block, so
// it is sent then. Without delay it goes out in its own block.
void TrackNode::processGuiFeedbackQueue(engine::Context const* context) {
    int64_t const len = context->getLen();
    int64_t const limit = len - context->getTotalProcessingDelay();
    while (mFeedbackRead != mFeedbackWrite) {
        Feedback& entry = mFeedback[mFeedbackRead];
        if ((entry.time >> 8) >= limit) {
            // The oldest report is not due, so the later ones wait as well. All of them move back
            // by one block length, which keeps their times relative to the start of the next
            // block.
            for (size_t i = mFeedbackRead; i != mFeedbackWrite; i = (i + 1) % FEEDBACK_QUEUE_SIZE)
                mFeedback[i].time = int32_t(mFeedback[i].time - len * 256);
            return;
        }
        // Copied out and its slot released before the message is sent, so that the ring is already
        // consistent while the report is handled.
        Feedback const due = entry;
        entry = Feedback{};
        mFeedbackRead = (mFeedbackRead + 1) % FEEDBACK_QUEUE_SIZE;
        switch (due.kind) {
        case FEEDBACK_LAUNCHED:
            // This report carries the clip's model object, whereas the message for a queued clip
            // carries its node. A launch without a clip goes out with no arguments.
            sendMessage(Track::CLIP_LAUNCHED, due.object != nullptr
                                                      ? engine::Arguments::createWithPointer(
                                                                const_cast<EngineObject*>(due.object))
                                                      : nullptr);
            break;
        case FEEDBACK_SLOT_RECORD:
            sendMessage(Track::SLOT_RECORD_STARTED, nullptr);
            break;
        case FEEDBACK_BACK_TO_ARRANGEMENT:
            sendMessage(Track::RETURNED_TO_ARRANGEMENT, engine::Arguments::createWithBool(false));
            break;
        default:
            break;
        }
    }
}

// Audio thread.
void TrackNode::processf(engine::Context const* context) {
    // The master track's sequencers are run through processForTransport instead.
    if (!isMasterTrack())
        processSequencers(context);
    if (mPreviewNotePlayer != nullptr)
        mPreviewNotePlayer->process(context);
    // The note lanes come before the two delays that read their audio and notes, and after the
    // sequencers that feed them.
    if (mNoteLanes != nullptr)
        mNoteLanes->process(context);
    mClipAudioDelay->process(context);
    mClipNoteDelayLine->process(context);
    if (mSourceSelector != nullptr)
        mSourceSelector->processf(context);
    if (mControllerNoteDestination != nullptr)
        mControllerNoteDestination->processf(context);
    if (mHasNoteInput)
        mInputNoteMerge->process(context);
    // Runs ahead of the input switch and the live note mute, since both read its outport to learn
    // whether the input is monitored in this block.
    mAutoMonitorProcessor.processf(context);
    if (mHasAudioInput)
        mInputSwitch->process(context);
    mLiveNoteMute->process(context);
    // Clip notes pass unless the recorder takes notes without overdub.
    mClipNoteMute->setDefaultValue(mTrackRecorder == nullptr || !mTrackRecorder->isRecordingNotes() ||
                                   context->isOverdubbingWhenRecording());
    // Nothing is connected to this mute's control input, so the default value just set decides. It
    // is false, and clip notes are held back, only while the recorder takes notes with overdub
    // off.
    mClipNoteMute->process(context);
    mMainNoteMerge->process(context);
    // Stands between the two merges because it reads the main one and feeds the final one.
    if (mMidiParameters != nullptr)
        mMidiParameters->processf(context);
    if (mNoteDestination != nullptr)
        mNoteDestination->processf(context);
    mFinalNoteMerge->process(context);
    if (mNoteObserver != nullptr)
        mNoteObserver->process(context);
    // The routed audio has to be there before the sum reads it.
    if (mInputSummationPoint != nullptr)
        mInputSummationPoint->process(context);
    mInputSum->process(context);
    mClipPlayingFlagDelayLine->process(context);
    // The chain and the strip wake only for relevant input: notes, or audio that is not quiet.
    auto const* summed = static_cast<engine::AudioOutport const*>(mInputSum->getOutport(0));
    // Decides whether the strip has to wake. A quiet sum with no notes leaves both chain and strip
    // asleep, unless the chain still has a function of its own to run.
    bool relevant = !summed->getBuffer()->isQuiet(context->getLen());
    if (mDeviceChain != nullptr) {
        bool const notes = static_cast<engine::EventOutport const*>(mFinalNoteMerge->getOutport(0))->getNumEvents() > 0;
        mDeviceChain->setDeviceInputHasRelevantData(relevant, notes);
        // Asked after the chain has heard about its input, which may have woken it. A chain that
        // runs makes the strip's input relevant even when the sum is quiet, as with an instrument
        // played by notes alone.
        if (mDeviceChain->getProcessFunc().hasFunction()) {
            mDeviceChain->process(context);
            relevant = true;
        }
    }
    if (mMixer != nullptr) {
        // The strip is told only when the answer differs from what it already holds.
        if (relevant != mMixer->hasRelevantAudioInput())
            mMixer->setHasRelevantAudioInput(relevant);
        mMixer->process(context);
    }
    // After the mixer, whose mute state closes it, and after the chain, whose notes it passes; the
    // note output delay then reads its result.
    mPostFxNoteMute->process(context);
    mNoteOutputDelayLine->process(context);
    if (mNoteOutputLed != nullptr)
        mNoteOutputLed->process(context);
    // The source meter shows the live input of an armed track.
    bool const armed = mTrackSequencer != nullptr ? mTrackSequencer->isArmed() : mAutoMonitorProcessor.isArmed();
    if (mSourceMeter != nullptr && mHasAudioInput && armed)
        mSourceMeter->process(context);
    // At the end of the block, so that a report queued during it can still leave in the same block
    // when there is no processing delay.
    processGuiFeedbackQueue(context);
    if (mFeedbackNode != nullptr) {
        mFeedbackNode->process(context);
        // Published with the next block.
        if (mClipSequencer != nullptr)
            mFeedbackNode->setLoopCount(mClipSequencer->getLoopCount());
    }
}

TrackGroupNode::~TrackGroupNode() = default;

// Whatever index is asked for, the group's output is outport 0 of its master track, or null before
// that track is built.
engine::Outport* TrackGroupNode::getOutport(unsigned int) {
    return hasMasterTrack() ? mMasterTrack.getTypedChildAt(0)->getOutport(0) : nullptr;
}

TrackGroupNode::TrackGroupNode(TrackGroup const* group) : TrackOrTrackGroupNode(group) {}

// No tracks are built in this phase. initializeChildTracks does that as a separate step, so that
// the group's node exists before the nodes of its tracks.
void TrackGroupNode::init() {
    ComponentNodeWithChildren::init();
}

// Handles the group's own active state and leaves other messages to the base class. The active
// message must carry its value, as the arguments are read without a test.
void TrackGroupNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != SET_ACTIVE) {
        ComponentNodeWithChildren::onMessage(message, arguments);
        return;
    }
    bool const active = arguments->getBool(0);
    // The model sends its value even when it has not changed; this test keeps such a repeat from
    // running through all the tracks below.
    if (active == isActive())
        return;
    setActive(active);
    onActiveChanged(isParentActive());
}

// Calls the base of ComponentNodeWithChildren directly and then goes through the children itself,
// with the master track first, then main and effect tracks.
void TrackGroupNode::afterInit() {
    ComponentNode::afterInit();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        node->afterInit();
    for (EngineObjectNode* node : mMainTracks.getChildren())
        node->afterInit();
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        node->afterInit();
    // From now on doAddChildNode tells a new child about the group's activity. Until here the
    // children rely on what their constructors read from the model.
    mInitialised = true;
}

void TrackGroupNode::clearBuffers() {
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->clearBuffers();
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->clearBuffers();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->clearBuffers();
}

NodeChildContainerBase* TrackGroupNode::getChildContainer(unsigned int childType) const {
    switch (childType) {
    case MAIN_TRACKS:
        return const_cast<NodeChildContainer<TrackOrTrackGroupNode>*>(&mMainTracks);
    case EFFECT_TRACKS:
        return const_cast<NodeChildContainer<TrackNode>*>(&mEffectTracks);
    case MASTER_TRACK:
        return const_cast<NodeChildContainer<TrackNode>*>(&mMasterTrack);
    default:
        return nullptr;
    }
}

// Adds a track in the order it needs: document node, process function, then its place in the list.
// The master track is accepted here, though it cannot be removed or cleared later.
void TrackGroupNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType > MASTER_TRACK)
        QUENDA_ILLEGAL_STATE("Unknown track type");
    auto* track = static_cast<TrackOrTrackGroupNode*>(child);
    if (mDocumentNode != nullptr)
        track->setDocumentNode(mDocumentNode);
    track->configureProcessFunc();
    getChildContainer(childType)->addChild(child, index);
    // A track added to a finished group gets the activity of this moment, because its constructor
    // may have run before a change that the group has since taken over.
    if (mInitialised)
        track->onActiveChanged(canProcess());
}

void TrackGroupNode::doRemoveChildNode(unsigned int childType, EngineObjectNode* /*child*/, size_t index) {
    // The master track is refused here as in doClearChildNodes: once added it stays as long as the
    // group's node, and getOutport and getMasterTrack count on it.
    if (childType > EFFECT_TRACKS)
        QUENDA_ILLEGAL_STATE("verboten");
    getChildContainer(childType)->removeChild(index);
}

void TrackGroupNode::doClearChildNodes(unsigned int childType) {
    if (childType > EFFECT_TRACKS)
        QUENDA_ILLEGAL_STATE("verboten");
    getChildContainer(childType)->clearChildren();
}

void TrackGroupNode::setDocumentNode(MavroDocumentNode* root) {
    // The first root that is not null stays for good. A call with null before that is still passed
    // on, and later calls return without going through the children again.
    if (mDocumentNode != nullptr)
        return;
    mDocumentNode = root;
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->setDocumentNode(root);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->setDocumentNode(root);
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->setDocumentNode(root);
}

// Builds the node tree below this group from the model. A master track already in place means that
// the work is done. Only the outermost call runs afterInit, so that by the second phase all the
// tracks exist and can be routed to one another.
void TrackGroupNode::initializeChildTracks(bool runAfterInit) {
    if (hasMasterTrack())
        return;
    auto* group = dynamic_cast<TrackGroup*>(const_cast<EngineObject*>(getModelObject()));
    if (group != nullptr) {
        // The master track comes first and alone at index 0, where getOutport and getMasterTrack
        // look for it.
        if (Track* master = group->getMasterTrack())
            if (EngineObjectNode* node = master->createEngineObjectNode())
                addChildNode(MASTER_TRACK, node, 0);
        initChildType(MAIN_TRACKS, group->getOwnedMainTracksRelationship());
        initChildType(EFFECT_TRACKS, group->getOwnedEffectTracksRelationship());
    }
    // Nested groups then get their own tracks, depth first in list order.
    for (EngineObjectNode* node : mMainTracks.getChildren()) {
        auto* nested = dynamic_cast<TrackGroupNode*>(node);
        // Passes false because the afterInit of this group goes on into the nested one; running it
        // there as well would connect those tracks twice.
        if (nested != nullptr && !nested->hasMasterTrack())
            nested->initializeChildTracks(false);
    }
    if (runAfterInit)
        afterInit();
}

// Goes down through nested groups to each track's recorder, with the master track's recorder last.
void TrackGroupNode::processRecorders(engine::Context const* context) {
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->processRecorders(context);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->processRecorders(context);
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->processRecorders(context);
}

// Hands down the group's effective state, not just its own flag: if a parent is inactive, an
// active group still tells its tracks false. Nested groups repeat this for their own tracks.
void TrackGroupNode::onActiveChanged(bool parentActive) {
    TrackOrTrackGroupNode::onActiveChanged(parentActive);
    bool const effective = canProcess();
    for (EngineObjectNode* node : mMasterTrack.getChildren())
        static_cast<TrackNode*>(node)->onActiveChanged(effective);
    for (EngineObjectNode* node : mMainTracks.getChildren())
        static_cast<TrackOrTrackGroupNode*>(node)->onActiveChanged(effective);
    for (EngineObjectNode* node : mEffectTracks.getChildren())
        static_cast<TrackNode*>(node)->onActiveChanged(effective);
}

TrackNode* TrackGroupNode::getMasterTrack() const {
    // Stricter than getOutport, which answers null: callers must wait until initializeChildTracks
    // has added the master track.
    QUENDA_RELEASE_CHECK(hasMasterTrack(), "no master track");
    return mMasterTrack.getTypedChildAt(0);
}

} // namespace mvr::core
