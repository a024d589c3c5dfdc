// The metadata of one parameter of one plug-in instance, as the side that runs the plug-in describes it
// and the engine reads it back. On the stream the id comes before the index and the four texts come in
// the order name, short name, group, units; the list position and the editing flag stay behind.
// Built on the thread that runs the plug-in's requests; read on the engine's reply thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>

class PluginInstance;

class PluginParameterInfo : public base::core::Object {
public:
    // Empty texts, false flags, bounds 0, default 0 and no list position yet.
    PluginParameterInfo(PluginInstance* instance, int index, unsigned id);
    explicit PluginParameterInfo(base::core::InputStream* in);

    void write(base::core::OutputStream* out) const;
    // For the owning instance; false for a record read from a stream.
    bool isAudioThread() const;
    bool isMainThread() const;

    // The adapters' metadata update, in the order of their arguments. A missing name becomes "Param "
    // followed by the id.
    void setMetadata(base::core::String const& name, base::core::String const& shortName,
                     base::core::String const& group, base::core::String const& units, bool isReadOnly,
                     bool isAutomatable, bool isToggle, bool isStepped, int32_t integerMinimum, int32_t integerMaximum,
                     double defaultValue);

    PluginInstance* getInstance() const noexcept { return mInstance; }
    int32_t getIndex() const noexcept { return mIndex; }
    int32_t getListPosition() const noexcept { return mListPosition; }
    void setListPosition(int32_t position) noexcept { mListPosition = position; }
    uint32_t getId() const noexcept { return mId; }
    base::core::String const& getName() const noexcept { return mName; }
    base::core::String const& getShortName() const noexcept { return mShortName; }
    base::core::String const& getGroup() const noexcept { return mGroup; }
    base::core::String const& getUnits() const noexcept { return mUnits; }
    bool isReadOnly() const noexcept { return mIsReadOnly; }
    bool isAutomatable() const noexcept { return mIsAutomatable; }
    bool isToggle() const noexcept { return mIsToggle; }
    bool isStepped() const noexcept { return mIsStepped; }
    int32_t getIntegerMinimum() const noexcept { return mIntegerMinimum; }
    int32_t getIntegerMaximum() const noexcept { return mIntegerMaximum; }
    double getDefaultValue() const noexcept { return mDefaultValue; }
    bool isBeingEdited() const noexcept { return mIsBeingEdited; }
    void setBeingEdited(bool editing) noexcept { mIsBeingEdited = editing; }

private:
    PluginInstance* mInstance = nullptr;
    int32_t mIndex = 0;
    int32_t mListPosition = -1;
    uint32_t mId = 0;
    base::core::String mName;
    base::core::String mShortName;
    base::core::String mGroup;
    base::core::String mUnits;
    bool mIsReadOnly = false;
    bool mIsAutomatable = false;
    bool mIsToggle = false;
    bool mIsStepped = false;
    int32_t mIntegerMinimum = 0;
    int32_t mIntegerMaximum = 0;
    double mDefaultValue = 0.0;
    bool mIsBeingEdited = false;
};
