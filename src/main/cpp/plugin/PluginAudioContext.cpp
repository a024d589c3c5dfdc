/*
 * Points an instance's channels, events, automation and transport at the memory slot of the audio
 * thread that is calling, and runs in-process instances. The constructor fixes the channel counts
 * and allocates buffers for channels the slot cannot hold. beginCallsFromAudioThread has to come
 * first: until bind has found a slot, the add methods return null and the clear methods do
 * nothing. LocalPluginAudioContext makes the actual plug-in calls, marking the calling thread as
 * the instance's audio thread around each one.
 */
#include "src/main/cpp/plugin/PluginAudioContext.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginInstance.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

namespace {

int countChannels(std::vector<base::core::SmartPtr<PluginAudioBus>> const& buses) {
    size_t count = 0;
    for (auto const& bus : buses)
        count += bus->getChannelIndices().size();
    return static_cast<int>(count);
}

} // namespace

PluginNativeAudioContext::PluginNativeAudioContext(PluginIOState* ioState, PluginAudioContext* audioContext)
    : mIOState(ioState), mAudioContext(audioContext) {
    // The context stores this object in a counted pointer, replacing any native context it held
    // before.
    if (audioContext != nullptr)
        audioContext->setNativeAudioContext(this);
}

// The buffer length is rounded up to whole groups of four samples: a block size of 130 gives (130
// + 3) & ~3 = 132, and zero or a negative size gives 0. Without an IO state there are no channels
// and no output events.
PluginAudioContext::PluginAudioContext(int blockSize, PluginIOState const* ioState)
    : mBlockSize(blockSize),
      // Engine chunks never exceed the internal block size, and a slot channel holds no more.
      mBufferLength((std::clamp(blockSize, 0, engine::core::MAX_INTERNAL_BLOCK_SIZE) + 3) & ~3),
      mMaxOutputEvents(ioState != nullptr && ioState->hasNoteOutput() ? PluginAudioThreadContext::MAX_EVENTS : 0) {
    int inputs = ioState != nullptr ? countChannels(ioState->getInputBuses()) : 0;
    int outputs = ioState != nullptr ? countChannels(ioState->getOutputBuses()) : 0;
    mInputs.assign(static_cast<size_t>(inputs), nullptr);
    mOutputs.assign(static_cast<size_t>(outputs), nullptr);
    // Six inputs and two outputs at buffer length 512 need 2 + 0 private channels, 1,024 floats.
    // The lower bound of 0 matters: a negative output count would otherwise shrink the space
    // reserved for the inputs.
    int privateInputs = std::max(0, inputs - PluginAudioThreadContext::MAX_INPUT_CHANNELS);
    int privateOutputs = std::max(0, outputs - PluginAudioThreadContext::MAX_OUTPUT_CHANNELS);
    size_t privateSamples = static_cast<size_t>(privateInputs + privateOutputs) * static_cast<size_t>(mBufferLength);
    if (privateSamples > 0) {
        mPrivateBuffers = std::make_unique<float[]>(privateSamples);
        float* next = mPrivateBuffers.get();
        // One pointer walks through the block, inputs first and then outputs, so each private
        // channel gets its own stretch of mBufferLength samples.
        for (int c = PluginAudioThreadContext::MAX_INPUT_CHANNELS; c < inputs; ++c, next += mBufferLength)
            mInputs[static_cast<size_t>(c)] = next;
        for (int c = PluginAudioThreadContext::MAX_OUTPUT_CHANNELS; c < outputs; ++c, next += mBufferLength)
            mOutputs[static_cast<size_t>(c)] = next;
    }
}

PluginAudioContext::~PluginAudioContext() = default;

void PluginAudioContext::beginCallsFromAudioThread(int threadIndex) {
    mCurrentThreadIndex = threadIndex;
    if (threadIndex != mBoundThreadIndex)
        bind(threadIndex);
}

void PluginAudioContext::endCallsFromAudioThread() {
    // The bound index stays as it is, so the next call from the same thread finds its pointers
    // ready and skips bind.
    mCurrentThreadIndex = -1;
}

