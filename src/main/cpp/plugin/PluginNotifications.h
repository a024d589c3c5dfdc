// Notifications: a plug-in host's unrequested messages to the engine (a parameter changed inside the
// plug-in, its editor moved, it wants a restart or a context menu …). An instance queues them while it
// works on the host's main thread and sends them as one batch; from a host process the batch travels on
// the asynchronous pipe as the instance id, a count and the records, each a type byte and its fields. On
// the engine a batch lets every notification call its handler on a listener, in the order queued.
// Records are built on the host's main thread and read on the engine's reply thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/RemoteControls.h"

#include <cstdint>
#include <vector>

// The listener names every kind and every kind calls the listener back from an inline notify, so
// one side has to be declared before it is defined. Pointers to incomplete classes are enough for
// the handler signatures below.
class UpdateParameterNotification;
class UpdateAllParametersNotification;
class BeginOrEndEditParameterNotification;
class PluginWindowClosedNotification;
class PluginWindowMovedNotification;
class PluginWindowSizedNotification;
class PluginModifiedNotification;
class RequestRestartProcessingNotification;
class PluginMisbehavingNotification;
class BusNamesChangedNotification;
class UpdateNotAutomatableParameterValueNotification;
class CreateParameterContextMenuNotification;
class ShowParameterContextMenuNotification;
class InvokeParameterMenuItemActionNotification;
class SetRemoteControlsNotification;
class SetSelectedRemoteControlsPageIndexNotification;
class TransportPlayRequest;

// The receiving side of a double dispatch: a notification's notify picks the handler that fits its
// own class, so a listener gets the concrete type without a switch or a cast. The handlers are
// pure virtual, so a kind added here does not compile until each concrete listener handles it. The
// pointer passed in is borrowed from whoever holds the notification; a listener that wants it
// after the handler returns has to take its own reference.
class PluginHostNotificationListener {
public:
    // Virtual, so that a listener deleted through this interface runs the destructor of its own
    // class.
    virtual ~PluginHostNotificationListener() = default;
    virtual void onUpdateAllParameters(UpdateAllParametersNotification* notification) = 0;
    virtual void onUpdateParameter(UpdateParameterNotification* notification) = 0;
    virtual void onBeginOrEndEditParameter(BeginOrEndEditParameterNotification* notification) = 0;
    virtual void onPluginWindowMoved(PluginWindowMovedNotification* notification) = 0;
    virtual void onPluginWindowSized(PluginWindowSizedNotification* notification) = 0;
    virtual void onPluginWindowClosed(PluginWindowClosedNotification* notification) = 0;
    virtual void onPluginModified(PluginModifiedNotification* notification) = 0;
    virtual void onRequestRestartProcessing(RequestRestartProcessingNotification* notification) = 0;
    virtual void onPluginMisbehaving(PluginMisbehavingNotification* notification) = 0;
    virtual void onBusNamesChanged(BusNamesChangedNotification* notification) = 0;
    virtual void onUpdateNotAutomatableParameter(UpdateNotAutomatableParameterValueNotification* notification) = 0;
    virtual void onTransportPlayRequest(TransportPlayRequest* notification) = 0;
    virtual void onCreateParameterContextMenu(CreateParameterContextMenuNotification* notification) = 0;
    virtual void onShowParameterContextMenu(ShowParameterContextMenuNotification* notification) = 0;
    virtual void onInvokeParameterMenuItem(InvokeParameterMenuItemActionNotification* notification) = 0;
    virtual void onSetRemoteControls(SetRemoteControlsNotification* notification) = 0;
    virtual void onSetSelectedRemoteControlsPageIndex(SetSelectedRemoteControlsPageIndexNotification* notification) = 0;
};

