package quenda.base.platform;

import java.io.IOException;

public final class NamedSemaphore {
    public static native long createServerNative(String name, int initialCount) throws IOException;
    public static native long createClientNative(String name) throws IOException;
    public static native void aquire(long handle) throws IOException;
    public static native boolean tryAquire(long handle);
    public static native boolean timedAquire(long handle, double seconds);
    public static native void release(long handle, int count);
    public static native void dispose(long handle);
}
