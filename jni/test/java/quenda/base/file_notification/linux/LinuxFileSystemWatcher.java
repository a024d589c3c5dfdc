package quenda.base.file_notification.linux;

// Prints every report as "<tag> created|modified|deleted <path>"; a watcher whose tag is "throwing"
// throws from every callback after printing.
public class LinuxFileSystemWatcher {
    private final String tag;
    public long handle;

    public LinuxFileSystemWatcher(String tag) {
        this.tag = tag;
    }

    public native long create(String path, int events, boolean watchSubDirectories);
    public native void addSubHierarchyWatchers(long handle);
    public native void stopAddingSubHierarchyWatchers(long handle);
    public native void destroy(long handle);
    public native void stop(long handle);

    private void report(String kind, String path) {
        synchronized (System.out) {
            System.out.println(tag + " " + kind + " " + path);
            System.out.flush();
        }
        if (tag.equals("throwing"))
            throw new IllegalStateException("callback failed on purpose");
    }

    public void fileCreated(String path) {
        report("created", path);
    }

    public void fileModified(String path) {
        report("modified", path);
    }

    public void fileDeleted(String path) {
        report("deleted", path);
    }
}
