package quenda.base.geom;

public class DoublePoint {
    public double mX, mY;

    public DoublePoint(double x, double y) {
        mX = x;
        mY = y;
    }
}
