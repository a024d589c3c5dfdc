package quenda.graphics.cairo.freetype;

public class CairoFreeTypeFontSystem {
    public static native void init();
    public static native long loadFontFaceWithPath(String path);
    public static native long loadFontFaceWithData(byte[] data);
}
