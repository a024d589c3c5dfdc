package quenda.graphics.cairo;

public class CairoSVGImage {
    public static native long loadSvgWithFilePath(String path);
    public static native int getWidth(long image);
}
