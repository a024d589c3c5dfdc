package quenda.graphics;

public class TextExtents {
    public final double xBearing, yBearing, width, height, xAdvance, yAdvance;

    public TextExtents(double xBearing, double yBearing, double width, double height, double xAdvance, double yAdvance) {
        this.xBearing = xBearing;
        this.yBearing = yBearing;
        this.width = width;
        this.height = height;
        this.xAdvance = xAdvance;
        this.yAdvance = yAdvance;
    }

    @Override public String toString() {
        return xBearing + " " + yBearing + " " + width + " " + height + " " + xAdvance + " " + yAdvance;
    }
}
