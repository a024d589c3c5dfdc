package quenda.base.geom;

public class FloatRectangle {
    public final float x, y, width, height;

    public FloatRectangle(float x, float y, float width, float height) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
    }

    @Override public String toString() { return x + " " + y + " " + width + " " + height; }
}
