package quenda.base.geom;

public class DoubleRectangle {
    public final double x, y, width, height;

    public DoubleRectangle(double x, double y, double width, double height) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
    }

    @Override public String toString() { return x + " " + y + " " + width + " " + height; }
}
