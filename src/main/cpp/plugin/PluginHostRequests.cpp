/*
 * Turns plug-in host requests into byte records and back, and frames the answers that return to
 * the engine. A record's type byte picks the concrete class through createRequest, the object then
 * says by its reply flags whether a request id follows, and its own read takes the body. The read
 * and write of a kind must name the same fields in the same order, since nothing in the stream
 * marks where a field starts. Answers carry no type, so the engine needs the request it sent to
 * know how to read the reply. The asString texts are for display only and do not always follow the
 * wire order.
 */
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHostReplies.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

using base::core::String;
using base::core::StringBuilder;

namespace {

// "Name(" and the instance id, the start of most texts.
StringBuilder describeInstance(char const* name, int32_t instanceId) {
    // The name has to bring its own opening parenthesis; "CloseGUI(" and instance 7 give
    // "CloseGUI(7", which closed() completes.
    StringBuilder text(name);
    // The builder's + appends to text itself, which is why the result is dropped here and in the
    // asString methods below.
    text + instanceId;
    return text;
}

// Changes the builder it is given, so call it once, as the last step; a second call would add a
// second parenthesis.
String closed(StringBuilder& text) {
    text.append(")");
    return String(text);
}

// Makes an empty object of the kind for read to fill; until then its instance id, where it has
// one, is -1. The object comes back as a bare pointer, which the caller has to take over. A new
// request type needs a case here as well, or the host rejects its records as unknown.
PluginHostRequest* createRequest(uint8_t type) {
    switch (type) {
    case PluginHostRequest::CREATE_PLUGIN_INSTANCE:
        return new CreatePluginInstanceRequest;
    case PluginHostRequest::DESTROY_PLUGIN_INSTANCE:
        return new DestroyPluginInstanceRequest;
    case PluginHostRequest::OPEN_GUI:
        return new OpenGUIRequest;
    case PluginHostRequest::CLOSE_GUI:
        return new CloseGUIRequest;
    case PluginHostRequest::LOAD_PRESET:
        return new LoadPresetRequest;
    case PluginHostRequest::SAVE_PRESET:
        return new SavePresetRequest;
    case PluginHostRequest::SET_CURRENT_PROGRAM:
        return new SetCurrentProgramRequest;
    case PluginHostRequest::COMPUTE_PARAMETER_TEXT_FROM_NORMALIZED_VALUE:
        return new ComputeParameterTextFromNormalizedValueRequest;
    case PluginHostRequest::COMPUTE_PARAMETER_NORMALIZED_VALUE_FROM_TEXT:
        return new ComputeParameterNormalizedValueFromTextRequest;
    case PluginHostRequest::SET_AUDIO_INPUT_BUS_ACTIVE_STATE:
        return new SetAudioInputBusActiveStateRequest;
    case PluginHostRequest::SHOW_ALL_GUIS:
        return new ShowAllGUIsRequest;
    case PluginHostRequest::HIDE_ALL_GUIS:
        return new HideAllGUIsRequest;
    case PluginHostRequest::ACTIVATE_APP_GUI:
        return new ActivateAppGUIRequest;
    case PluginHostRequest::DEACTIVATE_APP_GUI:
        return new DeactivateAppGUIRequest;
    case PluginHostRequest::SHUTDOWN:
        return new ShutdownRequest;
    case PluginHostRequest::PING:
        return new PingRequest;
    case PluginHostRequest::SET_WINDOW_TITLE:
        return new SetWindowTitleRequest;
    case PluginHostRequest::UPDATE_TRACK_INFO:
        return new UpdateTrackInfoRequest;
    case PluginHostRequest::READY_TO_RESTART_PROCESSING:
        return new ReadyToRestartProcessingRequest;
    case PluginHostRequest::UNLOAD_PLUGIN:
        return new UnloadPluginRequest;
    case PluginHostRequest::UPDATE_HARDWARE_CHANNEL_MAPPING:
        return new UpdateHardwareChannelMappingRequest;
    case PluginHostRequest::CREATED_CONTEXT_MENU:
        return new CreatedContextMenuRequest;
    case PluginHostRequest::INVOKE_DEBUG_ACTION:
        return new InvokeDebugActionPluginRequest;
    default:
        // Null lets readPluginHostRequest raise the error, as it still has the type number for the
        // text.
        return nullptr;
    }
}

void writeAnswerStart(base::core::OutputStream* out, PluginHostRequest const* request, bool success) {
    // An asynchronous answer may arrive among others and needs the id to find its request. On the
    // main pipe the answer follows directly on its request, so the id is left out and the reader
    // does not expect one.
    if (request->isReplyAsync())
        out->writeInt32(request->getRequestId());
    out->writeBool(success);
}

} // namespace