// Base of all kinds. A kind supplies its type byte, its text and its handler call, and overrides
// write when it has fields; a kind without fields keeps the write below, and its whole record is
// then the single type byte.
class PluginHostNotification : public base::core::Object {
public:
    // These numbers are the type bytes on the pipe, so the host process and the engine must agree
    // on them: renumbering or reusing one makes a record be read as another kind, with the wrong
    // fields. A new kind needs its own number, a class, a listener handler and a place in
    // readPluginHostNotification, whose limit of 17 follows from the last value, 16.
    enum Type : uint8_t {
        UPDATE_PARAMETER = 0,
        UPDATE_ALL_PARAMETERS = 1,
        BEGIN_OR_END_EDIT_PARAMETER = 2,
        PLUGIN_WINDOW_CLOSED = 3,
        PLUGIN_WINDOW_MOVED = 4,
        PLUGIN_WINDOW_SIZED = 5,
        PLUGIN_MODIFIED = 6,
        REQUEST_RESTART_PROCESSING = 7,
        PLUGIN_MISBEHAVING = 8,
        BUS_NAMES_CHANGED = 9,
        UPDATE_NOT_AUTOMATABLE_PARAMETER_VALUE = 10,
        CREATE_PARAMETER_CONTEXT_MENU = 11,
        SHOW_PARAMETER_CONTEXT_MENU = 12,
        INVOKE_PARAMETER_MENU_ITEM_ACTION = 13,
        SET_REMOTE_CONTROLS = 14,
        SET_SELECTED_REMOTE_CONTROLS_PAGE_INDEX = 15,
        TRANSPORT_PLAY_REQUEST = 16,
    };

    // Made pure again, so that a kind without a text of its own cannot be instantiated.
    base::core::String asString() const override = 0;
    // Must return the constant of the object's own class: write sends it unchecked, and the reader
    // has nothing else to tell it which fields follow.
    virtual uint8_t getNotificationType() const = 0;
    // The type byte; each kind adds its fields.
    virtual void write(base::core::OutputStream* out) const { out->writeByte(getNotificationType()); }
    // Calls exactly one handler, on the calling thread and before returning. The listener is
    // dereferenced without a check, so it must not be null.
    virtual void notify(PluginHostNotificationListener* listener) = 0;
};

// One record: the type byte and the kind's fields. A type of 17 or more raises IOException
// "Unknown notification type": a damaged host must not take the engine down with it.
PluginHostNotification* readPluginHostNotification(base::core::InputStream* in);

// Shared part of the kinds that concern one parameter, which they name by its list position. The
// constructors are protected because this class has no type byte or handler of its own and serves
// as a base only.
class ParameterNotification : public PluginHostNotification {
public:
    int32_t getListPosition() const noexcept { return mListPosition; }
    // A derived kind with further fields overrides this again; one without, such as
    // CreateParameterContextMenuNotification, inherits it, and its record ends with what is
    // written here.
    void write(base::core::OutputStream* out) const override;

protected:
    explicit ParameterNotification(int32_t listPosition) : mListPosition(listPosition) {}
    // A base is constructed before the members of the derived class, so what this takes from the
    // stream comes ahead of the kind's own fields. The write functions have to keep the same
    // order.
    explicit ParameterNotification(base::core::InputStream* in);

private:
    int32_t mListPosition;
};

// A new value for one automatable parameter. The value is a double here and in the getter, so it
// is not narrowed on its way to the handler.
class UpdateParameterNotification : public ParameterNotification {
public:
    UpdateParameterNotification(int32_t listPosition, double value)
        : ParameterNotification(listPosition), mValue(value) {}
    explicit UpdateParameterNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return UPDATE_PARAMETER; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onUpdateParameter(this); }
    double getValue() const noexcept { return mValue; }

private:
    double mValue;
};

// Carries a whole PluginInstanceState instead of one record per parameter, so a change that
// touches many parameters costs one notification and reaches the listener in one handler call.
class UpdateAllParametersNotification : public PluginHostNotification {
public:
    // The smart pointer takes a hold on the state, which therefore lives at least as long as this
    // notification.
    explicit UpdateAllParametersNotification(PluginInstanceState* state) : mState(state) {}
    // The state reads itself from the stream, so its own format decides how many bytes this record
    // takes. Both ends must agree on it, or the records after this one in the batch are read from
    // the wrong place.
    explicit UpdateAllParametersNotification(base::core::InputStream* in) : mState(new PluginInstanceState(in)) {}
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return UPDATE_ALL_PARAMETERS; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onUpdateAllParameters(this); }
    // Borrowed: the pointer is good while the notification lives, unless the caller takes a
    // reference of its own.
    PluginInstanceState* getState() const noexcept { return mState.get(); }

