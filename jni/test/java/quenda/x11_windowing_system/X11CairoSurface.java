package quenda.x11_windowing_system;

public class X11CairoSurface {
    public static native long create(long display, int drawable, int width, int height);
    public static native void setSize(long surface, int width, int height);
}
