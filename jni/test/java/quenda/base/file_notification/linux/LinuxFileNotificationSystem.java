package quenda.base.file_notification.linux;

public final class LinuxFileNotificationSystem {
    public static native void init();
    public static native void readNotifications();
}