// The default suits requests that address the whole host; kinds that carry an instance id override
// it with a comparison.
bool PluginHostRequest::isForPluginInstance(int32_t) const {
    return false;
}

CreatePluginInstanceRequest::CreatePluginInstanceRequest(int32_t instanceId, PluginApiType apiType, String location,
                                                         String pluginId, String initialStatePath,
                                                         PluginNotificationsHandler* notificationsHandler)
    : mInstanceId(instanceId), mApiType(apiType), mLocation(std::move(location)), mPluginId(std::move(pluginId)),
      mInitialStatePath(std::move(initialStatePath)), mNotificationsHandler(notificationsHandler) {}

// Reads the instance id itself, as this kind does not derive from PluginInstanceRequest. The
// notifications handler is not part of the record and stays unset on the reading side.
void CreatePluginInstanceRequest::read(base::core::InputStream* in) {
    mInstanceId = in->readInt32();
    mApiType = static_cast<PluginApiType>(in->readByte());
    mLocation = in->readBinaryString();
    mPluginId = in->readBinaryString();
    mInitialStatePath = in->readBinaryString();
}

void CreatePluginInstanceRequest::write(base::core::OutputStream* out) const {
    out->writeInt32(mInstanceId);
    // The enum is 32 bits wide in memory but travels as one byte, Vst3 as 1, so a further value
    // must fit in 0 to 255.
    out->writeByte(static_cast<uint8_t>(mApiType));
    out->writeBinaryString(mLocation);
    out->writeBinaryString(mPluginId);
    out->writeBinaryString(mInitialStatePath);
}

// Unlike the kinds derived from PluginInstanceRequest, this one passes no instance id on; the
// reply gets the stream alone.
PluginHostReply* CreatePluginInstanceRequest::readReply(base::core::InputStream* in) {
    return CreatePluginInstanceReply::read(in);
}

String CreatePluginInstanceRequest::asString() const {
    StringBuilder text = describeInstance("CreatePluginInstance(", mInstanceId);
    // Here the initial state path stands before the plug-in id, while on the wire the plug-in id
    // comes first; the location follows the instance id in both.
    text + ", " + mLocation + ", " + mInitialStatePath + ", " + mPluginId;
    return closed(text);
}

String DestroyPluginInstanceRequest::asString() const {
    StringBuilder text = describeInstance("DestroyPluginInstance(", getInstanceId());
    return closed(text);
}

void OpenGUIRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    // Back to the defaults first, so that a position or size the record leaves out reads as 0, 0
    // or -1, -1 and not as values from an earlier read.
    mWindow = Window();
    mWindow.parentWindowHandle = in->readInt64();
    mWindow.shouldActivate = in->readBool();
    mWindow.windowTitle = in->readBinaryString();
    mWindow.isPositionKnown = in->readBool();
    // The flag decides the layout: the two coordinates are in the stream only when it is true.
    // Reading them regardless would take the next 8 bytes, starting with the size flag, for a
    // position.
    if (mWindow.isPositionKnown) {
        mWindow.x = in->readInt32();
        mWindow.y = in->readInt32();
    }
    mWindow.isSizeKnown = in->readBool();
    if (mWindow.isSizeKnown) {
        mWindow.width = in->readInt32();
        mWindow.height = in->readInt32();
    }
    mWindow.displayScalingFactor = in->readDouble();
    mWindow.displayX = in->readInt32();
    mWindow.displayY = in->readInt32();
    mWindow.displayWidth = in->readInt32();
    mWindow.displayHeight = in->readInt32();
}

void OpenGUIRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt64(mWindow.parentWindowHandle);
    out->writeBool(mWindow.shouldActivate);
    out->writeBinaryString(mWindow.windowTitle);
    out->writeBool(mWindow.isPositionKnown);
    // Coordinates set without the flag are not sent; the host then sees 0, 0 whatever x and y hold
    // here. The size below follows the same rule with -1, -1.
    if (mWindow.isPositionKnown) {
        out->writeInt32(mWindow.x);
        out->writeInt32(mWindow.y);
    }
    out->writeBool(mWindow.isSizeKnown);
    if (mWindow.isSizeKnown) {
        out->writeInt32(mWindow.width);
        out->writeInt32(mWindow.height);
    }
    out->writeDouble(mWindow.displayScalingFactor);
    out->writeInt32(mWindow.displayX);
    out->writeInt32(mWindow.displayY);
    out->writeInt32(mWindow.displayWidth);
    out->writeInt32(mWindow.displayHeight);
}

String OpenGUIRequest::asString() const {
    StringBuilder text = describeInstance("OpenGUI(", getInstanceId());
    // The cast gives the builder the same integer type whatever int64_t is on the platform.
    // Position and size are printed even when their flags are false, so the sender's text can show
    // numbers that never reach the host.
    text + ", " + static_cast<long long>(mWindow.parentWindowHandle) + ", " + mWindow.shouldActivate + ", " +
        mWindow.windowTitle + ", " + mWindow.isPositionKnown + ", " + mWindow.x + ", " + mWindow.y + ", " +
        mWindow.isSizeKnown + ", " + mWindow.width + ", " + mWindow.height + ", " + mWindow.displayScalingFactor +
        ", " + mWindow.displayX + ", " + mWindow.displayY + ", " + mWindow.displayWidth + ", " + mWindow.displayHeight;
    return closed(text);
}

String CloseGUIRequest::asString() const {
    StringBuilder text = describeInstance("CloseGUI(", getInstanceId());
    return closed(text);
}

void PluginPresetRequest::read(base::core::InputStream* in) {
    // The base takes the instance id, which leads the body; it must run before the kind's own
    // fields are read, here and in the reads below.
    PluginInstanceRequest::read(in);
    mPath = in->readBinaryString();
}

void PluginPresetRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeBinaryString(mPath);
}

// Shared by the load and save texts, which differ only in the name; it expects the opening
// parenthesis in name and adds the closing one.
String PluginPresetRequest::describe(char const* name) const {
    StringBuilder text = describeInstance(name, getInstanceId());
    text + ", " + mPath;
    return closed(text);
}

// Takes nothing from the stream: the instance id and path come from this request, so it must be
// the very request that was sent. Bytes the host put after the success flag would stay unread and
// be taken for the start of the next answer.
PluginHostReply* LoadPresetRequest::readReply(base::core::InputStream*) {
    return new LoadPresetReply(getInstanceId(), getPath());
}

PluginHostReply* SavePresetRequest::readReply(base::core::InputStream*) {
    return new SavePresetReply(getInstanceId(), getPath());
}

void SetCurrentProgramRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mProgramIndex = in->readInt32();
}

void SetCurrentProgramRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt32(mProgramIndex);
}

String SetCurrentProgramRequest::asString() const {
    StringBuilder text = describeInstance("SetCurrentProgram(", getInstanceId());
    text + ", " + mProgramIndex;
    return closed(text);
}

void ComputeParameterTextFromNormalizedValueRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mParameterIndex = in->readInt32();
    // The default of -1.0 for the current value travels as an ordinary double; no separate flag
    // marks it.
    mNormalizedValue = in->readDouble();
}

void ComputeParameterTextFromNormalizedValueRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt32(mParameterIndex);
    out->writeDouble(mNormalizedValue);
}

PluginHostReply* ComputeParameterTextFromNormalizedValueRequest::readReply(base::core::InputStream* in) {
    // The reply's constructor gets the stream for the body, while the instance id is supplied from
    // the request.
    return new ComputeParameterTextFromNormalizedValueReply(getInstanceId(), in);
}

String ComputeParameterTextFromNormalizedValueRequest::asString() const {
    StringBuilder text = describeInstance("ComputeParameterTextFromNormalizedValue(", getInstanceId());
    text + ", " + mParameterIndex + ", " + mNormalizedValue;
    return closed(text);
}

void ComputeParameterNormalizedValueFromTextRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mParameterIndex = in->readInt32();
    mText = in->readBinaryString();
}

void ComputeParameterNormalizedValueFromTextRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt32(mParameterIndex);
    out->writeBinaryString(mText);
}

// Works as for the opposite conversion: instance id from the request, the result from the stream.
PluginHostReply* ComputeParameterNormalizedValueFromTextRequest::readReply(base::core::InputStream* in) {
    return new ComputeParameterNormalizedValueFromTextReply(getInstanceId(), in);
}

