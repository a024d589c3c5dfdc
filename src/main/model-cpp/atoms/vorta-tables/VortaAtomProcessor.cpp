/*
 * Runs one voice's copy of the compiled component, chunk by chunk. swapComponentInterface()
 * installs the copy, looks up the ports its descriptor names and has the process function chosen
 * again. processf() then builds arrays of buffer pointers and event records on the stack, calls
 * the component and turns its constant-output mask and event counts back into buffer state. Event
 * records are filled by prepareOutEvents() before a call and written back by commitOutEvents()
 * after it, with growEventBuffer() as the callback in between. While a test case is being
 * recorded, inputs are noted before the call and outputs after it.
 */
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomProcessor.h"

#include "app/vorta/src/main/cpp/model/ExecutionTestAudio.h"
#include "app/vorta/src/main/cpp/model/ExecutionTestEvent.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/atoms/vorta-tables/VortaAtomNode.h"

#include <cmath>
#include <cstring>

namespace mvr::common_atoms {

namespace {

using EventPort = vorta::ComponentInterface::EventPort;

// What every unconnected audio input reads: 64 frames of stereo, or 128 of mono.
alignas(32) float const ZEROS[128] = {};

engine::EventBufferBase* outputBufferOf(engine::Processor& processor, int32_t index) {
    auto* outport = dynamic_cast<engine::EventOutport*>(processor.getOutport(unsigned(index)));
    return outport ? outport->getEventBuffer() : nullptr;
}

// The channel count the component declares for a port, or the buffer's.
int32_t channelsOf(std::vector<int32_t> const& declared, size_t index, int32_t fallback) {
    return index < declared.size() && declared[index] > 0 ? declared[index] : fallback;
}

// One block of one audio port: a constant port (compressed, or unconnected) holds one frame, a full one
// every frame of the block.
std::vector<float> samplesOf(void const* data, bool constant, int32_t channels, int32_t frames) {
    auto const* first = static_cast<float const*>(data);
    // Two channels and 64 frames give 128 floats for a full port and 2 for a constant one.
    size_t const count = size_t(channels) * size_t(constant ? 1 : frames);
    return first != nullptr ? std::vector<float>(first, first + count) : std::vector<float>(count, 0.0f);
}

} // namespace

std::atomic<long> VortaAtomProcessor::sGrowthCount{0};

VortaAtomProcessor::VortaAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    for (unsigned i = 0; i < numOutports(); ++i)
        if (auto* outport = dynamic_cast<engine::EventOutport*>(getOutport(i)))
            if (outport->getEventBuffer() != nullptr)
                outport->getEventBuffer()->reserve(RESERVED_OUTPUT_EVENTS);
}

VortaAtomProcessor::~VortaAtomProcessor() {
    // Destroyed on the object-manager thread: the case goes with it.
    delete mRecording;
}

void VortaAtomProcessor::onMessage(unsigned int id, engine::Arguments const*) {
    // The component itself arrives through the node (swapComponentInterface).
    if (id == BEGIN_RECORD_MESSAGE)
        beginRecord();
    else if (id == END_RECORD_MESSAGE)
        endRecord();
}

// retire() takes the case over, so it must not be deleted or used here afterwards.
void VortaAtomProcessor::dropRecording() {
    if (mRecording != nullptr)
        mvr::core::NodeManager::retire(mRecording);
    mRecording = nullptr;
}

void VortaAtomProcessor::beginRecord() {
    dropRecording();
    mRecording = new RecordedTestCase;
    mRecording->testCase = vorta_test::ExecutionTestCase::create();
    // Index 0 makes recordInputs() reset the component at the next processed block, so recording
    // may begin before a component is installed.
    mRecordedBlock = 0;
}

void VortaAtomProcessor::endRecord() {
    dropRecording();
    mRecordedBlock = -1;
}

vorta_test::ExecutionTestCase* VortaAtomProcessor::getRecordedTestCase() const {
    return mRecording != nullptr ? mRecording->testCase.get() : nullptr;
}

