/*
 * Stores each setting the application changes through the base class, then passes it to the sample
 * node as a message. The store comes first and needs no node: a node created later copies its
 * start values from the getters, so a setting survives even when its message is dropped for want
 * of a node. Only the root key and the playback path are checked on the way. The message numbers
 * and argument types must match what SingleSampleResourceNode::onMessage reads.
 */
#include "src/main/model-cpp/sampler/SingleSampleResource.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"
#include "src/main/model-cpp/sampler/SingleSampleResourceNode.h"

namespace mvr::core {

using Node = SingleSampleResourceNode;

EngineObjectNode* SingleSampleResource::doCreateNode() {
    return new Node(this);
}

void SingleSampleResource::doSetLocalPlaybackPath(base::core::String const& localPlaybackPath) {
    SingleSampleResourceBase::doSetLocalPlaybackPath(localPlaybackPath);
    engine::MediaRef* ref = nullptr;
    // The new path is already stored at this point, so a node created after a broken offset reads
    // that same path and starts without a sample, while an existing node keeps the old one.
    if (!resolvePlaybackPath(localPlaybackPath, ref))
        return;
    if (ref == nullptr) {
        // An empty path or a file that failed to load must still reach the node, as a null
        // pointer, or it would hold on to the previous file.
        sendMessage(Node::MEDIA_REF, engine::Arguments::createWithPointer(nullptr));
        return;
    }
    // A message dropped for want of a node releases the reference with its record, here.
    sendMessage(Node::MEDIA_REF, (new engine::Arguments())->addOwnedPointer(new HeldMediaRef(ref)));
}

void SingleSampleResource::doSetKeytrack(double keytrack) {
    SingleSampleResourceBase::doSetKeytrack(keytrack);
    sendMessage(Node::KEYTRACK, engine::Arguments::createWithDouble(keytrack));
}

void SingleSampleResource::doSetRootKey(int32_t rootKey) {
    // The check runs before the store, so a refused key leaves resource and node on the same old
    // value: 127 passes, 128 changes neither.
    if (!isWithinLimits("root_key", rootKey, 0, 127))
        return;
    SingleSampleResourceBase::doSetRootKey(rootKey);
    sendMessage(Node::ROOT_KEY, engine::Arguments::createWithInt(rootKey));
}

void SingleSampleResource::doSetFineTune(double fineTune) {
    SingleSampleResourceBase::doSetFineTune(fineTune);
    sendMessage(Node::FINE_TUNE, engine::Arguments::createWithDouble(fineTune));
}

void SingleSampleResource::doSetGainDb(double gainDb) {
    SingleSampleResourceBase::doSetGainDb(gainDb);
    sendMessage(Node::GAIN_DB, engine::Arguments::createWithDouble(gainDb));
}

void SingleSampleResource::doSetSampleStart(double sampleStart) {
    SingleSampleResourceBase::doSetSampleStart(sampleStart);
    sendMessage(Node::SAMPLE_START, engine::Arguments::createWithDouble(sampleStart));
}

void SingleSampleResource::doSetSampleEnd(double sampleEnd) {
    SingleSampleResourceBase::doSetSampleEnd(sampleEnd);
    sendMessage(Node::SAMPLE_END, engine::Arguments::createWithDouble(sampleEnd));
}

void SingleSampleResource::doSetLoopStart(double loopStart) {
    SingleSampleResourceBase::doSetLoopStart(loopStart);
    sendMessage(Node::LOOP_START, engine::Arguments::createWithDouble(loopStart));
}

void SingleSampleResource::doSetLoopEnd(double loopEnd) {
    SingleSampleResourceBase::doSetLoopEnd(loopEnd);
    sendMessage(Node::LOOP_END, engine::Arguments::createWithDouble(loopEnd));
}

void SingleSampleResource::doSetLoopCrossfadeLength(double loopCrossfadeLength) {
    SingleSampleResourceBase::doSetLoopCrossfadeLength(loopCrossfadeLength);
    sendMessage(Node::LOOP_CROSSFADE_LENGTH, engine::Arguments::createWithDouble(loopCrossfadeLength));
}

void SingleSampleResource::doSetLoopMode(LoopMode* loopMode) {
    SingleSampleResourceBase::doSetLoopMode(loopMode);
    // No loop mode travels as 0, the same fallback the node's constructor uses, so both ways of
    // setting it agree.
    sendMessage(Node::LOOP_MODE, engine::Arguments::createWithInt(loopMode ? loopMode->getId() : 0));
}

void SingleSampleResource::doSetReverse(bool reverse) {
    SingleSampleResourceBase::doSetReverse(reverse);
    sendMessage(Node::REVERSE, engine::Arguments::createWithBool(reverse));
}

} // namespace mvr::core