void PluginAudioContext::bind(int threadIndex) noexcept {
    uint8_t* slot = PluginAudioThreadContext::get(threadIndex);
    // Leaves the earlier pointers in place. The bound index is not updated either, so the next
    // begin call with this index tries again.
    if (slot == nullptr)
        return;
    mBoundThreadIndex = threadIndex;
    // Only channels that fit the slot are redirected; those above the limit keep the private
    // buffers set by the constructor.
    int inputs = std::min(PluginAudioThreadContext::MAX_INPUT_CHANNELS, getNumInputChannels());
    for (int c = 0; c < inputs; ++c)
        mInputs[static_cast<size_t>(c)] =
            reinterpret_cast<float*>(slot + PluginAudioThreadContext::INPUT_AUDIO_OFFSET +
                                     static_cast<size_t>(c) * PluginAudioThreadContext::CHANNEL_BYTES);
    int outputs = std::min(PluginAudioThreadContext::MAX_OUTPUT_CHANNELS, getNumOutputChannels());
    for (int c = 0; c < outputs; ++c)
        mOutputs[static_cast<size_t>(c)] =
            reinterpret_cast<float*>(slot + PluginAudioThreadContext::OUTPUT_AUDIO_OFFSET +
                                     static_cast<size_t>(c) * PluginAudioThreadContext::CHANNEL_BYTES);
    mNumInputEvents = reinterpret_cast<int32_t*>(slot + PluginAudioThreadContext::INPUT_EVENT_COUNT_OFFSET);
    mInputEvents = reinterpret_cast<PluginHostEvent*>(slot + PluginAudioThreadContext::INPUT_EVENTS_OFFSET);
    // Without a note output these pointers stay null, so addOutputEvent returns null and
    // clearOutputEvents does nothing.
    if (mMaxOutputEvents > 0) {
        mNumOutputEvents = reinterpret_cast<int32_t*>(slot + PluginAudioThreadContext::OUTPUT_EVENT_COUNT_OFFSET);
        mOutputEvents = reinterpret_cast<PluginHostEvent*>(slot + PluginAudioThreadContext::OUTPUT_EVENTS_OFFSET);
    }
    mNumAutomationEvents = reinterpret_cast<int32_t*>(slot + PluginAudioThreadContext::AUTOMATION_EVENT_COUNT_OFFSET);
    mAutomationEvents =
        reinterpret_cast<PluginAutomationEvent*>(slot + PluginAudioThreadContext::AUTOMATION_EVENTS_OFFSET);
    mTransport = reinterpret_cast<PluginTransportInfo*>(slot + PluginAudioThreadContext::TRANSPORT_OFFSET);
    // Comes last because the adapter builds its tables from the channel pointers assigned above.
    if (mNativeContext)
        mNativeContext->updateChannelBuffers();
}

PluginHostEvent* PluginAudioContext::addInputEvent() noexcept {
    return addRecord(mNumInputEvents, mInputEvents, MAX_INPUT_EVENTS);
}

void PluginAudioContext::clearInputEvents() noexcept {
    if (mNumInputEvents != nullptr)
        *mNumInputEvents = 0;
}

PluginHostEvent* PluginAudioContext::addOutputEvent() noexcept {
    return addRecord(mNumOutputEvents, mOutputEvents, mMaxOutputEvents);
}

PluginAutomationEvent* PluginAudioContext::addAutomationInputEvent() noexcept {
    return addRecord(mNumAutomationEvents, mAutomationEvents, MAX_AUTOMATION_EVENTS);
}

// A count of 3 gives record 2. A count beyond the capacity gives null here and is not clamped,
// since the last record would then be unknown.
PluginAutomationEvent* PluginAudioContext::getLastAutomationInputEvent() noexcept {
    int32_t const count = readCount(mNumAutomationEvents);
    if (count <= 0 || count > MAX_AUTOMATION_EVENTS)
        return nullptr;
    return &mAutomationEvents[count - 1];
}

void PluginAudioContext::silenceAudioOutBuffers() noexcept {
    for (float* channel : mOutputs) {
        // Slot channels are null until the first successful bind. Each channel is cleared over the
        // full buffer length, which can exceed the frames of the current block.
        if (channel != nullptr)
            std::memset(channel, 0, static_cast<size_t>(mBufferLength) * sizeof(float));
    }
}

LocalPluginAudioContext::LocalPluginAudioContext(PluginInstance* instance, int blockSize, PluginIOState const* ioState)
    : PluginAudioContext(blockSize, ioState), mInstance(instance) {}

// The state becomes PROCESSING only after startProcess has returned, still within the span in
// which this thread is recorded as the audio thread.
void LocalPluginAudioContext::doStartProcessing() {
    mInstance->checkSimulatedAudioCrash();
    mInstance->setAudioThread(pthread_self());
    mInstance->startProcess();
    mInstance->setState(PluginInstance::PROCESSING);
    mInstance->clearAudioThread();
}

int LocalPluginAudioContext::doProcessAudio(unsigned frames, bool reset, bool realtime) {
    mInstance->checkSimulatedAudioCrash();
    mInstance->setAudioThread(pthread_self());
    // The result is kept in a local so that the thread record can be cleared before it is passed
    // on unchanged.
    int result = mInstance->doProcess(frames, reset, realtime);
    mInstance->clearAudioThread();
    return result;
}

// Mirrors doStartProcessing: the plug-in is stopped first, and then the state goes back to OPEN.
void LocalPluginAudioContext::doStopProcessing() {
    mInstance->checkSimulatedAudioCrash();
    mInstance->setAudioThread(pthread_self());
    mInstance->stopProcess();
    mInstance->setState(PluginInstance::OPEN);
    mInstance->clearAudioThread();
}
