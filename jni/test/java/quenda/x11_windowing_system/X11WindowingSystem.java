package quenda.x11_windowing_system;

public class X11WindowingSystem {
    public static native void init();
}
