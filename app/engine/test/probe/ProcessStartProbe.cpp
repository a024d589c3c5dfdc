// quenda-process-start-probe: the engine program's libraries with an entry of their own and an observer at
// the end of each observable start-up step. Each observer writes one line when it is built (what its step
// left behind, read through the real objects) and one when it is destroyed, so that the program's output
// shows the order of construction and, at exit, of destruction. The entry adds what holds at main.
// Output goes to file descriptor 2 with write(2), which works before the C++ streams exist and after
// they are gone.
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "base/core/ProcessStart.h"
#include "base/core/Time.h"
#include "model-gen/mavro_core/WarpMode.h"
#include "model-gen/vorta_cache/PortKind.h"
#include "pindra/core/Int64ArrayType.h"
#include "pindra/json_io/JSONStreamKeys.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginManager.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/vst2/Vst2Plugin.h"
#include "src/main/cpp/vst3/Vst3Plugin.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/transport/LinkSession.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each call builds the whole line, newline included, and hands it to one write, so that a line is
// not put together from several calls.
void say(std::string const& line) {
    std::string const text = line + "\n";
    // A failed or short write is ignored: the result is named only because the compiler may warn
    // when write's result is dropped.
    [[maybe_unused]] ssize_t written = write(2, text.data(), text.size());
}

// Gives every check the same two words, so that a check that does not hold shows up as "no" in its
// line and does not stop the program.
std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

// The names of the process's threads, as the kernel has them.
std::string threadNames() {
    // Stays empty when the directory cannot be opened; the line then ends after "threads ".
    std::string names;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            // Skips "." and "..": the other entries are named by thread number.
            if (entry->d_name[0] == '.')
                continue;
            // A thread can end between the listing and this read. The open or the getline then
            // fails and `name` stays empty, which leaves an empty place between the commas.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // The comma goes in front of each name but the first: "a" and then "b" give "a,b". The
            // order is the one readdir returns, not sorted.
            names += (names.empty() ? "" : ",") + name;
        }
        closedir(tasks);
    }
    return names;
}

// One line when built, one when destroyed.
struct Observer {
    // `seen` is worked out before this constructor runs, so the reads of the program's objects are
    // over by the time the line is written.
    Observer(int step, std::string const& seen) : step(step) { say("built " + std::to_string(step) + ": " + seen); }
    ~Observer() { say("destroyed " + std::to_string(step)); }
    // Kept for the destructor, which has nothing else to tell its line by.
    int step;
};

// The limit is 1000000 microseconds, one second. The answer is yes or no, not the time itself, so
// the text stays the same from run to run. main asks again, and there the limit covers the whole
// start-up.
std::string afterBaseState() {
    return "microseconds since start below a second " +
           yesNo(base::core::getTimeMicrosSinceApplicationStart() < 1000000);
}

std::string afterStreamKeys() {
    using pindra::json_io::JSONStreamKeys;
    std::string keys;
    // Goes over pointers, so that the strings read are the static objects themselves and not
    // copies made for the list.
    for (base::core::String const* key :
         {&JSONStreamKeys::TYPE, &JSONStreamKeys::CLASS, &JSONStreamKeys::OBJECT_ID, &JSONStreamKeys::DATA,
          &JSONStreamKeys::OBJECT_REF, &JSONStreamKeys::EXT_OBJECT_REF})
        keys += " " + key->getStdString();
    return "keys" + keys;
}

std::string afterTypes() {
    return pindra::core::Int64ArrayType::INSTANCE->asString().getStdString();
}

std::string afterPluginHosting() {
    return Vst2PluginApi::getInstance()->getName().getStdString() + " and " +
           Vst3PluginApi::getInstance()->getName().getStdString() + ", audio memory attached " +
           yesNo(PluginAudioThreadContextManager::getInstance()->getBaseAddress() != nullptr);
}

std::string afterMidiDevices() {
    // Both start empty, so the sizes printed below count just what the call put in.
    std::vector<base::core::String> inputs, outputs;
    bool const changed = MidiSystem::listDummyInputsAndOutputNames(inputs, outputs);
    return "dummy names changed " + yesNo(changed) + ", " + std::to_string(inputs.size()) + " in, " +
           std::to_string(outputs.size()) + " out";
}

std::string afterMidiProvider() {
    mvr::core::LiveNoteQueues& queues = mvr::core::LiveNoteQueues::get();
    bool const keyboardsEmpty = queues.getComputerKeyboard().isEmpty() && queues.getOnscreenKeyboard().isEmpty();
    // Tries the two sides of the upper bound: index 511 must give an empty ring and 512 must give
    // null. The null check comes first because isEmpty is called through the pointer. The rings
    // below 511 are not looked at.
    bool const noteInputs = queues.getNoteInput(511) != nullptr && queues.getNoteInput(511)->isEmpty() &&
                            queues.getNoteInput(512) == nullptr;
    return "keyboard rings empty " + yesNo(keyboardsEmpty) + ", 512 empty note-input rings " + yesNo(noteInputs);
}

std::string afterSilentPorts() {
    engine::AudioOutport* port = engine::AudioOutport::getNullPort(2);
    engine::AudioBuffer const* buffer = port->getBuffer();
    // Compares addresses: the port for two channels has to be the static object NULLPORT_STEREO
    // itself, not an equal one.
    return "stereo " + yesNo(port == &engine::NULLPORT_STEREO) + ", " + std::to_string(buffer->getChannels()) +
           " channels, " + std::to_string(buffer->getFrames()) + " frames, silent " + yesNo(buffer->isSilent());
}

