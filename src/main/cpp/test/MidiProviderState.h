// The MIDI provider's process-wide tables, queues and semaphores put back as at process start, between
// tests and between the inputs of the MIDI fuzz target. Not while a provider thread runs.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/String.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"
#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"

#include <vector>

namespace midi_test {

inline void deleteRecords(base::core::ConcurrentQueue& queue) {
    void* entry;
    while (queue.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        record->releaseData();
        delete record;
    }
}

// Leaves the port lists as at process start: the system's libasound (no cards on a machine without
// sound), no dummy names and no change pending, so that the writer loop reports no port list.
inline void resetPortLists() {
    MidiSystem::AlsaRawMidiApi::_instance.setLibrary(nullptr);
    MidiSystem::refreshDeviceList();
    MidiSystem::hasMidiDevicesChanged();
    // Adding a name marks the lists changed, so that listing them hands over every name to remove.
    std::vector<base::core::String> inputs;
    std::vector<base::core::String> outputs;
    MidiSystem::addDummyInputAndOutputNames({base::core::String("reset marker")}, {});
    MidiSystem::listDummyInputsAndOutputNames(inputs, outputs);
    MidiSystem::removeDummyInputAndOutputNames(inputs, outputs);
    inputs.clear();
    outputs.clear();
    MidiSystem::listDummyInputsAndOutputNames(inputs, outputs);
}

// Deletes the port objects that the provider made (a test's stand-ins are its own).
inline void deleteMadePortObjects() {
    for (int port = 0; port < 128; ++port) {
        MidiSystem::MidiInput* input = MIDI_IN_DEVICES[port].exchange(nullptr);
        if (dynamic_cast<MidiSystem::AlsaRawMidiInput*>(input) || dynamic_cast<MidiSystem::DummyMidiInput*>(input))
            delete input;
        MidiSystem::MidiOutput* output = MIDI_OUT_DEVICES[port].exchange(nullptr);
        if (dynamic_cast<MidiSystem::MidiOutputQueue*>(output))
            delete output;
    }
}

// Leaves the provider's process-wide state as at process start (the semaphores at 0).
inline void resetProviderState() {
    deleteMadePortObjects();
    resetPortLists();
    for (int port = 0; port < 128; ++port) {
        MIDI_IN_DEVICES[port].store(nullptr);
        MIDI_OUT_DEVICES[port].store(nullptr);
        MIDI_IN_PORT_USE_COUNTS[port].store(0);
        MIDI_OUT_PORT_USE_COUNTS[port].store(0);
        publishDirectMidiInputMatchers(port, nullptr);
    }
    releaseRetiredDirectMidiInputMatchers();
    deleteRecords(MIDI_SENDER_QUEUE);
    deleteRecords(MIDI_RECEIVER_QUEUE);
    while (senderThreadSemaphore.tryWait()) {
    }
    while (receiverThreadSemaphore.tryWait()) {
    }
    while (midiProviderStoppedSemaphore.tryWait()) {
    }
    midiDeviceRefreshRequested.store(false);
    MidiSystem::isLearningMappings.store(false);
    MidiSystem::DIRECT_MIDI_INPUT_MAPPING_EVENTS.drain();
    mvr::core::LiveNoteQueues::get().reset();
}

} // namespace midi_test