private:
    base::core::SmartPtr<PluginInstanceState> mState;
};

// One type byte serves both ends of an edit, and the flag tells them apart. As a batch keeps its
// order, a begin, two values and an end queued for list position 3 reach the listener in just that
// order.
class BeginOrEndEditParameterNotification : public ParameterNotification {
public:
    BeginOrEndEditParameterNotification(int32_t listPosition, bool isBegin)
        : ParameterNotification(listPosition), mIsBegin(isBegin) {}
    explicit BeginOrEndEditParameterNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return BEGIN_OR_END_EDIT_PARAMETER; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onBeginOrEndEditParameter(this); }
    // True for the start of an edit, false for its end.
    bool isBegin() const noexcept { return mIsBegin; }

private:
    bool mIsBegin;
};

// Has no fields, hence neither a stream constructor nor a write of its own: once the type byte is
// read, the object can be built without touching the stream again.
class PluginWindowClosedNotification : public PluginHostNotification {
public:
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return PLUGIN_WINDOW_CLOSED; }
    void notify(PluginHostNotificationListener* listener) override { listener->onPluginWindowClosed(this); }
};

// Carries the position as two signed integers, so coordinates below zero, as on a screen left of
// or above the main one, survive the trip.
class PluginWindowMovedNotification : public PluginHostNotification {
public:
    PluginWindowMovedNotification(int32_t x, int32_t y) : mX(x), mY(y) {}
    explicit PluginWindowMovedNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return PLUGIN_WINDOW_MOVED; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onPluginWindowMoved(this); }
    int32_t getX() const noexcept { return mX; }
    int32_t getY() const noexcept { return mY; }

private:
    // Members are initialised in the order of their declaration, whatever the order in an
    // initialiser list. Where a stream constructor reads its fields in such a list, swapping two
    // declarations also swaps the reads and breaks the match with write.
    int32_t mX;
    int32_t mY;
};

// Size and cause travel together, so the handler can tell a resize by the user from one that came
// about otherwise without keeping state between notifications.
class PluginWindowSizedNotification : public PluginHostNotification {
public:
    PluginWindowSizedNotification(int32_t width, int32_t height, bool wasResizedByUser)
        : mWidth(width), mHeight(height), mWasResizedByUser(wasResizedByUser) {}
    explicit PluginWindowSizedNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return PLUGIN_WINDOW_SIZED; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onPluginWindowSized(this); }
    int32_t getWidth() const noexcept { return mWidth; }
    int32_t getHeight() const noexcept { return mHeight; }
    bool wasResizedByUser() const noexcept { return mWasResizedByUser; }

private:
    int32_t mWidth;
    int32_t mHeight;
    bool mWasResizedByUser;
};

// The type byte says it all: the listener learns that something was modified, not what.
class PluginModifiedNotification : public PluginHostNotification {
public:
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return PLUGIN_MODIFIED; }
    void notify(PluginHostNotificationListener* listener) override { listener->onPluginModified(this); }
};

// Without fields. It is a request, so nothing happens to the processing until the listener's
// handler acts on it.
class RequestRestartProcessingNotification : public PluginHostNotification {
public:
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return REQUEST_RESTART_PROCESSING; }
    void notify(PluginHostNotificationListener* listener) override { listener->onRequestRestartProcessing(this); }
};

// Carries a text as its reason, not a code, so a listener can show or log it but should not branch
// on its wording.
class PluginMisbehavingNotification : public PluginHostNotification {
public:
    // Taken by value and moved into the member: a temporary is passed on without a copy, a named
    // string is copied once.
    explicit PluginMisbehavingNotification(base::core::String reason) : mReason(std::move(reason)) {}
    // The type byte is already consumed when a stream constructor runs; the first thing read here
    // is the reason itself.
    explicit PluginMisbehavingNotification(base::core::InputStream* in) : mReason(in->readBinaryString()) {}
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return PLUGIN_MISBEHAVING; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onPluginMisbehaving(this); }
    // A reference into the notification; copy the string to keep it longer.
    base::core::String const& getReason() const noexcept { return mReason; }