void VortaAtomProcessor::recordInputs(vorta::ComponentInterface::ProcessContext const& call, size_t audioIn,
                                      size_t eventIn) {
    vorta::ComponentInterface::Descriptor const* d = mInterface->getDescriptor();
    vorta_test::ExecutionTestCase* testCase = mRecording->testCase.get();
    // The case starts from the component's first state; later blocks go on from where the last one left.
    if (mRecordedBlock == 0)
        mInterface->reset();
    for (size_t i = 0; i < audioIn; ++i) {
        // Bit i belongs to the i-th entry of the component's input list, not to the processor's
        // port number: a mask of 5 marks entries 0 and 2 as constant.
        bool const constant = (call.compressedInputMask & (uint64_t(1) << i)) != 0;
        int32_t const channels = channelsOf(d->audioInputChannelCounts, i, 1);
        testCase->addAudioIn(
            vorta_test::ExecutionTestAudio::create(int32_t(i), mRecordedBlock, constant, channels,
                                                   samplesOf(call.audioInputs[i], constant, channels, d->blockSize))
                .get());
    }
    for (size_t k = 0; k < eventIn; ++k) {
        EventPort const& port = call.eventInputs[k];
        std::vector<unsigned char> payload(size_t(port.count) * (size_t(port.eventSize) + 4), 0);
        testCase->addEventIn(vorta_test::ExecutionTestEvent::create(int32_t(k), mRecordedBlock, payload,
                                                                    int32_t(port.eventSize), int32_t(port.count))
                                 .get());
    }
}

void VortaAtomProcessor::recordOutputs(vorta::ComponentInterface::ProcessContext const& call, size_t audioOut) {
    vorta::ComponentInterface::Descriptor const* d = mInterface->getDescriptor();
    vorta_test::ExecutionTestCase* testCase = mRecording->testCase.get();
    for (size_t j = 0; j < audioOut; ++j) {
        bool const constant = (call.compressedOutputMask & (uint64_t(1) << j)) != 0;
        int32_t const channels = channelsOf(d->audioOutputChannelCounts, j, 1);
        testCase->addAudioOut(
            vorta_test::ExecutionTestAudio::create(int32_t(j), mRecordedBlock, constant, channels,
                                                   samplesOf(call.audioOutputs[j], constant, channels, d->blockSize))
                .get());
    }
    // processf() has filled no more than MAX_EVENT_PORTS records, so a longer list is cut to what
    // exists.
    size_t const eventOut = std::min(d->eventOutputIndices.size(), MAX_EVENT_PORTS);
    for (size_t k = 0; k < eventOut; ++k) {
        EventPort const& port = call.eventOutputs[k];
        std::vector<unsigned char> payload(size_t(port.count) * (size_t(port.eventSize) + 4), 0);
        testCase->addEventOut(vorta_test::ExecutionTestEvent::create(int32_t(k), mRecordedBlock, payload,
                                                                     int32_t(port.eventSize), int32_t(port.count))
                                  .get());
    }
    // Raised after the outputs are stored, so that both halves of one block carry the same index.
    ++mRecordedBlock;
}

// An empty result leaves the voice without code to run. The rate and block size are not looked at
// here but in processf(), on every chunk.
engine::ProcessableAndProcessFunc VortaAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    if (mInterface == nullptr || mInterface->getDescriptor() == nullptr ||
        mInterface->getDescriptor()->process == nullptr)
        return engine::ProcessableAndProcessFunc();
    return engine::ProcessableAndProcessFunc::of(this, &VortaAtomProcessor::processf);
}

void VortaAtomProcessor::startProcessing() {
    DynamicPortsProcessor::startProcessing();
    if (mInterface != nullptr)
        mInterface->startProcessing();
}

void VortaAtomProcessor::stopProcessing() {
    if (mInterface != nullptr)
        mInterface->stopProcessing();
    DynamicPortsProcessor::stopProcessing();
}

void VortaAtomProcessor::swapComponentInterface(base::core::SmartPtr<vorta::ComponentInterface>& component) {
    // Passing the pointer already held, null for null included, exchanges nothing and keeps
    // mFailed; a different one gets a fresh start.
    if (component.get() != mInterface.get()) {
        std::swap(component, mInterface);
        mFailed = false;
    }
    // The mapped ports belong to the previous descriptor until this runs, and processf() relies on
    // the counts it sets.
    mapPorts();
    if (mInterface != nullptr && mInterface->getDescriptor() != nullptr) {
        EventPort records[MAX_EVENT_PORTS];
        // Value outputs get their first events before the new component processes a chunk, through
        // the same steps a chunk uses: prepare the records, let the component write, commit the
        // counts.
        prepareOutEvents(records);
        mInterface->initValueOutports(records);
        commitOutEvents(records);
    }
    // Comes last because chooseProcessFunc() decides by the new mInterface and its descriptor.
    reconfigureAndNotifyParent();
}

