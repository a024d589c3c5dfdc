package quenda.x11_windowing_system;

public class X11PixmapDoubleBuffer {
    public static native int copyArea(long display, int source, int destination, int gc, int sourceX, int sourceY,
                                      int destinationX, int destinationY, int width, int height, boolean waitForErrors);
}
