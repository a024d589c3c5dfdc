package quenda.test;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;

import quenda.base.geom.DoublePoint;
import quenda.base.platform.NativeMemoryBlock;
import quenda.graphics.FontExtents;
import quenda.graphics.cairo.*;
import quenda.graphics.cairo.freetype.CairoFreeTypeFontSystem;

// Plays the application for cairojni and freetypejni: runs each check and prints "<check> <result>".
public class CairoProbe {
    static final int ARGB32 = 0;
    static final String font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static void report(String check, Object result) {
        System.out.println(check + " " + result);
        System.out.flush();
    }

    // A white ARGB32 image in native memory, with a context on it.
    static class Image {
        final int width, height, stride;
        final long address, surface, cr;
        final ByteBuffer pixels;

        Image(int width, int height) {
            this.width = width;
            this.height = height;
            stride = CairoBitmapSurface.strideForWidthNative(ARGB32, width);
            address = NativeMemoryBlock.allocateMemory(stride * height);
            pixels = NativeMemoryBlock.allocateByteBuffer(address, stride * height).order(ByteOrder.LITTLE_ENDIAN);
            surface = CairoBitmapSurface.createForAddress(address, width, height, stride, ARGB32);
            cr = CairoGraphicsOutput.create(surface);
            CairoGraphicsOutput.fillRectangle(cr, 0, 0, width, height, 1, 1, 1, 1);
            CairoSurface.flush(surface);
        }

        byte[] snapshot() {
            CairoSurface.flush(surface);
            byte[] copy = new byte[stride * height];
            pixels.position(0);
            pixels.get(copy);
            return copy;
        }

        void dispose() {
            CairoGraphicsOutput.dispose(cr);
            CairoSurface.dispose(surface);
            NativeMemoryBlock.free(address);
        }
    }