// Starts each output at a count of 0, with the whole buffer as room and the buffer itself as
// owner, by which growEventBuffer() and commitOutEvents() find it again. A port without a buffer
// gets null data and a capacity of 0. Needs a component with a descriptor, and an array with room
// for MAX_EVENT_PORTS records.
void VortaAtomProcessor::prepareOutEvents(EventPort* records) {
    auto const& outputs = mInterface->getDescriptor()->eventOutputIndices;
    for (size_t k = 0; k < outputs.size() && k < MAX_EVENT_PORTS; ++k) {
        engine::EventBufferBase* buffer = outputBufferOf(*this, outputs[k]);
        records[k] = EventPort{buffer ? buffer->getRecord(0) : nullptr, &VortaAtomProcessor::growEventBuffer, buffer, 0,
                               buffer ? buffer->getCapacity() : 0u,     buffer ? buffer->getRecordSize() : 0u};
    }
}

// The component's count is held to the buffer's capacity: 300 events reported for a room of 256
// become 256. Records without an owner are skipped.
void VortaAtomProcessor::commitOutEvents(EventPort const* records) {
    auto const& outputs = mInterface->getDescriptor()->eventOutputIndices;
    for (size_t k = 0; k < outputs.size() && k < MAX_EVENT_PORTS; ++k)
        if (auto* buffer = static_cast<engine::EventBufferBase*>(records[k].owner))
            buffer->setCount(uint16_t(std::min(records[k].count, uint32_t(buffer->getCapacity()))));
}

// Reached through the function pointer in the record. A capacity of 256 asks for 512, and one of 0
// for 2, since doubling 0 would give no room. A record without an owner comes back with its old
// data and capacity, so the caller has gained nothing.
void* VortaAtomProcessor::growEventBuffer(EventPort* record) {
    auto* buffer = static_cast<engine::EventBufferBase*>(record->owner);
    if (buffer == nullptr)
        return record->data;
    sGrowthCount.fetch_add(1, std::memory_order_relaxed);
    // The records written so far stay.
    buffer->setCount(uint16_t(std::min(record->count, uint32_t(buffer->getCapacity()))));
    buffer->reserve(2 * std::max<uint32_t>(record->capacity, 1));
    // Growing may move the storage, so capacity and data are read again; a pointer kept from
    // before the call may no longer be valid.
    record->capacity = buffer->getCapacity();
    record->data = buffer->getRecord(0);
    return record->data;
}

long VortaAtomProcessor::getEventBufferGrowthCount() {
    return sGrowthCount.load(std::memory_order_relaxed);
}

// The counts are cleared first, so that no ports are left mapped without a component; pointers
// past a count may stem from an earlier component and are not read. A listed index whose port is
// of another type gives a null entry, which processf() tests for. Audio inputs are not kept here:
// their buffers are fetched each chunk.
void VortaAtomProcessor::mapPorts() {
    mAudioOutputCount = mEventInputCount = 0;
    auto const* d = mInterface != nullptr ? mInterface->getDescriptor() : nullptr;
    if (d == nullptr)
        return;
    mAudioOutputCount = std::min(d->audioOutputIndices.size(), MAX_AUDIO_PORTS);
    for (size_t j = 0; j < mAudioOutputCount; ++j)
        mAudioOutputs[j] = dynamic_cast<engine::AudioOutport*>(getOutport(unsigned(d->audioOutputIndices[j])));
    mEventInputCount = std::min(d->eventInputIndices.size(), MAX_EVENT_PORTS);
    for (size_t k = 0; k < mEventInputCount; ++k)
        mEventInputs[k] = dynamic_cast<engine::EventInport const*>(getInport(unsigned(d->eventInputIndices[k])));
}

bool VortaAtomProcessor::matches(engine::Context const* context) const {
    // Rounding to the nearest integer lets a context rate of 44099.6 match a component built for
    // 44100. There must be a component with a descriptor, which chooseProcessFunc() checks before
    // it hands out processf().
    auto const* d = mInterface->getDescriptor();
    return d->blockSize == int32_t(context->getLen()) &&
           d->sampleRate == int32_t(std::lround(context->getSampleRate()));
}

