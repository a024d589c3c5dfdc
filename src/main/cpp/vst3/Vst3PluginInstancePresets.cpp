// Vst3PluginInstance: saving and loading presets. ".vstpreset" files are written beside the target as a
// temporary file that replaces it only after a successful close, so that a failed save keeps the old
// preset; other files go to the plug-in's preset-loading extensions or, as a last resort, to the
// controller's setState. Main thread of the plug-in host.
#include "base/core/Exception.h"
#include "base/core/FileStreams.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/PresetFileBytes.h"
#include "src/main/cpp/vst3/Vst3MemoryStream.h"
#include "src/main/cpp/vst3/Vst3Plugin.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"
#include "src/main/cpp/vst3/Vst3PresetFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using base::core::IOException;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using namespace Steinberg;

namespace {

// Releases the stream at the end of the scope; closes it first unless closed.
struct StreamHolder {
    FileStreamWithCloseMethod* stream;
    // The destructor runs on normal return and on a throw alike, so an exit from savePreset or
    // loadPreset after the holder exists gives the reference back.
    ~StreamHolder() { stream->release(); }
};

// A plug-in may fill all 128 units of the buffer and leave no terminator. The copy has a 129th
// unit set to zero, so reading it as a terminated string stops there at the latest.
String errorText(Vst::String128 const& error) {
    Vst::TChar terminated[129];
    std::memcpy(terminated, error, sizeof(Vst::String128));
    terminated[128] = 0;
    return String(reinterpret_cast<unsigned short const*>(terminated));
}

} // namespace

// Each listed character is replaced by one underscore, so the length stays the same but different
// names can meet: both "A/B" and "A:B" become "A_B".
String Vst3PluginInstance::getValidPathComponent(String const& name) {
    std::u16string text = name.getUTF16LEString();
    for (char16_t& c : text) {
        switch (c) {
        case u'\\':
        case u'*':
        case u'?':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'|':
            c = u'_';
            break;
        default:
            break;
        }
    }
    return String(reinterpret_cast<unsigned short const*>(text.c_str()));
}

void Vst3PluginInstance::savePreset(String path) {
    std::string const target = path.getStdString();
    // The temporary file lies in the target's own directory, hence normally on the same file
    // system, where rename can replace the target in one step.
    std::string const temporary = target + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        throw IOException(
            String(StringBuilder("Could not open ") + path + " for writing: errno = " + String::fromInt(errno)));
    StreamHolder holder{new FileStreamWithCloseMethod(file, path)};
    bool saved = false;
    try {
        Vst3PresetFile preset(holder.stream, mClassId);
        // The chain stops at the first step that fails. The chunk list has to come last because it
        // records the offsets and sizes of the states stored before it. Without a controller the
        // preset holds the component's state alone.
        saved = preset.writeHeader() && preset.storeComponentState(mComponent) &&
                (mController == nullptr || preset.storeControllerState(mController)) && preset.writeChunkList();
        // Closing writes out buffered data and throws if that fails. It therefore stands inside
        // the try block, which removes the temporary file, and before the rename, so that only a
        // completely written file takes the target's name.
        holder.stream->close();
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (!saved) {
        std::remove(temporary.c_str());
        throw IOException(String(StringBuilder("Error saving VST3 preset: ") + path));
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // errno is kept first because the remove call may overwrite it.
        int const error = errno;
        std::remove(temporary.c_str());
        throw IOException(
            String(StringBuilder("Could not open ") + path + " for writing: errno = " + String::fromInt(error)));
    }
}

void Vst3PluginInstance::loadPreset(String path) {
    std::u16string const text = path.getUTF16LEString();
    // The file extension is tested before the line feed, so text that ends in .vstpreset is opened
    // as a file whatever else it contains.
    if (path.endsWith(String(".vstpreset"))) {
        FILE* file = std::fopen(path.getStdString().c_str(), "rb");
        if (file == nullptr)
            throw IOException(
                String(StringBuilder("Could not open ") + path + " for reading: errno = " + String::fromInt(errno)));
        StreamHolder holder{new FileStreamWithCloseMethod(file, path)};
        bool const loaded = Vst3PresetFile::loadPreset(holder.stream, mClassId, mComponent, mController);
        holder.stream->close();
        // The values are refreshed before the result is examined: a load can fail at the
        // controller after the component has already taken its new state.
        if (!isIgnoringUpdatesFromPlugin())
            parameterValuesChanged();
        if (!loaded) {
            // For this vendor a failed result is only logged, and the caller sees a normal return.
            if (mPlugin != nullptr && mPlugin->getVendor().getStdString() == "Waves") {
                base::core::getError()->writeLine(
                    String(StringBuilder(
                               "Could not load preset for Waves plug-in - ignoring as they incorrectly report this: ") +
                           path));
                return;
            }
            throw IOException(String(StringBuilder("Error loading VST3 preset: ") + path));
        }
        return;
    }
    // A preset inside a container arrives as the container's path, a line feed and the preset's
    // name. For "a.bank\nLead" the line feed is at 6, the container is units 0 to 5 and the name
    // starts at 7. If either side is empty, the text is treated as an ordinary path.
    size_t const lineFeed = text.find(u'\n');
    if (lineFeed != std::u16string::npos && lineFeed > 0 && lineFeed + 1 < text.size()) {
        if (mPresetContainerFileLoading == nullptr)
            throw IOException(String("Cannot load a preset from within a container file as the "
                                     "IPresetContainerFileLoading interface is not supported"));
        std::u16string const container = text.substr(0, lineFeed);
        std::u16string const name = text.substr(lineFeed + 1);
        // Zeroed, so a plug-in that refuses without writing a message yields an empty text.
        Vst::String128 error{};
        if (!mPresetContainerFileLoading->loadPresetFromContainerFile(
                reinterpret_cast<Vst::TChar const*>(container.c_str()),
                reinterpret_cast<Vst::TChar const*>(name.c_str()), error))
            throw IOException(errorText(error));
        return;
    }
    if (mPresetFileLoading != nullptr) {
        Vst::String128 error{};
        if (!mPresetFileLoading->loadPresetFile(reinterpret_cast<Vst::TChar const*>(text.c_str()), error))
            throw IOException(errorText(error));
        return;
    }
    auto* memory = new Vst3MemoryStream(readPresetFileBytes(path));
    // Without a controller nobody can take the bytes, so the result is a failure and the exception
    // below follows. The stream is released before that test, which keeps the throwing path from
    // leaking our reference.
    tresult const result = mController != nullptr ? mController->setState(memory) : kResultFalse;
    memory->release();
    if (result != kResultOk)
        throw IOException(String("Error setting state from contents of preset file"));
    if (!isIgnoringUpdatesFromPlugin())
        parameterValuesChanged();
}
