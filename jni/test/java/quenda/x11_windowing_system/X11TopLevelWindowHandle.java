package quenda.x11_windowing_system;

// Every window callback is reported by the probe ("event <name> <method> <arguments>").
public class X11TopLevelWindowHandle extends X11WindowHandle {
    public X11TopLevelWindowHandle(String name) { super(name); }

    public static native int createGLXWindow(long display, int window);
    public static native void destroyGLXWindow(long display, int glxWindow);

    public void handleExposedEvent(int x, int y, int w, int h) { event("handleExposedEvent", x, y, w, h); }
    public void handleMouseButtonPressedEvent(long t, int m, boolean c, int b, int button, int x, int y, int rx, int ry, int count) { event("handleMouseButtonPressedEvent", t, m, c, b, button, x, y, rx, ry, count); }
    public void handleMouseButtonReleasedEvent(long t, int m, boolean c, int b, int button, int x, int y, int rx, int ry, int count) { event("handleMouseButtonReleasedEvent", t, m, c, b, button, x, y, rx, ry, count); }
    public void handleMouseMovedEvent(long t, int m, boolean c, int b, int x, int y, int rx, int ry) { event("handleMouseMovedEvent", t, m, c, b, x, y, rx, ry); }
    public void handleMouseEnterEvent(long t, int m, boolean c, int b, int x, int y, int rx, int ry) { event("handleMouseEnterEvent", t, m, c, b, x, y, rx, ry); }
    public void handleMouseExitEvent(long t, int m, boolean c, int b, int x, int y, int rx, int ry) { event("handleMouseExitEvent", t, m, c, b, x, y, rx, ry); }
    public void handleMouseWheelEvent(long t, int m, boolean c, int b, int x, int y, int rx, int ry, int delta) { event("handleMouseWheelEvent", t, m, c, b, x, y, rx, ry, delta); }
    public void handleKeyPressedEvent(long t, int m, boolean c, int b, int key, int plain, int us, boolean repeat) { event("handleKeyPressedEvent", t, m, c, b, key, plain, us, repeat); }
    public void handleKeyReleasedEvent(long t, int m, boolean c, int b, int key, int plain, int us) { event("handleKeyReleasedEvent", t, m, c, b, key, plain, us); }
    public void handleWindowMovedEvent(int x, int y) { event("handleWindowMovedEvent", x, y); }
    public void handleWindowResizedEvent(int w, int h) { event("handleWindowResizedEvent", w, h); }
    public void handleInternalDragEnterEvent(long t, int m, boolean c, int b, int rx, int ry) { event("handleInternalDragEnterEvent", t, m, c, b, rx, ry); }
    public void handleInternalDragOverEvent(long t, int m, boolean c, int b, int rx, int ry, int action) { event("handleInternalDragOverEvent", t, m, c, b, rx, ry, action); }
    public void handleInternalDragExitEvent() { event("handleInternalDragExitEvent"); }
    public void handleInternalDropEvent(long t, int m, boolean c, int b, int rx, int ry, int action) { event("handleInternalDropEvent", t, m, c, b, rx, ry, action); }
    public void handleExternalDragEnterEvent(String[] types) { event("handleExternalDragEnterEvent", String.join(",", types)); }
    public void handleExternalDragOverEvent(long t, int x, int y, int source, int action) { event("handleExternalDragOverEvent", t, x, y, source, action); }
    public void handleExternalDragExitEvent() { event("handleExternalDragExitEvent"); }
    public void handleExternalDropEvent(int source) { event("handleExternalDropEvent", source); }
    public void handleWindowActivatedEvent() { event("handleWindowActivatedEvent"); }
    public void handleWindowDeactivatedEvent() { event("handleWindowDeactivatedEvent"); }
    public void handleWindowCloseRequestEvent() { event("handleWindowCloseRequestEvent"); }
    public void handleWindowMinimizedEvent() { event("handleWindowMinimizedEvent"); }
    public void handleWindowMaximizedEvent() { event("handleWindowMaximizedEvent"); }
    public void handleWindowMadeFullscreenEvent() { event("handleWindowMadeFullscreenEvent"); }
    public void handleWindowInNormalStateEvent() { event("handleWindowInNormalStateEvent"); }
    public void handleTouchPressedEvent(long t, int m, boolean c, int id, double x, double y, double rx, double ry) { event("handleTouchPressedEvent", t, m, c, id, x, y, rx, ry); }
    public void handleTouchUpdateEvent(long t, int m, boolean c, int id, double x, double y, double rx, double ry) { event("handleTouchUpdateEvent", t, m, c, id, x, y, rx, ry); }
    public void handleTouchReleasedEvent(long t, int m, boolean c, int id, double x, double y, double rx, double ry) { event("handleTouchReleasedEvent", t, m, c, id, x, y, rx, ry); }
}
