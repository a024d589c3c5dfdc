/*
 * Carries the description of one plug-in parameter between processes and fills it in on the host
 * side. The instance constructor sets the identity, setMetadata then supplies the rest, and write
 * sends the result for the stream constructor to rebuild. The instance pointer is not sent.
 */
#include "src/main/cpp/plugin/PluginParameterInfo.h"

#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginInstance.h"

PluginParameterInfo::PluginParameterInfo(PluginInstance* instance, int index, unsigned id)
    : mInstance(instance), mIndex(index), mId(id) {}

// Reads the fields in exactly the order and widths of write; change both together. The unsigned id
// passes through int32 and back, so 4294967295 travels as -1 and returns unchanged.
PluginParameterInfo::PluginParameterInfo(base::core::InputStream* in) {
    mId = static_cast<uint32_t>(in->readInt32());
    mIndex = in->readInt32();
    mName = in->readBinaryString();
    mShortName = in->readBinaryString();
    mGroup = in->readBinaryString();
    mUnits = in->readBinaryString();
    mIsReadOnly = in->readBool();
    mIsAutomatable = in->readBool();
    mIsToggle = in->readBool();
    mIsStepped = in->readBool();
    mIntegerMinimum = in->readInt32();
    mIntegerMaximum = in->readInt32();
    mDefaultValue = in->readDouble();
}

void PluginParameterInfo::write(base::core::OutputStream* out) const {
    out->writeInt32(static_cast<int32_t>(mId));
    out->writeInt32(mIndex);
    out->writeBinaryString(mName);
    out->writeBinaryString(mShortName);
    out->writeBinaryString(mGroup);
    out->writeBinaryString(mUnits);
    out->writeBool(mIsReadOnly);
    out->writeBool(mIsAutomatable);
    out->writeBool(mIsToggle);
    out->writeBool(mIsStepped);
    out->writeInt32(mIntegerMinimum);
    out->writeInt32(mIntegerMaximum);
    out->writeDouble(mDefaultValue);
}

// Without an instance both thread tests answer false, so false here does not imply the main
// thread.
bool PluginParameterInfo::isAudioThread() const {
    return mInstance != nullptr && mInstance->isAudioThread();
}

bool PluginParameterInfo::isMainThread() const {
    return mInstance != nullptr && mInstance->isMainThread();
}

void PluginParameterInfo::setMetadata(base::core::String const& name, base::core::String const& shortName,
                                      base::core::String const& group, base::core::String const& units, bool isReadOnly,
                                      bool isAutomatable, bool isToggle, bool isStepped, int32_t integerMinimum,
                                      int32_t integerMaximum, double defaultValue) {
    // An empty name becomes a label made from the id: id 7 gives "Param 7".
    mName = name.getLength() > 0 ? name : base::core::String(base::core::StringBuilder("Param ") + mId);
    mShortName = shortName;
    mGroup = group;
    mUnits = units;
    mIsReadOnly = isReadOnly;
    // Read-only wins: a parameter reported as both is stored as not automatable.
    mIsAutomatable = isAutomatable && !isReadOnly;
    mIsToggle = isToggle;
    mIsStepped = isStepped;
    mIntegerMinimum = integerMinimum;
    mIntegerMaximum = integerMaximum;
    mDefaultValue = defaultValue;
}
