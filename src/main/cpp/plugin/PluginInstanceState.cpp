#include "src/main/cpp/plugin/PluginInstanceState.h"

#include "src/main/cpp/plugin/PluginInstance.h"

PluginParameterState::PluginParameterState(base::core::InputStream* in) {
    mValue = in->readDouble();
    mText = in->readBinaryString();
    mInfo = new PluginParameterInfo(in);
}

void PluginParameterState::write(base::core::OutputStream* out) const {
    out->writeDouble(mValue);
    out->writeBinaryString(mText);
    mInfo->write(out);
}

NotAutomatableParameterValues::NotAutomatableParameterValues(base::core::InputStream* in) {
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i) {
        int32_t const key = in->readInt32();
        float const value = in->readFloat();
        mValues.emplace_back(key, value);
    }
}

void NotAutomatableParameterValues::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mValues.size()));
    for (auto const& [key, value] : mValues) {
        out->writeInt32(key);
        out->writeFloat(value);
    }
}

PluginInstanceState::PluginInstanceState(base::core::InputStream* in) {
    int32_t const parameterCount = in->readInt32();
    for (int32_t i = 0; i < parameterCount; ++i)
        mParameters.emplace_back(new PluginParameterState(in));
    if (in->readBool())
        mNotAutomatable = new NotAutomatableParameterValues(in);
    int32_t const programCount = in->readInt32();
    for (int32_t i = 0; i < programCount; ++i)
        mPrograms.emplace_back(new Program(in->readBinaryString()));
    mHasKeyNames = in->readBool();
    if (mHasKeyNames) {
        // A fixed count, so this reservation is not the stream's to choose.
        mKeyNames.reserve(CHANNEL_COUNT * KEY_COUNT);
        for (int i = 0; i < CHANNEL_COUNT * KEY_COUNT; ++i)
            mKeyNames.push_back(in->readBinaryString());
    }
    mSupportsMPE = in->readBool();
    mSupportsNoteExpressions = in->readBool();
}

void PluginInstanceState::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mParameters.size()));
    for (auto const& state : mParameters)
        state->write(out);
    out->writeBool(!mNotAutomatable.isNull());
    if (mNotAutomatable)
        mNotAutomatable->write(out);
    out->writeInt32(static_cast<int32_t>(mPrograms.size()));
    for (auto const& program : mPrograms)
        out->writeBinaryString(program->getName());
    out->writeBool(mHasKeyNames);
    if (mHasKeyNames) {
        for (base::core::String const& name : mKeyNames)
            out->writeBinaryString(name);
    }
    out->writeBool(mSupportsMPE);
    out->writeBool(mSupportsNoteExpressions);
}

void PluginInstanceState::setKeyName(int channel, int key, base::core::String const& name) {
    if (channel < 0 || channel >= CHANNEL_COUNT || key < 0 || key >= KEY_COUNT)
        return;
    if (name.isEmpty()) {
        if (!mKeyNames.empty())
            mKeyNames[channel * KEY_COUNT + key] = name;
        return;
    }
    if (mKeyNames.empty())
        mKeyNames.resize(CHANNEL_COUNT * KEY_COUNT);
    mKeyNames[channel * KEY_COUNT + key] = name;
    mHasKeyNames = true;
}

base::core::String PluginInstanceState::getKeyName(int channel, int key) const {
    if (mKeyNames.empty() || channel < 0 || channel >= CHANNEL_COUNT || key < 0 || key >= KEY_COUNT)
        return base::core::String();
    return mKeyNames[channel * KEY_COUNT + key];
}

PluginInstanceState::PluginInstanceState(PluginInstance* instance) {
    struct IgnoringUpdates {
        PluginInstance* instance;
        explicit IgnoringUpdates(PluginInstance* i) : instance(i) { instance->startIgnoringUpdatesFromPlugin(); }
        ~IgnoringUpdates() { instance->stopIgnoringUpdatesFromPlugin(); }
    } ignoring(instance);
    for (base::core::SmartPtr<PluginParameterInfo> const& parameter : instance->getParameters()) {
        double value = instance->getParameterNormalizedValue(parameter->getIndex(), parameter->getId());
        mParameters.emplace_back(
            new PluginParameterState(value, instance->getParameterDisplay(parameter.get()), parameter.get()));
    }
    mNotAutomatable = instance->getNotAutomatableParameterValues();
    int programs = instance->getProgramCount();
    for (int i = 0; i < programs; ++i)
        mPrograms.emplace_back(new Program(instance->getProgramName(i)));
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        for (int key = 0; key < KEY_COUNT; ++key) {
            base::core::String name = instance->getKeyName(channel, key);
            if (!name.isEmpty())
                setKeyName(channel, key, name);
        }
    }
    mSupportsMPE = instance->supportsMPE();
    mSupportsNoteExpressions = instance->supportsVST3NoteExpressions();
}
