// The whole parameter, program and key-name state of a plug-in instance as it travels to the engine:
// the parameter states in list order, the values reported outside automation, the program names, the
// 16 x 128 key-name table and the MPE and note-expression support. The key-name table goes on the stream
// only when at least one key is named, and then as all 2,048 texts. Counts are taken as they come and the
// lists grow while they are read, so a damaged count ends at the end of the stream, not in a huge
// reservation. Built on the thread that runs the plug-in's requests, read on the engine's reply thread;
// not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"

#include <cstdint>
#include <utility>
#include <vector>

class PluginParameterState : public base::core::Object {
public:
    PluginParameterState(double value, base::core::String text, PluginParameterInfo* info)
        : mValue(value), mText(std::move(text)), mInfo(info) {}
    explicit PluginParameterState(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    double getValue() const noexcept { return mValue; }
    base::core::String const& getText() const noexcept { return mText; }
    PluginParameterInfo* getInfo() const noexcept { return mInfo.get(); }

private:
    double mValue = 0.0;
    base::core::String mText;
    base::core::SmartPtr<PluginParameterInfo> mInfo;
};

// Parameter values an instance reports outside automation: (key, normalised value) pairs in order.
class NotAutomatableParameterValues : public base::core::Object {
public:
    NotAutomatableParameterValues() = default;
    explicit NotAutomatableParameterValues(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    void add(int32_t key, float value) { mValues.emplace_back(key, value); }
    std::vector<std::pair<int32_t, float>> const& getValues() const noexcept { return mValues; }

private:
    std::vector<std::pair<int32_t, float>> mValues;
};

class Program : public base::core::Object {
public:
    explicit Program(base::core::String name) : mName(std::move(name)) {}
    base::core::String const& getName() const noexcept { return mName; }

private:
    base::core::String mName;
};

class PluginInstance;

class PluginInstanceState : public base::core::Object {
public:
    static constexpr int CHANNEL_COUNT = 16;
    static constexpr int KEY_COUNT = 128;

    PluginInstanceState() = default;
    // Captures a live instance, ignoring the plug-in's own reports meanwhile. Main thread.
    explicit PluginInstanceState(PluginInstance* instance);
    explicit PluginInstanceState(base::core::InputStream* in);
    virtual void write(base::core::OutputStream* out) const;

    void addParameterState(PluginParameterState* state) { mParameters.emplace_back(state); }
    std::vector<base::core::SmartPtr<PluginParameterState>> const& getParameterStates() const noexcept {
        return mParameters;
    }
    void setNotAutomatableParameterValues(NotAutomatableParameterValues* values) { mNotAutomatable = values; }
    NotAutomatableParameterValues* getNotAutomatableParameterValues() const noexcept { return mNotAutomatable.get(); }
    void addProgram(Program* program) { mPrograms.emplace_back(program); }
    std::vector<base::core::SmartPtr<Program>> const& getPrograms() const noexcept { return mPrograms; }

    // An empty name clears the key; the flag turns true with the first named key and stays so.
    void setKeyName(int channel, int key, base::core::String const& name);
    // Null where the plug-in names none (also outside the table).
    base::core::String getKeyName(int channel, int key) const;
    bool hasKeyNames() const noexcept { return mHasKeyNames; }

    void setSupportsMPE(bool supports) noexcept { mSupportsMPE = supports; }
    bool supportsMPE() const noexcept { return mSupportsMPE; }
    void setSupportsNoteExpressions(bool supports) noexcept { mSupportsNoteExpressions = supports; }
    bool supportsNoteExpressions() const noexcept { return mSupportsNoteExpressions; }

private:
    std::vector<base::core::SmartPtr<PluginParameterState>> mParameters;
    base::core::SmartPtr<NotAutomatableParameterValues> mNotAutomatable;
    std::vector<base::core::SmartPtr<Program>> mPrograms;
    // Empty until a key is named, then CHANNEL_COUNT * KEY_COUNT entries, channel by channel.
    std::vector<base::core::String> mKeyNames;
    bool mHasKeyNames = false;
    bool mSupportsMPE = false;
    bool mSupportsNoteExpressions = false;
};
