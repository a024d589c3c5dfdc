/*
 * Runs the audio side of the buses. Source nodes offer a buffer, either their own or that of an
 * outport another node handed over; destination nodes keep a list of sources and sum the buffers
 * of those that are processing into their own output. The list is filled before init and then
 * changed by messages on the audio thread, the same thread that sums it, so it needs no lock. Per
 * chunk, a flag named first decides whether a pass overwrites the output or adds to it.
 */
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>

namespace mvr::core {

// ---- sources ----

void SelectableAudioSourceNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_RECORDING_DELAY)
        mRecordingDelay = arguments->getInt(0);
}

// The index is ignored, as there is one outport at most; null until setOutportToRepresent has been
// called.
engine::Outport* SelectableAudioSourceNode::getOutport(unsigned int) {
    return mRepresented;
}

engine::AudioBuffer const* SelectableAudioSourceNode::getBuffer() const {
    return mRepresented != nullptr ? mRepresented->getBuffer() : nullptr;
}

engine::Outport* SendAudioSourceNode::getOutport(unsigned int) {
    return mRepresented;
}

// Audio thread.
engine::AudioBuffer const* SendAudioSourceNode::getBuffer() const {
    // One muted mixer is enough to silence the send. The mute state is asked anew on each call, so
    // a change needs no message to this node.
    for (EngineObjectNode* mixer : mMixers.getChildren()) {
        // The cast gives null for a child that does not implement SendMuteState, and such a child
        // is skipped.
        auto const* state = dynamic_cast<SendMuteState const*>(mixer);
        if (state != nullptr && state->isSendMuted())
            return engine::NULLPORT_STEREO.getBuffer();
    }
    // Not muted: the send's own buffer, or null while no outport has been handed over, which a
    // destination bus skips.
    return mRepresented != nullptr ? mRepresented->getBuffer() : nullptr;
}

void SendAudioSourceNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != TRACK_MIXERS_TO_MUTE_FROM)
        unknownChildType();
    mMixers.addChild(child, index);
}

void SendAudioSourceNode::removeChildNode(unsigned int childType, EngineObjectNode*, size_t index) {
    if (childType != TRACK_MIXERS_TO_MUTE_FROM)
        unknownChildType();
    mMixers.removeChild(index);
}

void SendAudioSourceNode::clearChildNodes(unsigned int childType) {
    if (childType != TRACK_MIXERS_TO_MUTE_FROM)
        unknownChildType();
    mMixers.clearChildren();
}

// Null tells the caller that this node has no container for the type. mMixers is mutable so that
// this const method can hand out a pointer that allows changes.
NodeChildContainerBase* SendAudioSourceNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == TRACK_MIXERS_TO_MUTE_FROM ? &mMixers : nullptr;
}

// The outport has two channels whatever the bus's channel count, because processf spreads a mono
// input over both.
EngineHardwareAudioSourceNode::EngineHardwareAudioSourceNode(EngineObject const* object, uint32_t channelCount)
    : AudioSourceNode(object, channelCount), mOutput(MAX_CHUNK_FRAMES, 2) {}

// The meter's node is owned since setVuMeterNode, so it is deleted here; it may be null.
EngineHardwareAudioSourceNode::~EngineHardwareAudioSourceNode() {
    delete mVuMeter;
}

void EngineHardwareAudioSourceNode::init() {
    // Gives readers silence until the first chunk has been pulled.
    mOutput.getBuffer()->clear();
    // The meter measures this outport after every pull.
    if (mVuMeter != nullptr) {
        mVuMeter->setParentProcessable(this);
        mVuMeter->connectInport(0, &mOutput);
    }
}

engine::ProcessableAndProcessFunc EngineHardwareAudioSourceNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &EngineHardwareAudioSourceNode::processf);
}

engine::Outport* EngineHardwareAudioSourceNode::getOutport(unsigned int) {
    return &mOutput;
}

// Bytes are widened to int for the device calls. Entries past the eighth are dropped, and an empty
// routing clears mHasRouting, which makes processf output silence.
void EngineHardwareAudioSourceNode::setChannelRouting(uint8_t const* routing, size_t count) {
    mRoutedCount = static_cast<int>(std::min<size_t>(count, MAX_ROUTED_CHANNELS));
    for (int i = 0; i < mRoutedCount; ++i)
        mRouting[i] = routing[i];
    mHasRouting = count > 0;
}

