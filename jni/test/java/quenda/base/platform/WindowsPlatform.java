package quenda.base.platform;

public final class WindowsPlatform {
    public static native int closeWindowImpl(long window);
    public static native int ShellExecute(String operation, String file);
    public static native void SetProcessDpiAwareness(int awareness);
}
