package quenda.graphics.cairo;

import quenda.base.geom.DoublePoint;
import quenda.base.geom.DoubleRectangle;
import quenda.base.geom.FloatRectangle;
import quenda.graphics.FontExtents;
import quenda.graphics.TextExtents;

// The drawing context's natives (the ones the tests use).
public class CairoGraphicsOutput {
    public static native void init();
    public static native long create(long surface);
    public static native void dispose(long cr);
    public static native void save(long cr);
    public static native void restore(long cr);
    public static native void translate(long cr, double x, double y);
    public static native void scale(long cr, double x, double y);
    public static native void setColor(long cr, double r, double g, double b, double a);
    public static native void setColor(long cr, long pattern);
    public static native void paint(long cr);
    public static native void rectangle(long cr, double x, double y, double width, double height);
    public static native void fill(long cr);
    public static native void clip(long cr);
    public static native void fillRectangle(long cr, double x, double y, double width, double height, double r, double g,
                                            double b, double a);
    public static native void setDash(long cr, double[] dashes, double offset);
    public static native DoubleRectangle getFillExtents(long cr);
    public static native DoubleRectangle getClipBounds(long cr);
    public static native FloatRectangle getFloatClipBounds(long cr);
    public static native void convertPositionToSurfacePosition(long cr, DoublePoint point);
    public static native void setFontFace(long cr, long fontFace);
    public static native void setFontSize(long cr, double size);
    public static native void setScaledFont(long cr, long scaledFont);
    public static native FontExtents getFontExtents(long cr);
    public static native TextExtents getTextExtents(long cr, String text);
    public static native void showText(long cr, String text);
    public static native void drawText(long cr, String text, int scale, double x, double y, double r, double g, double b,
                                       double a);
}
