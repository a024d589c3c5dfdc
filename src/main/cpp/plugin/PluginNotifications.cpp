#include "src/main/cpp/plugin/PluginNotifications.h"

#include "base/core/StringBuilder.h"

using base::core::String;
using base::core::StringBuilder;

namespace {

BusNamesChangedNotification::RenamedBuses readRenamedBuses(base::core::InputStream* in) {
    BusNamesChangedNotification::RenamedBuses buses;
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i) {
        int32_t const index = in->readInt32();
        buses.emplace_back(new RenamedBus(index, in->readBinaryString()));
    }
    return buses;
}

void writeRenamedBuses(base::core::OutputStream* out, BusNamesChangedNotification::RenamedBuses const& buses) {
    out->writeInt32(static_cast<int32_t>(buses.size()));
    for (auto const& bus : buses) {
        out->writeInt32(bus->getBusIndex());
        out->writeBinaryString(bus->getName());
    }
}

} // namespace

PluginHostNotification* readPluginHostNotification(base::core::InputStream* in) {
    switch (in->readByte()) {
    case PluginHostNotification::UPDATE_PARAMETER:
        return new UpdateParameterNotification(in);
    case PluginHostNotification::UPDATE_ALL_PARAMETERS:
        return new UpdateAllParametersNotification(in);
    case PluginHostNotification::BEGIN_OR_END_EDIT_PARAMETER:
        return new BeginOrEndEditParameterNotification(in);
    case PluginHostNotification::PLUGIN_WINDOW_CLOSED:
        return new PluginWindowClosedNotification;
    case PluginHostNotification::PLUGIN_WINDOW_MOVED:
        return new PluginWindowMovedNotification(in);
    case PluginHostNotification::PLUGIN_WINDOW_SIZED:
        return new PluginWindowSizedNotification(in);
    case PluginHostNotification::PLUGIN_MODIFIED:
        return new PluginModifiedNotification;
    case PluginHostNotification::REQUEST_RESTART_PROCESSING:
        return new RequestRestartProcessingNotification;
    case PluginHostNotification::PLUGIN_MISBEHAVING:
        return new PluginMisbehavingNotification(in);
    case PluginHostNotification::BUS_NAMES_CHANGED:
        return new BusNamesChangedNotification(in);
    case PluginHostNotification::UPDATE_NOT_AUTOMATABLE_PARAMETER_VALUE:
        return new UpdateNotAutomatableParameterValueNotification(in);
    case PluginHostNotification::CREATE_PARAMETER_CONTEXT_MENU:
        return new CreateParameterContextMenuNotification(in);
    case PluginHostNotification::SHOW_PARAMETER_CONTEXT_MENU:
        return new ShowParameterContextMenuNotification(in);
    case PluginHostNotification::INVOKE_PARAMETER_MENU_ITEM_ACTION:
        return new InvokeParameterMenuItemActionNotification(in);
    case PluginHostNotification::SET_REMOTE_CONTROLS:
        return new SetRemoteControlsNotification(in);
    case PluginHostNotification::SET_SELECTED_REMOTE_CONTROLS_PAGE_INDEX:
        return new SetSelectedRemoteControlsPageIndexNotification(in);
    case PluginHostNotification::TRANSPORT_PLAY_REQUEST:
        return new TransportPlayRequest;
    default:
        throw base::core::IOException(String("Unknown notification type"));
    }
}

ParameterNotification::ParameterNotification(base::core::InputStream* in) : mListPosition(in->readInt32()) {}

void ParameterNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeInt32(mListPosition);
}

UpdateParameterNotification::UpdateParameterNotification(base::core::InputStream* in)
    : ParameterNotification(in), mValue(in->readDouble()) {}

String UpdateParameterNotification::asString() const {
    return String(StringBuilder("UpdateParameterNotification(") + getListPosition() + ", " + mValue + ")");
}

void UpdateParameterNotification::write(base::core::OutputStream* out) const {
    ParameterNotification::write(out);
    out->writeDouble(mValue);
}

// Singular "Parameter", unlike the class name: the host's trace has always read so.
String UpdateAllParametersNotification::asString() const {
    return String("UpdateAllParameterNotification");
}

void UpdateAllParametersNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    mState->write(out);
}

BeginOrEndEditParameterNotification::BeginOrEndEditParameterNotification(base::core::InputStream* in)
    : ParameterNotification(in), mIsBegin(in->readBool()) {}

String BeginOrEndEditParameterNotification::asString() const {
    return String(StringBuilder(mIsBegin ? "BeginParameterEditNotification(" : "EndParameterEdit(") +
                  getListPosition() + ")");
}

void BeginOrEndEditParameterNotification::write(base::core::OutputStream* out) const {
    ParameterNotification::write(out);
    out->writeBool(mIsBegin);
}

String PluginWindowClosedNotification::asString() const {
    return String("PluginWindowClosedNotification");
}

PluginWindowMovedNotification::PluginWindowMovedNotification(base::core::InputStream* in) {
    mX = in->readInt32();
    mY = in->readInt32();
}

