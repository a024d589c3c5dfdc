// What the audio preferences need from the engine configuration that holds them: whether a device is
// open, and loading the selected host API. The engine configuration lives in a module that depends on
// this one, so the preferences reach it through this interface.
#pragma once

namespace mvr::preferences {

class AudioHostApiLoading {
public:
    virtual ~AudioHostApiLoading() = default;

    virtual bool hasOpenAudioDevice() const = 0;
    // Loads the selected host API unless it is the loaded one; with none selected only unloads.
    virtual void loadAudioHostApi() = 0;
};

} // namespace mvr::preferences
