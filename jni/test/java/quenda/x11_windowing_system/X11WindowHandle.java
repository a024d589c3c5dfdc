package quenda.x11_windowing_system;

import quenda.test.X11Probe;

public class X11WindowHandle {
    public int mWindowId;
    public final String name;

    public X11WindowHandle(String name) { this.name = name; }

    public static native void move(long display, int window, int x, int y);
    public static native void resize(long display, int window, int width, int height);
    public static native void show(long display, int window);
    public static native void hide(long display, int window);
    public static native void dispose(long display, int window);
    public static native void moveMouseCursorTo(long display, int window, int x, int y);
    public static native void setMouseCursorStyle(long display, int window, int style);

    protected void event(String method, Object... arguments) {
        StringBuilder line = new StringBuilder("event " + name + " " + method);
        for (Object argument : arguments)
            line.append(' ').append(argument);
        X11Probe.maybeThrow(method);
        X11Probe.report(line.toString());
    }

    public void handleWindowShownEvent() { event("handleWindowShownEvent"); }
    public void handleWindowHiddenEvent() { event("handleWindowHiddenEvent"); }
}
