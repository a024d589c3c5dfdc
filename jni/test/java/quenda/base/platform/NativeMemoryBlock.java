package quenda.base.platform;

import java.nio.ByteBuffer;

public final class NativeMemoryBlock {
    public static native long allocateMemory(int size);
    public static native void free(long address);
    public static native ByteBuffer allocateByteBuffer(long address, long capacity);
}
