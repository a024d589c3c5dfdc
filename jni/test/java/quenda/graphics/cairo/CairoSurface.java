package quenda.graphics.cairo;

public class CairoSurface {
    public static native void flush(long surface);
    public static native void markDirty(long surface);
    public static native int saveToPng(long surface, String path);
    public static native void dispose(long surface);
}
