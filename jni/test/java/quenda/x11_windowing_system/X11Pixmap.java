package quenda.x11_windowing_system;

public class X11Pixmap {
    public int mPixmapId;

    public static native int create(long display, int width, int height);
    public static native void dispose(long display, int pixmap);
}
