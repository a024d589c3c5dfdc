/*
 * Moves reply bodies to and from streams. The fields carry no names or tags, so each write must
 * keep the exact order of the matching read or stream constructor. The parameter replies share
 * three leading integers, after which the subclass puts its value, both on the stream and in the
 * text form.
 */
#include "src/main/cpp/plugin/PluginHostReplies.h"

CreatePluginInstanceReply* CreatePluginInstanceReply::read(base::core::InputStream* in) {
    int32_t const instanceId = in->readInt32();
    int32_t const latency = in->readInt32();
    bool const hasGUI = in->readBool();
    // The local references free the states if a later read throws, and hold them until the reply
    // has taken its own.
    base::core::SmartPtr<PluginInstanceState> state(new PluginInstanceState(in));
    base::core::SmartPtr<PluginIOState> ioState(new PluginIOState(in));
    return new CreatePluginInstanceReply(instanceId, latency, hasGUI, state.get(), ioState.get());
}

void CreatePluginInstanceReply::write(base::core::OutputStream* out) const {
    out->writeInt32(getInstanceId());
    out->writeInt32(mLatency);
    out->writeBool(mHasGUI);
    mState->write(out);
    mIOState->write(out);
}

ReadyToRestartProcessingReply* ReadyToRestartProcessingReply::read(int32_t instanceId, base::core::InputStream* in) {
    base::core::SmartPtr<PluginInstanceState> state;
    // The leading flag says whether an instance state follows; on false the pointer stays null and
    // the IO state comes next.
    if (in->readBool())
        state = new PluginInstanceState(in);
    base::core::SmartPtr<PluginIOState> ioState(new PluginIOState(in));
    return new ReadyToRestartProcessingReply(instanceId, state.get(), ioState.get());
}

void ReadyToRestartProcessingReply::write(base::core::OutputStream* out) const {
    out->writeBool(!mState.isNull());
    if (mState)
        mState->write(out);
    mIOState->write(out);
}

ParameterRelatedReply::ParameterRelatedReply(int32_t instanceId, base::core::InputStream* in)
    : PluginHostReply(instanceId) {
    // One read per statement fixes the order, which evaluation as arguments of one call would not.
    mParameterIndex = in->readInt32();
    mListPosition = in->readInt32();
    mParameterId = in->readInt32();
}

void ParameterRelatedReply::write(base::core::OutputStream* out) const {
    out->writeInt32(mParameterIndex);
    out->writeInt32(mListPosition);
    out->writeInt32(mParameterId);
}

base::core::String ParameterRelatedReply::asString() const {
    base::core::StringBuilder text(getOperationName());
    // Instance 7, index 2, position 0, id 48 and the text Sine give
    // "ComputeParameterTextFromNormalizedValue(7, 2, 0, 48, Sine)".
    text + "(" + getInstanceId() + ", " + mParameterIndex + ", " + mListPosition + ", " + mParameterId;
    appendValue(text);
    text.append(")");
    return base::core::String(text);
}

void ComputeParameterTextFromNormalizedValueReply::write(base::core::OutputStream* out) const {
    ParameterRelatedReply::write(out);
    out->writeBinaryString(mText);
}

void ComputeParameterTextFromNormalizedValueReply::appendValue(base::core::StringBuilder& text) const {
    text + ", " + mText;
}

void ComputeParameterNormalizedValueFromTextReply::write(base::core::OutputStream* out) const {
    ParameterRelatedReply::write(out);
    out->writeDouble(mNormalizedValue);
}

void ComputeParameterNormalizedValueFromTextReply::appendValue(base::core::StringBuilder& text) const {
    text + ", " + mNormalizedValue;
}
