package quenda.x11_windowing_system;

public class X11ImageDoubleBuffer {
    public static native int putImage(long display, int drawable, int gc, int x, int y, int width, int height, int length,
                                      long address, boolean waitForErrors);
    public static native int putSharedMemoryImage(long display, int drawable, int gc, int totalWidth, int totalHeight,
                                                  int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                                                  int destinationX, int destinationY, int segment, boolean waitForErrors);
    public static native int attachSharedMemoryToDisplay(long display, int sharedMemoryId);
    public static native void detachSharedMemoryFromDisplay(long display, int segment);
    public static native int getSharedMemory(int size);
    public static native long attachSharedMemory(int sharedMemoryId);
    public static native int detachSharedMemory(long address);
    public static native int removeSharedMemory(int sharedMemoryId);
}
