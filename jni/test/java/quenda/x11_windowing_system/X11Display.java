package quenda.x11_windowing_system;

import java.io.OutputStream;
import java.util.HashMap;
import java.util.Map;

import quenda.test.X11Probe;

// The test's display: callbacks are reported as lines ("display <method> ...") by the probe.
public class X11Display extends quenda.windowing_system.Display {
    public long mDisplayDataPtr;
    public final Map<Integer, X11TopLevelWindowHandle> handles = new HashMap<>();
    public final Map<String, byte[]> clipboard = new HashMap<>();

    public native long openDisplay(String displayName, String windowClassName)
        throws quenda.windowing_system.CouldNotOpenDisplayException;
    public native void processEvents(long display);
    public native void stopEventLoopThread(long display);
    public native void flush(long display);
    public native long getDisplayPtr(long display);
    public native void registerMouseCursorStyle(long display, int style, String path, int hotSpotX, int hotSpotY);
    public native void setWantsTextInput(long display, boolean wants);
    public native void dataAddedToClipboard(long display);
    public native void readClipboardData(long display, String type, boolean fromDragAndDrop, OutputStream stream);
    public native void startDragAndDrop(long display, int unused, String[] types);
    public native void updateDropAction(long display, int targetWindow, int sourceWindow, int action);
    public native void droppedInternally(long display, int targetWindow, int sourceWindow, int action);
    public native void setDragAndDropCursors(long display, int none, int copy, int move, int link);
    public native int createGC(long display, int drawable);
    public native void freeGC(long display, int gc);
    public native boolean initOpenGL(long display);
    public native long createGLXContext(long display);

    @Override public void beginScreenEditing() { X11Probe.report("display beginScreenEditing"); }
    @Override public void addScreen(boolean first, int x, int y, int width, int height) {
        X11Probe.report("display addScreen " + first + " " + x + " " + y + " " + width + " " + height);
    }
    @Override public void endScreenEditing() { X11Probe.report("display endScreenEditing"); }

    public X11TopLevelWindowHandle getTopLevelWindowHandle(int window) {
        synchronized (handles) {
            return handles.get(window);
        }
    }
    public byte[] getClipboardDataForNativeDataType(String type, boolean fromDragAndDrop) {
        X11Probe.report("display getClipboardDataForNativeDataType " + type + " " + fromDragAndDrop);
        synchronized (clipboard) {
            return clipboard.get(type);
        }
    }
    public String[] getNativeDataTypesOnClipboard(boolean fromDragAndDrop) {
        synchronized (clipboard) {
            return clipboard.keySet().stream().sorted().toArray(String[]::new);
        }
    }
    public void updateClipboardContents(String[] types) {
        X11Probe.report("display updateClipboardContents " + String.join(",", types));
    }
    public void clearClipboard() { X11Probe.report("display clearClipboard"); }
    public void stopDragAndDrop() { X11Probe.report("display stopDragAndDrop"); }
    public void droppedExternally(int action) { X11Probe.report("display droppedExternally " + action); }
    public void dragAndDropCancelled() { X11Probe.report("display dragAndDropCancelled"); }
    public void handleTextTyped(String text) {
        X11Probe.maybeThrow("handleTextTyped");
        X11Probe.report("display handleTextTyped " + text);
    }
}
