package quenda.x11_windowing_system;

public class X11PopupWindowHandle extends X11TopLevelWindowHandle {
    public X11PopupWindowHandle(String name) { super(name); }

    public static native int create(long display, int x, int y, int width, int height, boolean openGL);
}