private:
    base::core::String mReason;
};

// An index and its new name, one entry in the lists of BusNamesChangedNotification. It is no
// notification: it has no type byte and no write, so the notification that holds it has to put its
// two fields on the stream.
class RenamedBus : public base::core::Object {
public:
    RenamedBus(int32_t busIndex, base::core::String name) : mBusIndex(busIndex), mName(std::move(name)) {}
    int32_t getBusIndex() const noexcept { return mBusIndex; }
    base::core::String const& getName() const noexcept { return mName; }

private:
    int32_t mBusIndex;
    base::core::String mName;
};

// Inputs and outputs are kept in separate lists because a RenamedBus does not know its direction.
// If input bus 0 and output bus 0 are both renamed, both entries have index 0, and only the list
// they stand in tells them apart.
class BusNamesChangedNotification : public PluginHostNotification {
public:
    using RenamedBuses = std::vector<base::core::SmartPtr<RenamedBus>>;

    // Both vectors are taken by value and moved in, so a caller that passes its own with std::move
    // hands over the entries without copying the pointers.
    BusNamesChangedNotification(RenamedBuses inputs, RenamedBuses outputs)
        : mInputs(std::move(inputs)), mOutputs(std::move(outputs)) {}
    explicit BusNamesChangedNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return BUS_NAMES_CHANGED; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onBusNamesChanged(this); }
    RenamedBuses const& getInputs() const noexcept { return mInputs; }
    RenamedBuses const& getOutputs() const noexcept { return mOutputs; }

private:
    RenamedBuses mInputs;
    RenamedBuses mOutputs;
};

// Unlike the automatable parameters' float64, this value travels as float32.
class UpdateNotAutomatableParameterValueNotification : public PluginHostNotification {
public:
    // Not built on ParameterNotification, since its index is not a list position; passing one
    // where the other is expected would address a different parameter.
    UpdateNotAutomatableParameterValueNotification(int32_t parameterIndex, float value)
        : mParameterIndex(parameterIndex), mValue(value) {}
    explicit UpdateNotAutomatableParameterValueNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return UPDATE_NOT_AUTOMATABLE_PARAMETER_VALUE; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onUpdateNotAutomatableParameter(this); }
    // The plug-in's own index.
    int32_t getParameterIndex() const noexcept { return mParameterIndex; }
    // Compare it with other floats, not with a double: 0.1 stored as float widens to about
    // 0.1000000015, so a test for equality with the double 0.1 fails.
    float getValue() const noexcept { return mValue; }

private:
    int32_t mParameterIndex;
    float mValue;
};

// Adds nothing to the list position, so write is inherited and the two constructors merely pass
// their argument on. The type byte alone sets its record apart from that of another parameter
// kind.
class CreateParameterContextMenuNotification : public ParameterNotification {
public:
    explicit CreateParameterContextMenuNotification(int32_t listPosition) : ParameterNotification(listPosition) {}
    explicit CreateParameterContextMenuNotification(base::core::InputStream* in) : ParameterNotification(in) {}
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return CREATE_PARAMETER_CONTEXT_MENU; }
    void notify(PluginHostNotificationListener* listener) override { listener->onCreateParameterContextMenu(this); }
};

// Adds the place on the screen to the parameter, so the handler can position the menu without
// asking the host process for it.
class ShowParameterContextMenuNotification : public ParameterNotification {
public:
    ShowParameterContextMenuNotification(int32_t listPosition, int32_t screenX, int32_t screenY)
        : ParameterNotification(listPosition), mScreenX(screenX), mScreenY(screenY) {}
    explicit ShowParameterContextMenuNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return SHOW_PARAMETER_CONTEXT_MENU; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onShowParameterContextMenu(this); }
    int32_t getScreenX() const noexcept { return mScreenX; }
    int32_t getScreenY() const noexcept { return mScreenY; }

