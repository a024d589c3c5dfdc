package quenda.graphics.cairo;

public class CairoBitmapSurface {
    public static native long createForAddress(long address, int width, int height, int stride, int format);
    public static native int strideForWidthNative(int format, int width);
}