// Looked up on each call, so the node follows a change of the engine's device. Null when there is
// no engine or it has no device; callers must check.
engine::IoDevice* EngineHardwareAudioSourceNode::device() const {
    if (mDevice != nullptr)
        return mDevice;
    engine::Engine* engine = engine::Engine::getInstance();
    return engine != nullptr ? engine->getDevice() : nullptr;
}

// Audio thread: mono takes its routed input on both channels, stereo one input per channel.
void EngineHardwareAudioSourceNode::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutput.getBuffer();
    engine::IoDevice* const input = device();
    uint32_t const channels = getChannelCount();
    // Device input for each output channel; -1 means unrouted.
    int wanted[2] = {-1, -1};
    if (mHasRouting && input != nullptr && channels > 0) {
        int const inputs = input->getInputChannelCount();
        for (int k = 0; k < 2; ++k) {
            // A mono bus reads slot 0 for both channels, so routing {3} gives wanted {3, 3}.
            int const slot = channels == 1 ? 0 : k;
            // On a device with two inputs, a stereo routing of {1, 5} gives wanted {1, -1}: input
            // 5 does not exist.
            if (slot < mRoutedCount && mRouting[slot] >= 0 && mRouting[slot] < inputs)
                wanted[k] = mRouting[slot];
        }
    }
    if (wanted[0] < 0 && wanted[1] < 0) {
        out->clear();
    } else {
        uint32_t const frames = std::min(context->getLen(), MAX_CHUNK_FRAMES);
        // pullInput must get two valid inputs, so an unrouted channel borrows the other's: wanted
        // {1, -1} pulls {1, 1}, and the loop below then silences the second channel.
        int pulled[2] = {wanted[0] >= 0 ? wanted[0] : wanted[1], wanted[1] >= 0 ? wanted[1] : wanted[0]};
        out->afterWrite(false);
        input->pullInput(out, pulled, 2, frames, context->getIoDeviceOffset());
        for (int k = 0; k < 2; ++k) {
            if (wanted[k] < 0)
                out->clearChannel(k, 0, static_cast<int32_t>(frames));
        }
    }
    // Runs for silent chunks too, and after the buffer is final, so the meter measures what
    // readers get.
    if (mVuMeter != nullptr)
        mVuMeter->process(context);
}

// With a correction offset of 10, input latency 64, output latency 128 and processing delay 32, a
// physical input gives 10 + 64 + 128 + 32 = 234 and a non-physical one 74. Without compensation
// the result is 32.
int EngineHardwareAudioSourceNode::getAudioRecordingLatency(int totalProcessingDelay,
                                                            int recordingCorrectionOffset) const {
    if (!mCompensateLatency)
        return totalProcessingDelay;
    engine::IoDevice* const input = device();
    // Without a usable first input there is no device latency to ask for. Only the first routed
    // input counts, also for a stereo bus.
    if (input == nullptr || !mHasRouting || mRoutedCount == 0 || mRouting[0] >= input->getInputChannelCount())
        return recordingCorrectionOffset;
    int latency = recordingCorrectionOffset + input->getInputLatencyInSamples(mRouting[0]);
    if (input->isInputPhysical(mRouting[0]))
        latency += input->getOutputLatencyInSamples() + totalProcessingDelay;
    return latency;
}

// ---- destinations ----

namespace {

// Audio thread: a mono bus takes a mono source as it is and a wider one as the mean of its first two
// channels, written (first) or added over contiguous floats, one loop per case so that each vectorises.
void foldIntoMono(float* __restrict out, engine::AudioBuffer const& in, uint32_t frames, bool first) {
    float const* __restrict s = in.data();
    uint32_t const channels = in.getChannels();
    // A compressed buffer holds one value per channel for the whole chunk, so only the first frame
    // is read: stereo 0.2 and 0.6 add 0.4 to every output frame.
    if (in.isCompressed()) {
        float const v = channels == 1 ? s[0] : (s[0] + s[1]) * 0.5f;
        for (uint32_t f = 0; f < frames; ++f)
            out[f] = first ? v : out[f] + v;
    } else if (channels == 1) {
        if (first) {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = s[f];
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] += s[f];
        }
    } else if (first) {
        for (uint32_t f = 0; f < frames; ++f)
            out[f] = (s[size_t(f) * channels] + s[size_t(f) * channels + 1]) * 0.5f;
    } else {
        for (uint32_t f = 0; f < frames; ++f)
            out[f] += (s[size_t(f) * channels] + s[size_t(f) * channels + 1]) * 0.5f;
    }
}

