// The "CLIPBOARD" selection (owned and served with Java's data, read into Java output streams through a
// queue of conversions) and drag and drop with XDND version 5: outgoing drags onto our own windows
// (Java callbacks, no XDND messages) and onto other applications' windows, and incoming drags.
// `hiddenWindow` is the selection owner, the requestor and the drag source. Event handling runs on the
// event-loop thread; the exports below it run on Java threads.
#pragma once

#include "jni/x11windowing/DisplayData.h"

namespace quenda_jni::x11 {

void handleSelectionEvent(DisplayData& data, xcb_generic_event_t* event);
// A PropertyNotify that an incremental clipboard transfer waits for; true when it was one.
bool handleIncrementalTransferProperty(DisplayData& data, xcb_property_notify_event_t* event);
// "INTERNAL_DROP_FINISHED" and the XDND messages; other client messages are ignored.
void handleDragMessage(DisplayData& data, xcb_client_message_event_t* message);
// A key during an outgoing drag; true when the key ended the drag (Escape).
bool handleDragKey(DisplayData& data, uint32_t keySym, bool pressed);
void handleDragButtonRelease(DisplayData& data, xcb_button_release_event_t* event);
void updateDragTarget(DisplayData& data, xcb_motion_notify_event_t const& event);
// Java references the display still holds when its loop ends.
void releaseDisplayResources(JNIEnv* env, DisplayData& data);

void dataAddedToClipboard(DisplayData& data);
void readClipboardData(JNIEnv* env, DisplayData& data, jstring type, bool fromDragAndDrop, jobject stream);
void startDragAndDrop(JNIEnv* env, DisplayData& data, jobjectArray types);
void updateDropAction(DisplayData& data, xcb_window_t target, xcb_window_t source, int action);
void droppedInternally(DisplayData& data, xcb_window_t target, xcb_window_t source, int action);
void setDragAndDropCursors(DisplayData& data, int none, int copy, int move, int link);

} // namespace quenda_jni::x11