private:
    int32_t mScreenX;
    int32_t mScreenY;
};

// Names a menu item by its action id together with the parameter it belongs to; the handler needs
// both, as the id is passed on here without any check.
class InvokeParameterMenuItemActionNotification : public ParameterNotification {
public:
    InvokeParameterMenuItemActionNotification(int32_t listPosition, int32_t actionId)
        : ParameterNotification(listPosition), mActionId(actionId) {}
    explicit InvokeParameterMenuItemActionNotification(base::core::InputStream* in);
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return INVOKE_PARAMETER_MENU_ITEM_ACTION; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onInvokeParameterMenuItem(this); }
    int32_t getActionId() const noexcept { return mActionId; }

private:
    int32_t mActionId;
};

// Like UpdateAllParametersNotification, it wraps an object with a stream format of its own:
// RemoteControls reads itself, and the smart pointer keeps it alive for as long as the
// notification.
class SetRemoteControlsNotification : public PluginHostNotification {
public:
    explicit SetRemoteControlsNotification(RemoteControls* controls) : mControls(controls) {}
    explicit SetRemoteControlsNotification(base::core::InputStream* in) : mControls(new RemoteControls(in)) {}
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return SET_REMOTE_CONTROLS; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override { listener->onSetRemoteControls(this); }
    // Borrowed from the notification, as with getState.
    RemoteControls* getRemoteControls() const noexcept { return mControls.get(); }

private:
    base::core::SmartPtr<RemoteControls> mControls;
};

// Selects a page by index alone. The index is taken from the stream as it is, negative or too
// large included, so a handler has to check it against the pages it knows before using it.
class SetSelectedRemoteControlsPageIndexNotification : public PluginHostNotification {
public:
    explicit SetSelectedRemoteControlsPageIndexNotification(int32_t pageIndex) : mPageIndex(pageIndex) {}
    explicit SetSelectedRemoteControlsPageIndexNotification(base::core::InputStream* in)
        : mPageIndex(in->readInt32()) {}
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return SET_SELECTED_REMOTE_CONTROLS_PAGE_INDEX; }
    void write(base::core::OutputStream* out) const override;
    void notify(PluginHostNotificationListener* listener) override {
        listener->onSetSelectedRemoteControlsPageIndex(this);
    }
    int32_t getPageIndex() const noexcept { return mPageIndex; }

private:
    int32_t mPageIndex;
};

// Has no fields, like the other plain signals: the inherited write sends the type byte, and the
// handler decides whether to start the transport.
class TransportPlayRequest : public PluginHostNotification {
public:
    base::core::String asString() const override;
    uint8_t getNotificationType() const override { return TRANSPORT_PLAY_REQUEST; }
    void notify(PluginHostNotificationListener* listener) override { listener->onTransportPlayRequest(this); }
};

// The notifications of one instance that arose during one event on the host's main thread.
class PluginNotifications : public base::core::Object {
public:
    using Notifications = std::vector<base::core::SmartPtr<PluginHostNotification>>;

    // Copies the list, not the notifications: the smart pointers share them, so the caller can
    // clear its queue afterwards without emptying this batch.
    PluginNotifications(int32_t instanceId, Notifications const& notifications)
        : mInstanceId(instanceId), mNotifications(notifications) {}
    // Instance id, count, then the records.
    explicit PluginNotifications(base::core::InputStream* in);
    // Not virtual and without a type byte of its own. The count has to go out ahead of the
    // records, because nothing marks the end of the last one.
    void write(base::core::OutputStream* out) const;
    // Every notification's handler, in order.
    void notify(PluginHostNotificationListener* listener);
    // Each notification's text followed by a line end.
    base::core::String asString() const override;

    // The id is sent once per batch and is not passed to the handlers, nor do the notifications
    // hold it. A receiver must therefore use it to find the right listener before it calls notify.
    int32_t getInstanceId() const noexcept { return mInstanceId; }
    Notifications const& getNotifications() const noexcept { return mNotifications; }

private:
    int32_t mInstanceId;
    Notifications mNotifications;
};