// Audio thread: up to four full stereo sources folded in one pass over the output, each frame's
// additions in the sources' order and each source's mean taken as foldIntoMono takes it, so the samples
// are those of one pass per source; the fixed stride lets the compiler vectorise the de-interleaving.
void foldStereoIntoMono(float* __restrict out, engine::AudioBuffer const* const* in, uint32_t count, uint32_t frames,
                        bool first) {
    // count must be at least 1, as in[0] is read unconditionally. The pointers left null are not
    // read, because the switch below picks a loop that uses exactly count sources.
    float const* __restrict a = in[0]->data();
    float const* __restrict b = count > 1 ? in[1]->data() : nullptr;
    float const* __restrict c = count > 2 ? in[2]->data() : nullptr;
    float const* __restrict d = count > 3 ? in[3]->data() : nullptr;
    auto mean = [](float const* __restrict s, uint32_t f) { return (s[2 * size_t(f)] + s[2 * size_t(f) + 1]) * 0.5f; };
    switch (count) {
    case 4:
        // On the first pass the output still holds old samples, so they are overwritten and not
        // read.
        if (first) {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = ((mean(a, f) + mean(b, f)) + mean(c, f)) + mean(d, f);
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = (((out[f] + mean(a, f)) + mean(b, f)) + mean(c, f)) + mean(d, f);
        }
        break;
    case 3:
        if (first) {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = (mean(a, f) + mean(b, f)) + mean(c, f);
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = ((out[f] + mean(a, f)) + mean(b, f)) + mean(c, f);
        }
        break;
    case 2:
        if (first) {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = mean(a, f) + mean(b, f);
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = (out[f] + mean(a, f)) + mean(b, f);
        }
        break;
    default:
        if (first) {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] = mean(a, f);
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[f] += mean(a, f);
        }
        break;
    }
}

} // namespace

// Reserves room up front, so that the first 64 sources can be inserted on the audio thread without
// an allocation.
DestinationIoBusNode::DestinationIoBusNode(EngineObject const* object) : IoBusNode(object) {
    mSources.reserve(RESERVED_SOURCES);
}

// addInitialSource does not call the hook, so the sources added before init are announced here, in
// list order.
void DestinationIoBusNode::init() {
    for (size_t i = 0; i < mSources.size(); ++i)
        onAddSource(static_cast<int>(i));
}

void DestinationIoBusNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case ADD_SOURCE: {
        // An index beyond the list appends: the model's list and this one only differ by a bug, and a
        // write past the end must not be the result.
        size_t const index = std::min(static_cast<size_t>(std::max(arguments->getInt(0), 0)), mSources.size());
        if (arguments->getCount() >= 3 && arguments->getPointer(2) != nullptr) {
            // The sources move into the larger list; the old one goes back to the object-manager thread.
            auto* larger = static_cast<ChildList*>(arguments->getPointer(2));
            // The new list must have room for one more than the current sources, or the insert
            // below would allocate. With 64 sources a capacity of 64 is refused and 65 accepted;
            // the list is retired either way.
            if (larger->children.capacity() > mSources.size()) {
                larger->children.assign(mSources.begin(), mSources.end());
                mSources.swap(larger->children);
            }
            NodeManager::retire(larger);
        }
        mSources.insert(mSources.begin() + static_cast<std::ptrdiff_t>(index),
                        static_cast<EngineObjectNode*>(arguments->doGetNodePointer(1)));
        // Called after the insert, so the hook finds the new source at this index.
        onAddSource(static_cast<int>(index));
        break;
    }
    case REMOVE_SOURCE: {
        int const index = arguments->getInt(0);
        // An index outside the list is ignored, as erasing there would be undefined behaviour.
        if (index < 0 || static_cast<size_t>(index) >= mSources.size())
            break;
        // Called before the erase, while getSourceAt(index) still returns the source that is
        // leaving.
        onRemoveSource(index);
        mSources.erase(mSources.begin() + index);
        break;
    }
    case CLEAR_SOURCES:
        // The list stays whole until every hook has run, so each index is still valid in its call.
        for (size_t i = 0; i < mSources.size(); ++i)
            onRemoveSource(static_cast<int>(i));
        mSources.clear();
        break;
    default:
        break;
    }
}