String ComputeParameterNormalizedValueFromTextRequest::asString() const {
    StringBuilder text = describeInstance("ComputeParameterNormalizedValueFromText(", getInstanceId());
    text + ", " + mParameterIndex + ", " + mText;
    return closed(text);
}

void SetAudioInputBusActiveStateRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mBusIndex = in->readInt32();
    mActive = in->readBool();
}

void SetAudioInputBusActiveStateRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt32(mBusIndex);
    out->writeBool(mActive);
}

String SetAudioInputBusActiveStateRequest::asString() const {
    StringBuilder text = describeInstance("SetAudioInputBusActiveState(", getInstanceId());
    text + ", " + mBusIndex + ", " + mActive;
    return closed(text);
}

// "ShowAllGUIs" and "HideAllGUIs" stand alone; the other four open a parenthesis and leave it open, as
// the host's trace has always shown them.
String PluginHostWideRequest::asString() const {
    // Goes by the stored type, as the subclasses add no text of their own. The default serves
    // PING, and would also name any other type given to the constructor "Ping(".
    switch (mType) {
    case SHOW_ALL_GUIS:
        return String("ShowAllGUIs");
    case HIDE_ALL_GUIS:
        return String("HideAllGUIs");
    case ACTIVATE_APP_GUI:
        return String("ActivateAppGUI(");
    case DEACTIVATE_APP_GUI:
        return String("DeactivateAppGUI(");
    case SHUTDOWN:
        return String("Shutdown(");
    default:
        return String("Ping(");
    }
}

void SetWindowTitleRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mTitle = in->readBinaryString();
}

void SetWindowTitleRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeBinaryString(mTitle);
}

String SetWindowTitleRequest::asString() const {
    StringBuilder text = describeInstance("SetWindowTitle(", getInstanceId());
    text + ", " + mTitle;
    return closed(text);
}

// The colour and index sit between the two strings on the wire; the order is the same in write and
// in the text.
void UpdateTrackInfoRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mTrackTitle = in->readBinaryString();
    mTrackColor = in->readInt32();
    mTrackIndex = in->readInt32();
    mTrackUuid = in->readBinaryString();
}

void UpdateTrackInfoRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeBinaryString(mTrackTitle);
    out->writeInt32(mTrackColor);
    out->writeInt32(mTrackIndex);
    out->writeBinaryString(mTrackUuid);
}

String UpdateTrackInfoRequest::asString() const {
    StringBuilder text = describeInstance("UpdateTrackInfo(", getInstanceId());
    text + ", " + mTrackTitle + ", " + mTrackColor + ", " + mTrackIndex + ", " + mTrackUuid;
    return closed(text);
}

PluginHostReply* ReadyToRestartProcessingRequest::readReply(base::core::InputStream* in) {
    return ReadyToRestartProcessingReply::read(getInstanceId(), in);
}

String ReadyToRestartProcessingRequest::asString() const {
    StringBuilder text = describeInstance("ReadyToRestartProcessing(", getInstanceId());
    return closed(text);
}

// Needs no body, as the instance id already known here is all the reply holds; the success flag
// alone reports the unload.
PluginHostReply* UnloadPluginRequest::readReply(base::core::InputStream*) {
    return new PluginUnloadedReply(getInstanceId());
}

String UnloadPluginRequest::asString() const {
    StringBuilder text = describeInstance("UnloadPlugin(", getInstanceId());
    return closed(text);
}

void UpdateHardwareChannelMappingRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mInputLeft = in->readInt32();
    mInputRight = in->readInt32();
}

void UpdateHardwareChannelMappingRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeInt32(mInputLeft);
    out->writeInt32(mInputRight);
}

String UpdateHardwareChannelMappingRequest::asString() const {
    // Starts from the bare name and not from describeInstance, so the first number is a channel:
    // inputs 0 and 1 give "UpdateHardwareChannelMapping(0, 1)".
    StringBuilder text("UpdateHardwareChannelMapping(");
    text + mInputLeft + ", " + mInputRight;
    return closed(text);
}

// A null menu is replaced by an empty one, so mMenu is set from the start and write can use it
// without a check. This also covers the object createRequest makes before read has run.
CreatedContextMenuRequest::CreatedContextMenuRequest(int32_t instanceId, ContextMenuInfo* menu)
    : PluginInstanceRequest(instanceId), mMenu(menu ? menu : new ContextMenuInfo) {}

void CreatedContextMenuRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    // Puts a new menu built from the stream in place of the one from the constructor, so a pointer
    // from getMenu before the read must not be kept.
    mMenu = new ContextMenuInfo(in);
}

void CreatedContextMenuRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    mMenu->write(out);
}

String CreatedContextMenuRequest::asString() const {
    // A fixed text without instance id or menu entries, so two such requests look alike in a
    // trace.
    return String("CreatedContextMenuRequest");
}

void InvokeDebugActionPluginRequest::read(base::core::InputStream* in) {
    PluginInstanceRequest::read(in);
    mName = in->readBinaryString();
}

void InvokeDebugActionPluginRequest::write(base::core::OutputStream* out) const {
    PluginInstanceRequest::write(out);
    out->writeBinaryString(mName);
}

String InvokeDebugActionPluginRequest::asString() const {
    StringBuilder text = describeInstance("InvokeDebugAction(", getInstanceId());
    text + ", " + mName;
    return closed(text);
}

// The request id must be set before this call for kinds answered asynchronously. Setting program 5
// on instance 3 needs no id and gives 9 bytes: type 6, then 3 and 5 as 32-bit integers. No lock is
// taken, so callers must keep two records from mixing on one stream.
void writePluginHostRequest(base::core::OutputStream* out, PluginHostRequest const* request) {
    out->writeByte(request->getType());
    // The same test decides in readPluginHostRequest whether an id is read, so both ends must
    // agree on a kind's reply flags. A ping is answered but not asynchronously, so its record is
    // the type byte alone.
    if (request->hasAsyncReply())
        out->writeInt32(request->getRequestId());
    request->write(out);
    out->flush();
}

base::core::SmartPtr<PluginHostReply> readPluginHostSyncReply(base::core::InputStream* in, PluginHostRequest* request) {
    // No request id comes first here, so this fits only answers from the main pipe. The error text
    // is in the stream only after a false flag, and reading it leaves the stream at the end of the
    // answer.
    if (!in->readBool())
        throw PluginException(in->readBinaryString());
    // For a ping readReply gives null, so an empty pointer is the normal result; failure shows
    // only as the exception.
    return base::core::SmartPtr<PluginHostReply>(request->readReply(in));
}

base::core::SmartPtr<PluginHostRequest> readPluginHostRequest(PluginHostProxyHandler* handler,
                                                              base::core::InputStream* in) {
    // The object has to exist before the id can be read, as only its kind tells whether the record
    // has one.
    uint8_t const type = in->readByte();
    base::core::SmartPtr<PluginHostRequest> request(createRequest(type));
    // The length of a body is not in the record, so after an unknown type there is no way to skip
    // to the next request.
    if (!request)
        throw base::core::IOException(String(StringBuilder("Unknown request type ") + static_cast<int>(type)));
    request->setHandler(handler);
    // Kinds without an asynchronous reply keep the id -1.
    if (request->hasAsyncReply())
        request->setRequestId(in->readInt32());
    request->read(in);
    return request;
}

// The flag written here is what the engine tests before it hands the rest to the request's
// readReply, so the reply must be of the kind that request expects.
void writePluginHostReply(base::core::OutputStream* out, PluginHostRequest const* request,
                          PluginHostReply const* reply) {
    writeAnswerStart(out, request, true);
    reply->write(out);
    out->flush();
}

// For requests whose success is the whole answer; a ping gets nothing but the flag, without an id.
void writePluginHostVoidReply(base::core::OutputStream* out, PluginHostRequest const* request) {
    writeAnswerStart(out, request, true);
    out->flush();
}

void writePluginHostErrorMessage(base::core::OutputStream* out, PluginHostRequest const* request,
                                 String const& message) {
    // The false flag tells the engine that a text follows in place of a reply body;
    // readPluginHostSyncReply turns it into a PluginException.
    writeAnswerStart(out, request, false);
    out->writeBinaryString(message);
    out->flush();
}

void writePluginNotificationsBatch(base::core::OutputStream* out, PluginNotifications const* notifications) {
    // Replies on this pipe start with their request id, so 0 must never be given to a request, or
    // its reply would be taken for a batch. No success flag follows the marker.
    out->writeInt32(0);
    notifications->write(out);
    out->flush();
}
