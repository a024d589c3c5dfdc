package quenda.base.platform;

public final class MemoryMappedFile {
    public static native long mapFile(String path, boolean writable);
    public static native long getAddress(long handle);
    public static native long getLength(long handle);
    public static native boolean unmap(long handle);
}