// A bus with no channels still gets a one-channel buffer, so that its outport has something to
// clear and offer.
AudioDestinationNode::AudioDestinationNode(EngineObject const* object, uint32_t channelCount)
    : DestinationIoBusNode(object), mChannelCount(channelCount),
      mOutput(MAX_CHUNK_FRAMES, channelCount == 0 ? 1 : channelCount) {}

engine::ProcessableAndProcessFunc AudioDestinationNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AudioDestinationNode::processf);
}

engine::Outport* AudioDestinationNode::getOutport(unsigned int) {
    return &mOutput;
}

void AudioDestinationNode::stopProcessing() {
    DestinationIoBusNode::stopProcessing();
    // Otherwise the outport would keep offering the last chunk's sum after processing stops.
    mOutput.getBuffer()->clear();
}

// Null also covers a null node, a node that is not an audio source and a source whose own buffer
// is null. The summing loops skip all of these alike.
engine::AudioBuffer const* AudioDestinationNode::getBufferForSource(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= getSourceCount())
        return nullptr;
    EngineObjectNode const* node = getSourceAt(static_cast<size_t>(index));
    auto const* source = node != nullptr ? node->asAudioSourceNode() : nullptr;
    if (source == nullptr || !source->isProcessing())
        return nullptr;
    return source->getBuffer();
}

void AudioDestinationNode::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutput.getBuffer();
    uint32_t const frames = std::min(context->getLen(), MAX_CHUNK_FRAMES);
    // Stays true until something has been written; it picks overwriting over adding and, at the
    // end, tells whether the output must be cleared.
    bool first = true;
    // A bus without channels ("unsupported") stays silent.
    if (mChannelCount > 0 && out->getChannels() >= 2) {
        // Four sources per pass over the output, added in the sources' order.
        engine::AudioBuffer const* held[4];
        uint32_t count = 0;
        for (size_t i = 0; i < getSourceCount(); ++i) {
            engine::AudioBuffer const* in = getBufferForSource(static_cast<int>(i));
            if (in == nullptr)
                continue;
            held[count++] = in;
            if (count == 4) {
                out->sumOf(held, count, frames, !first);
                first = false;
                count = 0;
            }
        }
        // The remainder: six sources make one pass of four that overwrites and one of two that
        // adds.
        if (count > 0) {
            out->sumOf(held, count, frames, !first);
            first = false;
        }
    } else {
        // Full stereo sources go four to a pass; any other source ends the group and folds on its own.
        engine::AudioBuffer const* held[4];
        uint32_t count = 0;
        auto flush = [&] {
            // Guards foldStereoIntoMono, which needs at least one source, and keeps first
            // unchanged when nothing is held.
            if (count == 0)
                return;
            if (first)
                out->afterWrite(false);
            foldStereoIntoMono(out->data(), held, count, frames, first);
            first = false;
            count = 0;
        };
        // With a channel count of 0 the loop never runs, first stays true and the output is
        // cleared below.
        for (size_t i = 0; mChannelCount > 0 && i < getSourceCount(); ++i) {
            engine::AudioBuffer const* in = getBufferForSource(static_cast<int>(i));
            if (in == nullptr)
                continue;
            if (!in->isCompressed() && in->getChannels() == 2) {
                held[count++] = in;
                if (count == 4)
                    flush();
                continue;
            }
            // The held sources come earlier in the list, so they are added first to keep the order
            // of additions. Stereo, stereo, mono, stereo makes three passes: two together, the
            // mono one, then the last.
            flush();
            if (first)
                out->afterWrite(false);
            foldIntoMono(out->data(), *in, frames, first);
            first = false;
        }
        flush();
    }
    // No source delivered a buffer, so the previous chunk's sum must be wiped.
    if (first)
        out->clear();
}

} // namespace mvr::core