std::string afterSincTables() {
    return std::to_string(engine::shared_constants::sinc_table_default.num_entries()) + " entries";
}

std::string afterEnumerations() {
    return mvr::core::WarpMode::RAW->getName().getStdString() + " " + std::to_string(mvr::core::WarpMode::RAW->get());
}

std::string afterOscillatorTables() {
    // An exact comparison without a tolerance: entry 256 has to be 1.0f to the last bit.
    return "pitch 256 is one " + yesNo(mvr::common_atoms::osc_pitch_table[256] == 1.0f);
}

std::string afterWindowTables() {
    // "Hanning" of 4 points, read from the table itself.
    float const* hanning =
        mvr::common_atoms::tables + 4 * mvr::common_atoms::WINDOW_BLOCK_FLOATS + mvr::common_atoms::windowOffset(2);
    // Prints the first three of the four points; std::to_string gives six decimals.
    return "hanning " + std::to_string(hanning[0]) + " " + std::to_string(hanning[1]) + " " +
           std::to_string(hanning[2]);
}

std::string afterLinkNetworkLayer() {
    return "network statics " + yesNo(mvr::core::areLinkNetworkStaticsBuilt());
}

std::string afterRuntime() {
    // getenv answers null for a variable that is not set, and a null pointer must not be appended
    // to a string, hence "(none)".
    char const* role = std::getenv("PULSE_PROP_media.role");
    return std::string("media role ") + (role ? role : "(none)");
}

std::string afterRuntimeHolders() {
    // One loaded library is enough for "yes"; the second is asked only when the first is not
    // loaded.
    bool const loaded = mvr::preferences::JackDynamicLibrary::getInstance().isLoaded() ||
                        mvr::preferences::PulseAudioDynamicLibrary::getInstance().isLoaded();
    return afterRuntime() + ", audio libraries loaded " + yesNo(loaded) + ", plug-in host program set " +
           yesNo(!PluginManager::getInstance()->getHostProcessExecutable(HOST_PROCESS_64_BIT).isEmpty());
}

std::string afterDspLanguage() {
    std::string kinds;
    // Each kind ends with ", ", so the last one also separates the list from the project model's
    // answer.
    for (vorta_cache::PortKind const* kind :
         {vorta_cache::PortKind::AUDIO, vorta_cache::PortKind::EVENT, vorta_cache::PortKind::VALUE})
        kinds += kind->getName().getStdString() + " " + std::to_string(kind->get()) + ", ";
    return "port kinds " + kinds + "project model set " + yesNo(vorta::VortaProject::getModel() != nullptr);
}

// The step number stands twice in each of these definitions, for the macro and for the printed
// line, and both must change together. Static objects are destroyed in the reverse order of their
// construction: if 2 is built before 4, "destroyed 4" comes before "destroyed 2".
Observer const afterStep2 QUENDA_AT_PROCESS_START_AFTER(2, 49){2, afterBaseState()};
Observer const afterStep4 QUENDA_AT_PROCESS_START_AFTER(4, 49){4, afterStreamKeys()};
Observer const afterStep6 QUENDA_AT_PROCESS_START_AFTER(6, 49){6, afterTypes()};
Observer const afterStep9 QUENDA_AT_PROCESS_START_AFTER(9, 49){9, afterPluginHosting()};
Observer const afterStep11 QUENDA_AT_PROCESS_START_AFTER(11, 49){11, afterMidiDevices()};
Observer const afterStep12 QUENDA_AT_PROCESS_START_AFTER(12, 49){12, afterSilentPorts()};
Observer const afterStep14 QUENDA_AT_PROCESS_START_AFTER(14, 49){14, afterMidiProvider()};
Observer const afterStep15 QUENDA_AT_PROCESS_START_AFTER(15, 49){15, afterSincTables()};
Observer const afterStep16 QUENDA_AT_PROCESS_START_AFTER(16, 49){16, afterEnumerations()};
Observer const afterStep18 QUENDA_AT_PROCESS_START_AFTER(18, 49){18, afterOscillatorTables()};
Observer const afterStep19 QUENDA_AT_PROCESS_START_AFTER(19, 49){19, afterWindowTables()};
Observer const afterStep20 QUENDA_AT_PROCESS_START_AFTER(20, 49){20, afterLinkNetworkLayer()};
// Lists the threads that exist at this point; main lists them again, so the two lines can be
// compared.
Observer const afterStep22 QUENDA_AT_PROCESS_START_AFTER(22, 49){22, "threads " + threadNames()};
Observer const afterStep24 QUENDA_AT_PROCESS_START_AFTER(24, 49){24, afterRuntimeHolders()};
Observer const afterStep25 QUENDA_AT_PROCESS_START_AFTER(25, 49){25, afterDspLanguage()};

} // namespace

int main() {
    // Asks for the time and the media role a second time, through the same functions as the
    // observers of steps 2 and 24, so that the answers can be set side by side.
    say("main: " + afterBaseState() + ", " + afterRuntime() + ", threads " + threadNames());
    // Returning from main runs the destructors of the static objects, which write the "destroyed"
    // lines; leaving through _exit or abort would lose them.
    return 0;
}