    static int changedPixels(byte[] before, byte[] after) {
        int changed = 0;
        for (int i = 0; i < before.length; i += 4)
            if (before[i] != after[i] || before[i + 1] != after[i + 1] || before[i + 2] != after[i + 2] || before[i + 3] != after[i + 3])
                ++changed;
        return changed;
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("platformjni");
        System.loadLibrary("cairojni");
        System.loadLibrary("freetypejni");
        CairoGraphicsOutput.init();
        CairoFreeTypeFontSystem.init();

        report("strideForWidth", CairoBitmapSurface.strideForWidthNative(ARGB32, 10));
        try {
            CairoBitmapSurface.createForAddress(NativeMemoryBlock.allocateMemory(64), 10, 1, 8, ARGB32);
            report("tooSmallStride", "no exception");
        } catch (CairoException e) {
            report("tooSmallStride", e.getMessage());
        }
        report("svgWidth", CairoSVGImage.getWidth(CairoSVGImage.loadSvgWithFilePath("/any.svg")));

        Image image = new Image(200, 60);
        CairoGraphicsOutput.rectangle(image.cr, 10, 20, 30, 40);
        report("fillExtents", CairoGraphicsOutput.getFillExtents(image.cr));
        CairoGraphicsOutput.fill(image.cr);
        CairoGraphicsOutput.translate(image.cr, 5, 7);
        DoublePoint point = new DoublePoint(1, 2);
        CairoGraphicsOutput.convertPositionToSurfacePosition(image.cr, point);
        report("surfacePosition", point.mX + " " + point.mY);
        CairoGraphicsOutput.translate(image.cr, -5, -7);
        try {
            CairoGraphicsOutput.setDash(image.cr, new double[] {-1.0}, 0);
            report("negativeDash", "no exception");
        } catch (CairoException e) {
            report("negativeDash", e.getMessage());
        }
        image.dispose();

        // Fonts.
        long missing = CairoFreeTypeFontSystem.loadFontFaceWithPath("/nonexistent/font.ttf");
        report("missingFontFile", missing);
        report("garbageFontData", CairoFreeTypeFontSystem.loadFontFaceWithData("no font at all".getBytes()));
        long fromPath = CairoFreeTypeFontSystem.loadFontFaceWithPath(font);
        report("fontFromPath", fromPath != 0);
        byte[] bytes = Files.readAllBytes(Paths.get(font));
        long fromData = CairoFreeTypeFontSystem.loadFontFaceWithData(bytes);
        Arrays.fill(bytes, (byte) 0);
        bytes = null;
        for (int i = 0; i < 3; ++i)
            System.gc();
        long options = CairoFontOptions.createDefault();
        CairoFontOptions.setHintMetrics(options, 1);
        long one = CairoScaledFont.create(fromPath, options, 1);
        long twelve = CairoScaledFont.create(fromPath, options, 12);
        FontExtents e1 = CairoScaledFont.getFontExtents(one), e12 = CairoScaledFont.getFontExtents(twelve);
        report("extentsRatio", Math.round(e12.ascent / e1.ascent * 1000) + " " + Math.round(e12.descent / e1.descent * 1000) + " "
                                   + Math.round(e12.height / e1.height * 1000));
        long twelveFromData = CairoScaledFont.create(fromData, options, 12);
        report("dataFaceAfterCollection", CairoScaledFont.getFontExtents(twelveFromData) + " | " + e12);
        report("textExtentsFromData", CairoScaledFont.getTextExtents(twelveFromData, "Quenda") + " | "
                                          + CairoScaledFont.getTextExtents(twelve, "Quenda"));

        // Sub-pixel text.
        Image text = new Image(200, 60);
        CairoGraphicsOutput.setScaledFont(text.cr, twelve);
        byte[] before = text.snapshot();
        CairoGraphicsOutput.drawText(text.cr, "Quenda", 1, 10, 30, 0, 0, 0, 0);
        report("transparentTextChanges", changedPixels(before, text.snapshot()));
        CairoGraphicsOutput.drawText(text.cr, "Quenda", 1, 10, 30, 0, 0, 0, 1);
        report("opaqueTextChanges", changedPixels(before, text.snapshot()) > 20);
        report("contextTextExtents", CairoGraphicsOutput.getTextExtents(text.cr, "Quenda") + " | "
                                         + CairoScaledFont.getTextExtents(twelve, "Quenda"));
        report("contextFontExtents", CairoGraphicsOutput.getFontExtents(text.cr) + " | " + e12);
        CairoGraphicsOutput.rectangle(text.cr, 5.5, 6, 20, 10.25);
        CairoGraphicsOutput.clip(text.cr);
        report("clipBounds", CairoGraphicsOutput.getClipBounds(text.cr) + " | " + CairoGraphicsOutput.getFloatClipBounds(text.cr));
        text.dispose();

        Image lone = new Image(100, 40), replacement = new Image(100, 40);
        CairoGraphicsOutput.setScaledFont(lone.cr, twelve);
        CairoGraphicsOutput.setScaledFont(replacement.cr, twelve);
        CairoGraphicsOutput.drawText(lone.cr, "a\uD800b", 1, 5, 25, 0, 0, 0, 1);
        CairoGraphicsOutput.drawText(replacement.cr, "a\uFFFDb", 1, 5, 25, 0, 0, 0, 1);
        byte[] loneText = lone.snapshot();
        report("loneSurrogateDrawsReplacement", Arrays.equals(loneText, replacement.snapshot()) && changedPixels(new Image(100, 40).snapshot(), loneText) > 0);
        report("loneSurrogateExtents", CairoScaledFont.getTextExtents(twelve, "\uDC00") + " | "
                                           + CairoScaledFont.getTextExtents(twelve, "\uFFFD"));

        CairoScaledFont.dispose(twelveFromData);
        CairoFontFace.destroyFont(fromData);
        CairoFontFace.destroyFont(fromPath);
        report("done", "");
    }
}
