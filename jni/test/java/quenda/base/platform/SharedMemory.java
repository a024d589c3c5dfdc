package quenda.base.platform;

import java.io.IOException;

public final class SharedMemory {
    public static native long createServerNative(String name, long size) throws IOException;
    public static native long createClientNative(String name, long size) throws IOException;
    public static native long getSharedMemoryAddress(long handle);
    public static native void destroy(long handle);
}
