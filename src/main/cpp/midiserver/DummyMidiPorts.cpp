/*
 * Keeps two lists of declared port names, one for inputs and one for outputs, and makes port
 * objects for names found in them. Adding and removing edit the lists and set one shared change
 * mark; listing hands out both lists and clears that mark. The public functions take the mutex,
 * and the helpers they call rely on it being held already.
 */
#include "src/main/cpp/midiserver/DummyMidiPorts.h"

#include "base/core/ProcessStart.h"

#include <algorithm>

using base::core::String;

namespace MidiSystem {

base::core::SpinMutex dummyPortNamesSpinMutex QUENDA_AT_PROCESS_START_AFTER(11, 1)(16);

namespace {

std::vector<String> dummyInputNames QUENDA_AT_PROCESS_START_AFTER(11, 1);
std::vector<String> dummyOutputNames QUENDA_AT_PROCESS_START_AFTER(11, 1);
bool dummyPortNamesChanged = false;

bool contains(std::vector<String> const& names, String const& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void addNames(std::vector<String>& names, std::vector<String> const& added) {
    // Each name is looked up in the growing list, so a name that occurs twice in the argument is
    // also added just once.
    for (String const& name : added)
        if (!contains(names, name)) {
            names.push_back(name);
            dummyPortNamesChanged = true;
        }
}

void removeNames(std::vector<String>& names, std::vector<String> const& removed) {
    // remove_if only moves the kept names to the front; the erase below shortens the list.
    auto kept = std::remove_if(names.begin(), names.end(), [&](String const& name) { return contains(removed, name); });
    if (kept != names.end()) {
        names.erase(kept, names.end());
        dummyPortNamesChanged = true;
    }
}

} // namespace

void addDummyInputAndOutputNames(std::vector<String> const& inputNames, std::vector<String> const& outputNames) {
    base::core::SpinLockGuard guard(dummyPortNamesSpinMutex);
    addNames(dummyInputNames, inputNames);
    addNames(dummyOutputNames, outputNames);
}

void removeDummyInputAndOutputNames(std::vector<String> const& inputNames, std::vector<String> const& outputNames) {
    base::core::SpinLockGuard guard(dummyPortNamesSpinMutex);
    removeNames(dummyInputNames, inputNames);
    removeNames(dummyOutputNames, outputNames);
}

bool listDummyInputsAndOutputNames(std::vector<String>& inputNames, std::vector<String>& outputNames) {
    base::core::SpinLockGuard guard(dummyPortNamesSpinMutex);
    // The mark records edits, not differences: a name added and removed again between two calls
    // still makes the next call return true. Clearing it means that one change is reported to one
    // caller only.
    if (!dummyPortNamesChanged)
        return false;
    inputNames.insert(inputNames.end(), dummyInputNames.begin(), dummyInputNames.end());
    outputNames.insert(outputNames.end(), dummyOutputNames.begin(), dummyOutputNames.end());
    dummyPortNamesChanged = false;
    return true;
}

// The provider argument is ignored, and the input object is built with a null provider; an output
// object does receive its provider.
MidiInput* createDummyMidiInput(String const& name, int32_t port, MidiProvider*) {
    base::core::SpinLockGuard guard(dummyPortNamesSpinMutex);
    return contains(dummyInputNames, name) ? new DummyMidiInput(name, port) : nullptr;
}

MidiOutput* createDummyMidiOutput(String const& name, int32_t, MidiProvider* provider) {
    base::core::SpinLockGuard guard(dummyPortNamesSpinMutex);
    return contains(dummyOutputNames, name) ? new DummyMidiOutput(name, provider) : nullptr;
}

} // namespace MidiSystem
