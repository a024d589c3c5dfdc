/*
 * Carries a transport's state between the application and its node. A change from the application
 * runs a doSet hook, which lets the base class store the value and then sends it on as a message;
 * onMessage takes the node's reports the other way, into attribute setters and operation calls.
 * Starting takes several steps: requestTransportStart leads to an announcement,
 * transportReadyToStart passes the go-ahead to the node, and the node reports back once it really
 * plays. Positions are doubles in beats on this side and fixed-point beat times, 2^32 to the beat,
 * on the node's side.
 */
#include "src/main/model-cpp/transport/Transport.h"

#include "model-gen/mavro_core/TempoValueAtomBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/TransportNode.h"

#include <cmath>
#include <limits>

namespace mvr::core {

namespace {

// A double attribute is stored only when the two values compare as ordered and unequal.
bool differs(double stored, double value) {
    // A NaN on either side counts as no difference, so a NaN from the application never replaces
    // the stored value, although the setters below still send their message.
    return !std::isunordered(stored, value) && stored != value;
}

} // namespace

engine::BeatTime beatsToBeatTime(double beats) {
    // Outside values come from the application: a NaN or an out-of-range position must not reach the
    // conversion, whose result would be undefined.
    if (std::isnan(beats))
        return 0;
    // Scaling by a power of two only changes the exponent, so no precision is lost here: 1.5 beats
    // become 6442450944 units. A huge or infinite input is caught by the two comparisons that
    // follow.
    double const units = beats * 4294967296.0;
    // As a double this literal is 2^63, one more than the largest beat time, so the comparison has
    // to include equality. The limit is reached at 2147483648 beats.
    if (units >= 9223372036854775807.0)
        return std::numeric_limits<engine::BeatTime>::max();
    if (units <= -9223372036854775808.0)
        return std::numeric_limits<engine::BeatTime>::min();
    return engine::BeatTime(units);
}

EngineObjectNode* Transport::doCreateNode() {
    auto* node = new TransportNode(this);
    // The flag is copied once, so markAsPreviewPlayerTransport has to be called before the node is
    // created. A later call would change doSetIsPlaying here but not the node.
    if (mIsPreviewPlayerTransport)
        node->setIsPreviewTransport(true);
    return node;
}

void Transport::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case TransportNode::REPORT_PLAYBACK_START_TIME:
        setPlaybackStartTime(double(arguments->getBeatTime(0)) / 4294967296.0);
        break;
    case TransportNode::REPORT_TRANSPORT_STARTING:
        transportStarting();
        break;
    case TransportNode::REPORT_TRANSPORT_STARTED:
        transportStarted();
        break;
    case TransportNode::REPORT_TRANSPORT_STOPPED:
        transportStopped();
        break;
    // The node changes recording on its own at punch points, at the end of a pre-roll and on a
    // queued launch, and the attribute follows through this report.
    case TransportNode::REPORT_RECORD:
        setRecord(arguments->getBool(0));
        break;
    case TransportNode::REPORT_WRITE_ARRANGER_AUTOMATION:
        setWriteArrangerAutomation(arguments->getBool(0));
        break;
    case TransportNode::REPORT_JUMPED_TO_QUEUED_POSITION:
        engineJumpedToQueuedPosition();
        break;
    default:
        break;
    }
}

void Transport::doSetPlaybackStartTime(double playbackStartTime) {
    if (differs(getPlaybackStartTime(), playbackStartTime))
        TransportBase::doSetPlaybackStartTime(playbackStartTime);
    // Sent even when the value is unchanged: a stopped node may stand somewhere else than its
    // start position, and receiving the same start again moves it back there.
    sendMessage(TransportNode::SET_PLAYBACK_START_TIME,
                engine::Arguments::createWithBeatTime(beatsToBeatTime(playbackStartTime)));
}

void Transport::doSetPlaybackStartTimeInSeconds(double playbackStartTimeInSeconds) {
    if (differs(getPlaybackStartTimeInSeconds(), playbackStartTimeInSeconds))
        TransportBase::doSetPlaybackStartTimeInSeconds(playbackStartTimeInSeconds);
    sendMessage(TransportNode::SET_PLAYBACK_START_TIME_IN_SECONDS,
                engine::Arguments::createWithDouble(playbackStartTimeInSeconds));
}

void Transport::doSetPlaybackStopAfterDuration(double playbackStopAfterDuration) {
    if (differs(getPlaybackStopAfterDuration(), playbackStopAfterDuration))
        TransportBase::doSetPlaybackStopAfterDuration(playbackStopAfterDuration);
    // The duration is in beats and the node converts it to beat time. Zero or less means no limit,
    // since the node tests for a value above zero.
    sendMessage(TransportNode::SET_PLAYBACK_STOP_AFTER_DURATION,
                engine::Arguments::createWithDouble(playbackStopAfterDuration));
}

void Transport::doSetLoopStartTimeInSeconds(double loopStartTimeInSeconds) {
    if (differs(getLoopStartTimeInSeconds(), loopStartTimeInSeconds))
        TransportBase::doSetLoopStartTimeInSeconds(loopStartTimeInSeconds);
    sendMessage(TransportNode::SET_LOOP_START_TIME_IN_SECONDS,
                engine::Arguments::createWithDouble(loopStartTimeInSeconds));
}

void Transport::doSetIsPlaying(bool isPlaying) {
    TransportBase::doSetIsPlaying(isPlaying);
    // The document's transport starts and stops through the audio device, never through this attribute.
    if (mIsPreviewPlayerTransport)
        sendMessage(TransportNode::SET_IS_PLAYING, engine::Arguments::createWithBool(isPlaying));
}

