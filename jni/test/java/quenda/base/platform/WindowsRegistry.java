package quenda.base.platform;

public final class WindowsRegistry {
    public static native String readRegistryStringValue(String key, String name);
}
