/*
 * Carries out on the model what the audio side reports while a track records. onMessage() decodes
 * numbered messages and either collects their data in a TrackRecorderBuffer or calls a recording
 * operation, often after sending the collected changes. The buffer is made on demand and removed
 * when a recording step closes. A list of objects being deleted keeps late messages from touching
 * parameters that are about to vanish, and the remaining methods pass settings to the node and
 * file results back to the model.
 */
#include "src/main/model-cpp/recording/TrackRecorder.h"

#include "pindra/client/Client.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/matrix/MatrixSlot.h"
#include "model-gen/mavro_core/RecordingMode.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/TrackRecorderBuffer.h"
#include "src/main/model-cpp/timeline/NoteClipEvent.h"
#include "src/main/model-cpp/timeline/TemporalEvent.h"

#include <algorithm>
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

namespace mvr::core {

namespace {

double beats(engine::Arguments const* arguments, size_t slot) {
    return double(arguments->getBeatTime(slot)) * (1.0 / 4294967296.0);
}

// The model object of a node pointer in the message.
template <typename T>
T* objectOf(engine::Arguments const* arguments, size_t slot) {
    // Gives null when the slot holds no engine node or the node's model object is of another type,
    // so callers may receive null.
    auto* node = dynamic_cast<EngineObjectNode*>(arguments->doGetNodePointer(slot));
    if (node == nullptr)
        return nullptr;
    return dynamic_cast<T*>(const_cast<EngineObject*>(node->getModelObject()));
}

} // namespace

TrackRecorder::TrackRecorder() = default;
TrackRecorder::~TrackRecorder() = default;

bool TrackRecorder::beforeDestruction() {
    removeBuffer();
    // The delete listener is registered only while the list has entries, so an empty list means
    // there is nothing to unregister.
    if (!mObjectsBeingDeleted.empty()) {
        if (NodeManager* manager = nodeManager())
            manager->removeDeleteEngineObjectListener(&mDeleteListener);
        mObjectsBeingDeleted.clear();
    }
    return TrackRecorderBase::beforeDestruction();
}

// Creates the buffer on first use and registers it with the client. Without a client the result is
// null, which callers must check.
TrackRecorderBuffer* TrackRecorder::getBuffer() {
    if (mBuffer == nullptr) {
        pindra::client::Client* client = pindra::client::Client::get(this);
        if (client == nullptr)
            return nullptr;
        mBuffer = new TrackRecorderBuffer(client, this);
        client->addCustomBuffer(mBuffer.get());
    }
    return mBuffer.get();
}

void TrackRecorder::removeBuffer() {
    if (mBuffer == nullptr)
        return;
    // Unregistering needs the buffer pointer, so it comes before the pointer is reset. With no
    // client left, only the reset happens.
    if (pindra::client::Client* client = pindra::client::Client::get(this))
        client->removeCustomBuffer(mBuffer.get());
    mBuffer = nullptr;
}

bool TrackRecorder::canObjectHaveDataThatExistsInRecordingBuffer(pindra::core::ModelObject* object) {
    // This test comes first so that a TemporalEvent is refused even if it is an EngineObject as
    // well.
    if (dynamic_cast<TemporalEvent*>(object) != nullptr)
        return false;
    return dynamic_cast<EngineObject*>(object) != nullptr;
}

void TrackRecorder::aboutToDeleteObjectHierachyBelowTrack(pindra::core::ModelObject* object) {
    if (!canObjectHaveDataThatExistsInRecordingBuffer(object))
        return;
    // Requests already collected for the object are withdrawn at once; the list entry made below
    // then holds off later messages about it.
    if (mBuffer != nullptr)
        mBuffer->removeRequestsForObjectBeingDeleted(object);
    // Tested before the object is added, so that the listener is registered once for the first
    // entry and not again for further ones.
    if (mObjectsBeingDeleted.empty())
        if (NodeManager* manager = nodeManager())
            manager->addDeleteEngineObjectListener(&mDeleteListener);
    if (std::find(mObjectsBeingDeleted.begin(), mObjectsBeingDeleted.end(), object) == mObjectsBeingDeleted.end())
        mObjectsBeingDeleted.push_back(object);
}

// Takes a deleted object off the list and returns whether other deletions are still awaited. An
// object that was never listed changes nothing.
bool TrackRecorder::willDeleteEngineObject(EngineObject* object) {
    auto found = std::find(mObjectsBeingDeleted.begin(), mObjectsBeingDeleted.end(), object);
    if (found != mObjectsBeingDeleted.end())
        mObjectsBeingDeleted.erase(found);
    return !mObjectsBeingDeleted.empty();
}

// Walks up through the parents, because only the top of a deleted hierarchy is listed: a parameter
// two levels below a listed object still counts as being deleted.
bool TrackRecorder::isObjectBeingDeletedFromTrack(pindra::core::ModelObject const* object) const {
    for (pindra::core::ModelObject const* at = object; at != nullptr; at = at->getParent())
        if (std::find(mObjectsBeingDeleted.begin(), mObjectsBeingDeleted.end(), at) != mObjectsBeingDeleted.end())
            return true;
    return false;
}

// The argument slots of each case must match what the sender packs. Steps opened in cases 0, 10,
// 12, 30, 32 and 38 are closed in 1, 11, 13, 31, 33 and 41. Where sendChanges() precedes an
// operation, the changes collected so far go out ahead of it, so the model sees both in the order
// they happened.
void TrackRecorder::onMessage(unsigned int message, engine::Arguments const* a) {
    TrackRecorderBuffer* buffer = getBuffer();
    // Message 5 is the one case that reads no arguments, so it alone may come without them.
    if (buffer == nullptr || (a == nullptr && message != 5))
        return;
    // Messages about a parameter that is being deleted are dropped.
    if ((message == 25 || message == 27 || message == 39 || message == 40 || message == 43) &&
        isObjectBeingDeletedFromTrack(static_cast<ValueAtom*>(a->getPointer(0))))
        return;
    switch (message) {
    case 0:
        buffer->openStep();
        buffer->sendChanges();
        startRecording(beats(a, 0));
        break;
    case 1:
        buffer->sendChanges();
        stopRecording(beats(a, 0));
        // After removal the local buffer pointer must not be used again; the next message gets a
        // new buffer from getBuffer().
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 2:
        buffer->sendChanges();
        // An extend still pending from an earlier clip must not be applied to the clip that starts
        // here.
        buffer->clearPendingExtend();
        startRecordingInstrumentClip(beats(a, 0));
        break;
    case 3:
        buffer->sendChanges();
        // The clip gets its final extent while it is still being recorded; the pending extend is
        // then obsolete and is cleared.
        extendRecordingClip(beats(a, 0));
        stopRecordingInstrumentClip();
        buffer->clearPendingExtend();
        break;
    case 4:
        buffer->sendChanges();
        // Argument 3 goes to both the model operation and the buffer, so the two refer to the same
        // audio file.
        startRecordingAudioFile(a->getInt(0), objectOf<EngineRecordedFileNameProvider>(a, 1), a->getInt(2),
                                a->getInt(3), a->getInt(4));
        buffer->startAudioFile(a->getInt(3));
        break;
    case 5:
        buffer->sendChanges();
        stopRecordingAudioFile();
        break;
    case 6:
        buffer->sendChanges();
        buffer->clearPendingExtend();
        startRecordingAudioClip(a->getInt(0), beats(a, 1), a->getInt(2), beats(a, 3), a->getDouble(4));
        break;
    case 7:
        buffer->addWarpMarker(beats(a, 0), a->getDouble(1), 0);
        break;
    case 8:
        buffer->sendChanges();
        buffer->clearPendingExtend();
        stopRecordingAudioClip(a->getInt(0), beats(a, 1), beats(a, 2), a->getDouble(3));
        break;
    case 9:
        // Only the position is noted here, and a later message replaces it. Cases 2, 3, 6 and 8
        // clear it when a clip starts or stops.
        buffer->setPendingExtend(beats(a, 0));
        break;
    case 10:
        buffer->openStep();
        buffer->sendChanges();
        buffer->clearPendingLauncherDuration();
        startRecordingInstrumentSlot(beats(a, 0), objectOf<MatrixSlot>(a, 1));
        break;
    case 11:
        // The order matters: automations are ended first so that their ends are part of the
        // changes sent, and are dropped only after sending. Cases 13, 31 and 33 follow the same
        // pattern.
        buffer->endClipAutomations();
        buffer->sendChanges();
        buffer->dropClipAutomations();
        stopRecordingInstrumentSlot(beats(a, 0));
        buffer->clearPendingLauncherDuration();
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 12:
        buffer->openStep();
        buffer->sendChanges();
        startRecordingAudioSlot(a->getInt(0), beats(a, 1), objectOf<MatrixSlot>(a, 2), a->getInt(3), beats(a, 4),
                                a->getDouble(5));
        buffer->clearPendingLauncherDuration();
        break;
    case 13:
        buffer->endClipAutomations();
        buffer->sendChanges();
        buffer->dropClipAutomations();
        stopRecordingAudioSlot(a->getInt(0), beats(a, 1), beats(a, 2), a->getDouble(3));
        buffer->clearPendingLauncherDuration();
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 14:
        buffer->setPendingLauncherDuration(beats(a, 0));
        break;
    case 15:
        buffer->startInstrumentNote(static_cast<RecordingMode*>(a->getPointer(0)), beats(a, 1), a->getInt(2),
                                    a->getInt(3), a->getInt(4), a->getFloat(5));
        break;
    case 16:
        buffer->endInstrumentNote(static_cast<RecordingMode*>(a->getPointer(0)), beats(a, 1), a->getInt(2),
                                  a->getFloat(3));
        break;
    case 17:
        buffer->setNoteLength(static_cast<RecordingMode*>(a->getPointer(0)), a->getInt(1), beats(a, 2));
        break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
        // The message number selects the expression: 20 gives value 0, 22 gives 2 and 24 gives 4,
        // so these case numbers and the Expression enum must keep the same order.
        buffer->addNoteExpression(static_cast<RecordingMode*>(a->getPointer(0)),
                                  TrackRecorderBuffer::Expression(message - 20), beats(a, 1), a->getInt(2),
                                  double(a->getFloat(3)));
        break;
    case 25:
        buffer->writeClipAutomation(static_cast<ValueAtom*>(a->getPointer(0)), beats(a, 1), a->getDouble(2));
        break;
    case 27:
        buffer->endWriteClipAutomationForParameter(static_cast<ValueAtom*>(a->getPointer(0)), beats(a, 1));
        break;
    case 34:
        buffer->extendClipAutomations(beats(a, 0));
        break;
    case 39:
        buffer->sendChanges();
        startRecordingTrackAutomationForParam(static_cast<ValueAtom*>(a->getPointer(0)), a->getDouble(1));
        break;
    case 40:
        buffer->sendChanges();
        startRecordingClipAutomationForParam(static_cast<ValueAtom*>(a->getPointer(0)), a->getDouble(1));
        break;
    case 43:
        buffer->writeTrackAutomation(static_cast<ValueAtom*>(a->getPointer(0)), beats(a, 1), a->getDouble(2));
        break;
    case 45:
        buffer->endWriteTrackAutomationForParameter(static_cast<ValueAtom*>(a->getPointer(0)), beats(a, 1));
        break;
    case 26:
        // Passes the position and the number straight to the operation, without going through the
        // buffer.
        writeLauncherClipAutomationFromMidi(beats(a, 0), a->getInt(1));
        break;
    case 28:
        buffer->sendChanges();
        buffer->startLauncherClipOnArrangement();
        startRecordingLauncherClipOnArrangement(beats(a, 0), beats(a, 1), objectOf<NoteClipEvent>(a, 2), beats(a, 3));
        break;
    case 29:
        buffer->sendChanges();
        stopRecordingLauncherClipOnArrangement(beats(a, 0), beats(a, 1));
        buffer->dropLauncherClipOnArrangement();
        break;
    case 30:
        buffer->openStep();
        buffer->sendChanges();
        startLauncherClipOverdubbing(beats(a, 0), objectOf<NoteClipEvent>(a, 1));
        break;
    case 31:
        buffer->endClipAutomations();
        buffer->sendChanges();
        buffer->dropClipAutomations();
        stopLauncherClipOverdubbing(beats(a, 0));
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 32:
        buffer->openStep();
        buffer->sendChanges();
        startLauncherClipAutomationWrite(beats(a, 0), objectOf<NoteClipEvent>(a, 1));
        break;
    case 33:
        // Automations are first extended to the stop position, so that they reach it before they
        // are ended and sent.
        buffer->extendClipAutomations(beats(a, 0));
        buffer->endClipAutomations();
        buffer->sendChanges();
        buffer->dropClipAutomations();
        stopLauncherClipAutomationWrite(beats(a, 0));
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 35:
        buffer->updateLauncherClipEndOnArrangement(beats(a, 0));
        break;
    case 36:
        buffer->clearArrangementRange(beats(a, 0), beats(a, 1));
        break;
    case 38:
        buffer->openStep();
        buffer->sendChanges();
        beginTrackAutomationWrite(beats(a, 0));
        break;
    case 41:
        buffer->endTrackAutomations(beats(a, 0));
        endTrackAutomationWrite(beats(a, 0));
        if (buffer->closeStep())
            removeBuffer();
        break;
    case 42:
        // Buffer and model are both moved to the same position, so neither lags behind the other.
        buffer->extendTrackAutomations(beats(a, 0));
        extendTrackAutomationWrite(beats(a, 0));
        break;
    case 44:
        writeTrackAutomationFromMidi(beats(a, 0), a->getInt(1));
        break;
    default:
        break;
    }
}

EngineObjectNode* TrackRecorder::doCreateNode() {
    // A recorder without a client still gets a node, but with a null object manager.
    pindra::client::Client* client = pindra::client::Client::get(this);
    return new TrackRecorderNode(this, client != nullptr ? client->getObjectManager() : nullptr);
}

void TrackRecorder::doSetRecordedFileNameProvider(EngineRecordedFileNameProvider* provider) {
    TrackRecorderBase::doSetRecordedFileNameProvider(provider);
    // The message carries the provider's node and not the model object, since the recording
    // numbers are handed out there. A null provider is sent as a null node pointer.
    EngineObjectNode* providerNode = provider != nullptr ? provider->createEngineObjectNode() : nullptr;
    sendMessage(SET_FILE_NAME_PROVIDER_MESSAGE, engine::Arguments::createWithNodePointer(providerNode));
}

void TrackRecorder::simulateErrorOnRecordingAudio(int32_t when) {
    sendMessage(SIMULATE_ERROR_MESSAGE, engine::Arguments::createWithInt(when));
}

void TrackRecorder::onFinishedWritingAudioFile(int fileId, int64_t lengthInFrames,
                                               base::core::String const& errorMessage) {
    // A result that arrives when the recorder has no client is dropped, as there is no client to
    // change the model through; onErrorWritingAudioFile() does the same.
    if (pindra::client::Client::get(this) != nullptr)
        finishedWritingAudioFile(fileId, lengthInFrames, errorMessage);
}

void TrackRecorder::onErrorWritingAudioFile(base::core::String const& path, base::core::String const& errorMessage) {
    if (pindra::client::Client::get(this) != nullptr)
        errorWritingAudioFile(path, errorMessage);
}

} // namespace mvr::core
