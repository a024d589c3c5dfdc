package quenda.base.platform;

public final class NativeUTF8String {
    public static native long create(byte[] utf8);
    public static native void dispose(long handle);
    public static native int compare(long a, int aLength, long b, int bLength);
    public static native int compareIgnoreCase(long a, int aLength, long b, int bLength);
}