String PluginWindowMovedNotification::asString() const {
    return String(StringBuilder("PluginWindowMovedNotification(") + mX + ", " + mY + ")");
}

void PluginWindowMovedNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeInt32(mX);
    out->writeInt32(mY);
}

PluginWindowSizedNotification::PluginWindowSizedNotification(base::core::InputStream* in) {
    mWidth = in->readInt32();
    mHeight = in->readInt32();
    mWasResizedByUser = in->readBool();
}

String PluginWindowSizedNotification::asString() const {
    return String(StringBuilder("PluginWindowSizedNotification(") + mWidth + ", " + mHeight + ", " + mWasResizedByUser +
                  ")");
}

void PluginWindowSizedNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeInt32(mWidth);
    out->writeInt32(mHeight);
    out->writeBool(mWasResizedByUser);
}

String PluginModifiedNotification::asString() const {
    return String("PluginModifiedNotification");
}

String RequestRestartProcessingNotification::asString() const {
    return String("RequestRestartProcessingNotification");
}

String PluginMisbehavingNotification::asString() const {
    return String(StringBuilder("PluginMisbehaving(") + mReason + ")");
}

void PluginMisbehavingNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeBinaryString(mReason);
}

BusNamesChangedNotification::BusNamesChangedNotification(base::core::InputStream* in) {
    mInputs = readRenamedBuses(in);
    mOutputs = readRenamedBuses(in);
}

String BusNamesChangedNotification::asString() const {
    return String(StringBuilder("BusNamesChangedNotification(") + static_cast<int>(mInputs.size()) + ", " +
                  static_cast<int>(mOutputs.size()) + ")");
}

void BusNamesChangedNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    writeRenamedBuses(out, mInputs);
    writeRenamedBuses(out, mOutputs);
}

UpdateNotAutomatableParameterValueNotification::UpdateNotAutomatableParameterValueNotification(
    base::core::InputStream* in) {
    mParameterIndex = in->readInt32();
    mValue = in->readFloat();
}

String UpdateNotAutomatableParameterValueNotification::asString() const {
    return String(StringBuilder("UpdateNotAutomatableParameterValueNotification(") + mParameterIndex + ", " +
                  static_cast<double>(mValue) + ")");
}

void UpdateNotAutomatableParameterValueNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeInt32(mParameterIndex);
    out->writeFloat(mValue);
}

String CreateParameterContextMenuNotification::asString() const {
    return String(StringBuilder("CreateParameterContextMenuNotification(") + getListPosition() + ")");
}

ShowParameterContextMenuNotification::ShowParameterContextMenuNotification(base::core::InputStream* in)
    : ParameterNotification(in) {
    mScreenX = in->readInt32();
    mScreenY = in->readInt32();
}

String ShowParameterContextMenuNotification::asString() const {
    return String(StringBuilder("ShowParameterContextMenuNotification(") + getListPosition() + ", " + mScreenX + ", " +
                  mScreenY + ")");
}

void ShowParameterContextMenuNotification::write(base::core::OutputStream* out) const {
    ParameterNotification::write(out);
    out->writeInt32(mScreenX);
    out->writeInt32(mScreenY);
}

InvokeParameterMenuItemActionNotification::InvokeParameterMenuItemActionNotification(base::core::InputStream* in)
    : ParameterNotification(in), mActionId(in->readInt32()) {}

// No blank after the comma: the trace has always read so.
String InvokeParameterMenuItemActionNotification::asString() const {
    return String(StringBuilder("InvokeParameterMenuItemActionNotification(") + getListPosition() + "," + mActionId +
                  ")");
}

void InvokeParameterMenuItemActionNotification::write(base::core::OutputStream* out) const {
    ParameterNotification::write(out);
    out->writeInt32(mActionId);
}

String SetRemoteControlsNotification::asString() const {
    return String("SetRemoteControlsNotification");
}

void SetRemoteControlsNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    mControls->write(out);
}

String SetSelectedRemoteControlsPageIndexNotification::asString() const {
    return String(StringBuilder("SetSelectedRemoteControlsPageIndexNotification(") + mPageIndex + ")");
}

void SetSelectedRemoteControlsPageIndexNotification::write(base::core::OutputStream* out) const {
    PluginHostNotification::write(out);
    out->writeInt32(mPageIndex);
}

String TransportPlayRequest::asString() const {
    return String("TransportPlayRequest()");
}

PluginNotifications::PluginNotifications(base::core::InputStream* in) {
    mInstanceId = in->readInt32();
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i)
        mNotifications.emplace_back(readPluginHostNotification(in));
}

void PluginNotifications::write(base::core::OutputStream* out) const {
    out->writeInt32(mInstanceId);
    out->writeInt32(static_cast<int32_t>(mNotifications.size()));
    for (auto const& notification : mNotifications)
        notification->write(out);
}

void PluginNotifications::notify(PluginHostNotificationListener* listener) {
    for (auto const& notification : mNotifications)
        notification->notify(listener);
}

String PluginNotifications::asString() const {
    StringBuilder text;
    for (auto const& notification : mNotifications) {
        text.append(notification->asString());
        text.append("\n");
    }
    return String(text);
}
