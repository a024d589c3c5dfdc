package quenda.base.platform;

public final class Platform {
    public static native int initThreadForBackgroundIONative();
    public static native void simulateCrashInNativeCode();
    public static native String getNativeComputerName();
    public static native long getProcessMemoryUsage();
    public static native boolean supportsWindowsDpiAwareFunctionality();
}