// Audio thread: one call of the compiled code; the arrays live on the stack.
void VortaAtomProcessor::processf(engine::Context const* context) {
    vorta::ComponentInterface::Descriptor const* d = mInterface->getDescriptor();
    size_t const audioIn = std::min(d->audioInputIndices.size(), MAX_AUDIO_PORTS);
    size_t const audioOut = mAudioOutputCount;
    size_t const eventIn = mEventInputCount;
    // A mismatch is tested anew every chunk, so the voice resumes by itself when the context fits
    // again, while mFailed holds until a different component is swapped in.
    if (mFailed || !matches(context)) {
        // Never run (or stopped by a failed assertion): the outputs stay silent.
        for (size_t j = 0; j < audioOut; ++j)
            if (mAudioOutputs[j] != nullptr)
                mAudioOutputs[j]->getBuffer()->clear();
        return;
    }
    void* inputs[MAX_AUDIO_PORTS];
    void* outputs[MAX_AUDIO_PORTS];
    EventPort eventInputs[MAX_EVENT_PORTS];
    EventPort eventOutputs[MAX_EVENT_PORTS];
    vorta::ComponentInterface::ProcessContext call{inputs, 0, outputs, 0, eventInputs, eventOutputs};

    // A compressed buffer is passed by its data pointer with the mask bit set, which tells the
    // component that one frame stands for the whole block.
    for (size_t i = 0; i < audioIn; ++i) {
        engine::AudioBuffer const* buffer = getInputAudioBuffer(unsigned(d->audioInputIndices[i]));
        if (buffer != nullptr) {
            inputs[i] = const_cast<float*>(buffer->data());
            if (buffer->isCompressed())
                call.compressedInputMask |= uint64_t(1) << i;
        } else {
            inputs[i] = const_cast<float*>(ZEROS);
            call.compressedInputMask |= uint64_t(1) << i;
        }
    }
    for (size_t j = 0; j < audioOut; ++j) {
        engine::AudioBuffer* buffer = mAudioOutputs[j] ? mAudioOutputs[j]->getBuffer() : nullptr;
        if (buffer == nullptr) {
            outputs[j] = const_cast<float*>(ZEROS); // never written by a sound component; a port it lacks
            continue;
        }
        buffer->state = int32_t(buffer->channels);
        outputs[j] = buffer->data();
    }
    // An unconnected input becomes an empty record. Inputs carry no grow function and no owner, so
    // they offer no way to enlarge them.
    for (size_t k = 0; k < eventIn; ++k) {
        engine::EventInport const* inport = mEventInputs[k];
        engine::EventBufferBase const* buffer = inport && inport->isConnected() ? inport->getEventBuffer() : nullptr;
        eventInputs[k] = buffer ? EventPort{const_cast<void*>(buffer->getRecord(0)),
                                            nullptr,
                                            nullptr,
                                            buffer->getCount(),
                                            buffer->getCapacity(),
                                            buffer->getRecordSize()}
                                : EventPort{nullptr, nullptr, nullptr, 0, 0, 0};
    }
    // Fills one record per listed output; entries beyond the list stay uninitialised and must not
    // be read.
    if (!d->eventOutputIndices.empty())
        prepareOutEvents(eventOutputs);

    // Has to come before process(): at block 0 it resets the component, which would otherwise run
    // on from its current state.
    if (mRecording != nullptr)
        recordInputs(call, audioIn, eventIn);
    int32_t result = 0;
    try {
        result = mInterface->process(call);
    } catch (vorta::VortaAssertionFailedException const& failure) {
        // The component's state is no longer trusted: it is not run again until new code arrives, and the
        // engine goes on with this atom silent.
        mFailed = true;
        base::core::OutputStream* error = base::core::getError();
        error->writeLine(base::core::StringBuilder("VortaAtom: , ") + failure.getMessage());
        error->flush();
        for (size_t j = 0; j < audioOut; ++j)
            if (mAudioOutputs[j] != nullptr)
                mAudioOutputs[j]->getBuffer()->clear();
        return;
    }
    if (mRecording != nullptr)
        recordOutputs(call, audioOut);

    // Runs after recordOutputs(), which reads the buffers as the component left them. A mask of 2
    // touches output 1 alone, and a mask of 0 skips the loop.
    for (size_t j = 0; call.compressedOutputMask != 0 && j < audioOut; ++j) {
        if ((call.compressedOutputMask & (uint64_t(1) << j)) == 0)
            continue;
        engine::AudioBuffer* buffer = mAudioOutputs[j] ? mAudioOutputs[j]->getBuffer() : nullptr;
        if (buffer == nullptr)
            continue;
        // The first frame becomes the pattern; wider outputs are left full.
        if (buffer->channels == 1)
            buffer->afterCompressedWrite<1>(buffer->data());
        else if (buffer->channels == 2)
            buffer->afterCompressedWrite<2>(buffer->data());
    }
    // The final counts are written here; growEventBuffer() may have stored a smaller one on the
    // way.
    if (!d->eventOutputIndices.empty())
        commitOutEvents(eventOutputs);
    if (mNode != nullptr && (result == 0 || result == 1))
        mNode->setStayAwake(result == 0);
}

} // namespace mvr::common_atoms
