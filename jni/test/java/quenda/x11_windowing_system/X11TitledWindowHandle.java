package quenda.x11_windowing_system;

public class X11TitledWindowHandle extends X11TopLevelWindowHandle {
    public X11TitledWindowHandle(String name) { super(name); }

    public static native int create(long display, X11WindowHandle owner, int x, int y, int width, int height, boolean openGL,
                                    boolean undecorated);
    public static native void bringToFront(long display, int window);
    public static native void activate(long display, int window);
    public static native void changeTitle(long display, int window, String title);
    public static native void setSizeHints(long display, int window, int minWidth, int minHeight, int maxWidth, int maxHeight);
    public static native void setState(long display, int window, int previousState, int newState);
    public static native void startWindowManagerWindowMove(long display, int window, int button, int rootX, int rootY);
    public static native void startWindowManagerWindowResize(long display, int window, int button, int rootX, int rootY,
                                                             int direction);
}
