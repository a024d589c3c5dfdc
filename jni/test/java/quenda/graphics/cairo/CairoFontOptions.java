package quenda.graphics.cairo;

public class CairoFontOptions {
    public static native long createDefault();
    public static native void destroy(long options);
    public static native void setAntialiasMode(long options, int mode);
    public static native int getAntialiasMode(long options);
    public static native void setHintMetrics(long options, int value);
}
