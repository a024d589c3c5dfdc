package quenda.graphics.cairo;

import quenda.graphics.FontExtents;
import quenda.graphics.TextExtents;

public class CairoScaledFont {
    public static native long create(long fontFace, long fontOptions, double size);
    public static native void dispose(long scaledFont);
    public static native FontExtents getFontExtents(long scaledFont);
    public static native TextExtents getTextExtents(long scaledFont, String text);
}
