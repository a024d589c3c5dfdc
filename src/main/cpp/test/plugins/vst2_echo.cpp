// A VST 2 instrument for the plug-in device tests that writes down what it receives, one line per event,
// into the file named by QUENDA_VST2_ECHO_LOG (nothing without it): "param <index> <value>" for each
// parameter change, "midi <offset> <three bytes in hex>" and "sysex <offset> <bytes in hex>" for each
// event of a block, "block <frames>" for each process call. Its outputs are silent; eight parameters.
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Hands out effects from a fixed array and turns each call the host makes into a line of text.
// VSTPluginMain fills a slot and points it at the functions here; dispatch, setParameter and
// processReplacing format a line in a local buffer and pass it to logLine, which appends it to the
// file. An effect's place in the array also picks its row of parameter values. Slots are not given
// back, so the module makes at most 16 effects in its life.
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int MAX_EFFECTS = 16;
constexpr int PARAMETERS = 8;
AEffect effects[MAX_EFFECTS];
float values[MAX_EFFECTS][PARAMETERS];
int creations = 0;

// Reads the variable and opens the file anew for each line, so a changed path takes effect at once
// and a line is in the file when the call returns. If the file can't be opened, the line is
// dropped.
void logLine(char const* line) {
    char const* path = std::getenv("QUENDA_VST2_ECHO_LOG");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fputs(line, file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// Pointer distance within the array: &effects[2] gives 2. Holds only for effects that
// VSTPluginMain returned.
int indexOf(AEffect* effect) {
    return int(effect - effects);
}

VstIntPtr dispatch(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
    switch (opcode) {
    case effGetPlugCategory:
        return kPlugCategSynth;
    case effCanDo:
        return ptr != nullptr && (std::strcmp(static_cast<char const*>(ptr), "receiveVstMidiEvent") == 0 ||
                                  std::strcmp(static_cast<char const*>(ptr), "receiveVstSysexEvent") == 0)
                   ? 1
                   : 0;
    case effProcessEvents: {
        auto const* events = static_cast<VstEvents const*>(ptr);
        for (int32_t i = 0; events != nullptr && i < events->numEvents; ++i) {
            char line[128];
            VstEvent const* event = events->events[i];
            if (event->type == kVstMidiType) {
                auto const* midi = reinterpret_cast<VstMidiEvent const*>(event);
                // The uint8_t step keeps a negative char from being sign-extended: 0x90 prints as
                // 90, not ffffff90.
                std::snprintf(line, sizeof line, "midi %d %02x %02x %02x", midi->deltaFrames,
                              unsigned(uint8_t(midi->midiData[0])), unsigned(uint8_t(midi->midiData[1])),
                              unsigned(uint8_t(midi->midiData[2])));
            } else if (event->type == kVstSysExType) {
                auto const* sysex = reinterpret_cast<VstMidiSysexEvent const*>(event);
                int at = std::snprintf(line, sizeof line, "sysex %d", sysex->deltaFrames);
                // A byte takes three characters and the terminator one more, hence the 4 held
                // back. After "sysex 0" (7 characters) 39 bytes fit; the rest of a longer dump is
                // left out of the line.
                for (int32_t b = 0; b < sysex->dumpBytes && at < int(sizeof line) - 4; ++b)
                    at += std::snprintf(line + at, sizeof line - size_t(at), " %02x",
                                        unsigned(uint8_t(sysex->sysexDump[b])));
            } else {
                std::snprintf(line, sizeof line, "event type %d", event->type);
            }
            logLine(line);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void setParameter(AEffect* effect, int32_t index, float value) {
    // An index out of range is neither stored nor logged.
    if (index < 0 || index >= PARAMETERS)
        return;
    values[indexOf(effect)][index] = value;
    char line[64];
    std::snprintf(line, sizeof line, "param %d %.6f", index, double(value));
    logLine(line);
}

float getParameter(AEffect* effect, int32_t index) {
    return index >= 0 && index < PARAMETERS ? values[indexOf(effect)][index] : 0.0f;
}

void processReplacing(AEffect* effect, float**, float** outputs, int32_t frames) {
    for (int c = 0; c < effect->numOutputs; ++c)
        std::memset(outputs[c], 0, size_t(frames) * sizeof(float));
    char line[32];
    std::snprintf(line, sizeof line, "block %d", frames);
    logLine(line);
}

} // namespace

TEST_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    // The null test must come first, since the next one calls the host. A host that answers 0 for
    // its version gets no effect.
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0 || creations >= MAX_EFFECTS)
        return nullptr;
    AEffect* effect = &effects[creations++];
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->processReplacing = processReplacing;
    effect->flags = effFlagsCanReplacing | effFlagsIsSynth;
    effect->numInputs = 0;
    effect->numOutputs = 2;
    effect->numParams = PARAMETERS;
    effect->uniqueID = 0x51454331;
    return effect;
}