void Transport::doSetRecord(bool record) {
    TransportBase::doSetRecord(record);
    // While playing, the node starts or stops recording at once; while stopped, it only arms
    // recording for the next start.
    sendMessage(TransportNode::SET_RECORD, engine::Arguments::createWithBool(record));
}

void Transport::doSetPunchIn(bool punchIn) {
    TransportBase::doSetPunchIn(punchIn);
    sendMessage(TransportNode::SET_PUNCH_IN, engine::Arguments::createWithBool(punchIn));
}

void Transport::doSetPunchOut(bool punchOut) {
    TransportBase::doSetPunchOut(punchOut);
    sendMessage(TransportNode::SET_PUNCH_OUT, engine::Arguments::createWithBool(punchOut));
}

void Transport::doSetWriteArrangerAutomation(bool writeArrangerAutomation) {
    TransportBase::doSetWriteArrangerAutomation(writeArrangerAutomation);
    sendMessage(TransportNode::SET_WRITE_ARRANGER_AUTOMATION, engine::Arguments::createWithBool(writeArrangerAutomation));
}

void Transport::doSetWriteClipLauncherAutomation(bool writeClipLauncherAutomation) {
    TransportBase::doSetWriteClipLauncherAutomation(writeClipLauncherAutomation);
    sendMessage(TransportNode::SET_WRITE_CLIP_LAUNCHER_AUTOMATION,
                engine::Arguments::createWithBool(writeClipLauncherAutomation));
}

void Transport::doSetAutomationWriteMode(AutomationWriteMode* automationWriteMode) {
    TransportBase::doSetAutomationWriteMode(automationWriteMode);
    // A missing mode is sent as ordinal 0.
    int const ordinal = automationWriteMode ? automationWriteMode->get() : 0;
    sendMessage(TransportNode::SET_AUTOMATION_WRITE_MODE, engine::Arguments::createWithInt(ordinal));
}

void Transport::doSetOverdubWhenRecording(bool overdubWhenRecording) {
    TransportBase::doSetOverdubWhenRecording(overdubWhenRecording);
    sendMessage(TransportNode::SET_OVERDUB_WHEN_RECORDING, engine::Arguments::createWithBool(overdubWhenRecording));
}

void Transport::doSetOverdubPlayingLauncherClips(bool overdubPlayingLauncherClips) {
    TransportBase::doSetOverdubPlayingLauncherClips(overdubPlayingLauncherClips);
    sendMessage(TransportNode::SET_OVERDUB_PLAYING_LAUNCHER_CLIPS,
                engine::Arguments::createWithBool(overdubPlayingLauncherClips));
}

void Transport::doSetQueuedArrangerLaunchPosition(double queuedArrangerLaunchPosition) {
    if (differs(getQueuedArrangerLaunchPosition(), queuedArrangerLaunchPosition))
        TransportBase::doSetQueuedArrangerLaunchPosition(queuedArrangerLaunchPosition);
    // The quantized flag has no message of its own; it travels with the position.
    auto* arguments = new engine::Arguments();
    // The node reads these by index, the position at 0 and the flag at 1, so the order must match
    // on both sides. A negative position leaves nothing queued.
    arguments->addDouble(queuedArrangerLaunchPosition)->addBool(getQueuedArrangerLaunchPositionIsQuantized());
    sendMessage(TransportNode::SET_QUEUED_ARRANGER_LAUNCH_POSITION, arguments);
}

void Transport::doSetPreRollOnTransportStart(int32_t preRollOnTransportStart) {
    TransportBase::doSetPreRollOnTransportStart(preRollOnTransportStart);
    sendMessage(TransportNode::SET_PRE_ROLL, engine::Arguments::createWithInt(preRollOnTransportStart));
}

void Transport::requestTransportStart() {
    engine::Engine* engine = engine::Engine::getInstance();
    // The result is null without an engine, without a device or with a device of another class,
    // and all three take the same path below.
    auto* device = engine ? dynamic_cast<preferences::AudioHostApiIoDevice*>(engine->getDevice()) : nullptr;
    if (device != nullptr)
        device->requestTransportStart(this);
    else
        // What every device does by default: announce the start at once.
        transportStarting();
}

void Transport::transportReadyToStart() {
    sendMessage(TransportNode::TRANSPORT_READY_TO_START, nullptr);
}

void Transport::requestTransportStop() {
    // Nothing changes on this side yet. The node stops, possibly by way of the device, and its
    // stopped report then calls transportStopped.
    sendMessage(TransportNode::REQUEST_TRANSPORT_STOP, nullptr);
}

// Leaving Link: the transport node switches its source first, then the Link session ends.
void Transport::requestSynchronizeToHost() {
    sendMessage(TransportNode::SYNCHRONIZE_TO_HOST, nullptr);
    if (AbletonLinkComponent* link = getAbletonLinkComponent())
        link->deactivateLink();
}

void Transport::requestSynchronizeToMidiClockBeat() {
    sendMessage(TransportNode::SYNCHRONIZE_TO_MIDI_CLOCK_BEAT, nullptr);
    if (AbletonLinkComponent* link = getAbletonLinkComponent())
        link->deactivateLink();
}

// The session starts at the document's tempo before the transport node follows it.
void Transport::requestSynchronizeToAbletonLink() {
    if (AbletonLinkComponent* link = getAbletonLinkComponent()) {
        TempoValueAtomBase const* tempo = getTempo();
        // 120 stands in when the document has no tempo atom. Without a Link component the message
        // below is still sent, and the node keeps using its own tempo because it finds no session
        // online.
        link->activateLink(tempo ? tempo->getValue() : 120.0);
    }
    sendMessage(TransportNode::SYNCHRONIZE_TO_ABLETON_LINK, nullptr);
}

} // namespace mvr::core
