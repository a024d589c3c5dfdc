package quenda.test;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.util.HashMap;
import java.util.Map;
import quenda.base.file_notification.linux.LinuxFileNotificationSystem;
import quenda.base.file_notification.linux.LinuxFileSystemWatcher;

// Runs the read loop on its own thread and obeys lines on standard input:
// "watch <tag> <path> <events> <subdirs>", "destroy <tag>", "stop-scans <tag>"; each is answered
// with "ok <command>".
public final class FileWatchProbe {
    public static void main(String[] args) throws Exception {
        System.loadLibrary("filenotifyjni");
        LinuxFileNotificationSystem.init();
        Thread reader = new Thread(LinuxFileNotificationSystem::readNotifications, "file notifications");
        reader.setDaemon(true);
        reader.start();
        Map<String, LinuxFileSystemWatcher> watchers = new HashMap<>();
        BufferedReader input = new BufferedReader(new InputStreamReader(System.in));
        for (String line; (line = input.readLine()) != null;) {
            String[] words = line.split(" ");
            LinuxFileSystemWatcher watcher = watchers.get(words[1]);
            switch (words[0]) {
            case "watch" -> {
                watcher = new LinuxFileSystemWatcher(words[1]);
                boolean subdirs = Boolean.parseBoolean(words[4]);
                watcher.handle = watcher.create(words[2], Integer.parseInt(words[3]), subdirs);
                if (subdirs)
                    watcher.addSubHierarchyWatchers(watcher.handle);
                watchers.put(words[1], watcher);
            }
            case "destroy" -> watcher.destroy(watcher.handle);
            case "stop-scans" -> watcher.stopAddingSubHierarchyWatchers(watcher.handle);
            default -> throw new IllegalArgumentException(line);
            }
            synchronized (System.out) {
                System.out.println("ok " + line);
                System.out.flush();
            }
        }
    }
}
