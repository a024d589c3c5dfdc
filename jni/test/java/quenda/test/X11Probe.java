package quenda.test;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Map;
import java.util.Set;

import quenda.windowing_system.CouldNotOpenDisplayException;
import quenda.x11_windowing_system.*;

// Plays the application for x11windowing: commands on standard input, one per line, each answered with
// "ok <command>" once done; callbacks from the event loop are reported as lines as they come.
public class X11Probe {
    static final Set<String> throwOnce = new HashSet<>();
    static final Map<String, X11TopLevelWindowHandle> windows = new HashMap<>();
    static X11Display display;
    static long ptr;

    public static synchronized void report(String line) {
        System.out.println(line);
        System.out.flush();
    }

    // A callback named with "throw <method>" throws once.
    public static void maybeThrow(String method) {
        synchronized (throwOnce) {
            if (throwOnce.remove(method))
                throw new IllegalStateException("thrown by " + method);
        }
    }

    // Receives clipboard data; reports the byte count and a checksum over the bytes in order when closed.
    static class ReportingStream extends OutputStream {
        final String name;
        long count = 0;
        long checksum = 0;
        StringBuilder text = new StringBuilder();

        ReportingStream(String name) { this.name = name; }

        @Override public void write(int b) {
            checksum = checksum * 31 + (b & 0xFF);
            if (count < 64)
                text.append((char) (b & 0xFF));
            ++count;
        }

        @Override public void close() {
            report("read " + name + " " + count + " " + checksum + (count <= 64 ? " " + text : ""));
        }
    }

    // The checksum ReportingStream computes, for data the test knows.
    static long checksumOf(byte[] bytes) {
        long checksum = 0;
        for (byte b : bytes)
            checksum = checksum * 31 + (b & 0xFF);
        return checksum;
    }

    static byte[] pattern(int size) {
        byte[] bytes = new byte[size];
        for (int i = 0; i < size; ++i)
            bytes[i] = (byte) ('a' + (i * 7 + i / 251) % 26);
        return bytes;
    }

    static int window(String name) {
        return windows.get(name).mWindowId;
    }

    static void register(X11TopLevelWindowHandle handle, int id) {
        handle.mWindowId = id;
        windows.put(handle.name, handle);
        synchronized (display.handles) {
            display.handles.put(id, handle);
        }
        report("window " + handle.name + " " + id);
    }

    static boolean flag(String text) {
        return Boolean.parseBoolean(text);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("x11windowing");
        X11WindowingSystem.init();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        String line;
        while ((line = in.readLine()) != null) {
            String[] w = line.split(" ");
            int[] n = new int[w.length];
            for (int i = 1; i < w.length; ++i) {
                try {
                    n[i] = Integer.parseInt(w[i]);
                } catch (NumberFormatException e) {
                    n[i] = 0;
                }
            }
            switch (w[0]) {
            case "open": {
                display = new X11Display();
                String name = w[1].equals("-") ? null : w[1];
                try {
                    ptr = display.openDisplay(name, w.length > 2 ? w[2] : "QuendaStudio");
                    display.mDisplayDataPtr = ptr;
                    report("opened " + (ptr != 0));
                } catch (CouldNotOpenDisplayException e) {
                    report("exception " + e.displayName + " " + e.getMessage() + " result " + ptr);
                }
                break;
            }
            case "loop": {
                Thread loop = new Thread(() -> {
                    display.processEvents(display.mDisplayDataPtr);
                    report("loop ended mDisplayDataPtr=" + display.mDisplayDataPtr);
                }, "X11 event loop");
                loop.start();
                break;
            }
            case "stop": display.stopEventLoopThread(ptr); break;
            case "stale": {
                // Exports given the address of a closed display, and 0, do nothing.
                display.flush(ptr);
                display.setWantsTextInput(ptr, true);
                X11WindowHandle.show(ptr, 1);
                display.flush(0);
                report("stale done " + display.getDisplayPtr(ptr) + " " + display.createGC(0, 1));
                break;
            }
            case "throw": synchronized (throwOnce) { throwOnce.add(w[1]); } break;
            case "titled": {
                X11TopLevelWindowHandle owner = w.length > 8 ? windows.get(w[8]) : null;
                X11TitledWindowHandle handle = new X11TitledWindowHandle(w[1]);
                register(handle, X11TitledWindowHandle.create(ptr, owner, n[2], n[3], n[4], n[5], flag(w[6]), flag(w[7])));
                break;
            }
            case "popup": {
                X11PopupWindowHandle handle = new X11PopupWindowHandle(w[1]);
                register(handle, X11PopupWindowHandle.create(ptr, n[2], n[3], n[4], n[5], flag(w[6])));
                break;
            }
            case "show": X11WindowHandle.show(ptr, window(w[1])); break;
            case "hide": X11WindowHandle.hide(ptr, window(w[1])); break;
            case "dispose": X11WindowHandle.dispose(ptr, window(w[1])); display.flush(ptr); break;
            case "move": X11WindowHandle.move(ptr, window(w[1]), n[2], n[3]); display.flush(ptr); break;
            case "resize": X11WindowHandle.resize(ptr, window(w[1]), n[2], n[3]); display.flush(ptr); break;
            case "warp": X11WindowHandle.moveMouseCursorTo(ptr, window(w[1]), n[2], n[3]); break;
            case "cursor": X11WindowHandle.setMouseCursorStyle(ptr, window(w[1]), n[2]); break;
            case "registerCursor": display.registerMouseCursorStyle(ptr, n[1], w[2], n[3], n[4]); break;
            case "front": X11TitledWindowHandle.bringToFront(ptr, window(w[1])); break;
            case "activate": X11TitledWindowHandle.activate(ptr, window(w[1])); break;
            case "title":
                X11TitledWindowHandle.changeTitle(ptr, window(w[1]), line.substring(line.indexOf(w[1]) + w[1].length() + 1));
                display.flush(ptr);
                break;
            case "sizeHints":
                X11TitledWindowHandle.setSizeHints(ptr, window(w[1]), n[2], n[3], n[4], n[5]);
                display.flush(ptr);
                break;
            case "state": X11TitledWindowHandle.setState(ptr, window(w[1]), n[2], n[3]); break;
            case "wmMove": X11TitledWindowHandle.startWindowManagerWindowMove(ptr, window(w[1]), n[2], n[3], n[4]); break;
            case "wmResize":
                X11TitledWindowHandle.startWindowManagerWindowResize(ptr, window(w[1]), n[2], n[3], n[4], n[5]);
                break;
            case "text": display.setWantsTextInput(ptr, flag(w[1])); break;
            case "offer": {
                synchronized (display.clipboard) {
                    display.clipboard.clear();
                    for (int i = 1; i + 1 < w.length; i += 2)
                        display.clipboard.put(w[i], w[i + 1].getBytes(StandardCharsets.UTF_8));
                }
                display.dataAddedToClipboard(ptr);
                break;
            }
            case "offerPattern": {
                byte[] bytes = pattern(n[2]);
                synchronized (display.clipboard) {
                    display.clipboard.clear();
                    display.clipboard.put(w[1], bytes);
                }
                display.dataAddedToClipboard(ptr);
                report("pattern " + bytes.length + " " + checksumOf(bytes));
                break;
            }
            case "read": display.readClipboardData(ptr, w[1], false, new ReportingStream(w[1])); break;
            case "drag": display.startDragAndDrop(ptr, 0, Arrays.copyOfRange(w, 1, w.length)); break;
            case "dropAction": display.updateDropAction(ptr, n[1], n[2], n[3]); break;
            case "droppedInternally": display.droppedInternally(ptr, n[1], n[2], n[3]); break;
            case "gl": report("gl " + display.initOpenGL(ptr)); break;
            case "glContext": report("glContext " + (display.createGLXContext(ptr) != 0)); break;
            case "glWindow": report("glWindow " + (X11TopLevelWindowHandle.createGLXWindow(ptr, window(w[1])) != 0)); break;
            case "shm": {
                int id = X11ImageDoubleBuffer.getSharedMemory(n[1]);
                long address = X11ImageDoubleBuffer.attachSharedMemory(id);
                report("shm " + id + " " + (address != -1));
                break;
            }
            case "pixmapCopy": {
                // A pixmap copied into a window: valid, then after the pixmap is gone, with errors waited for.
                int pixmap = X11Pixmap.create(ptr, 64, 64);
                int gc = display.createGC(ptr, pixmap);
                int valid = X11PixmapDoubleBuffer.copyArea(ptr, pixmap, window(w[1]), gc, 0, 0, 0, 0, 64, 64, true);
                X11Pixmap.dispose(ptr, pixmap);
                int destroyed = X11PixmapDoubleBuffer.copyArea(ptr, pixmap, window(w[1]), gc, 0, 0, 0, 0, 64, 64, true);
                int badGc = display.createGC(ptr, 0x7fffff0);
                report("pixmapCopy " + (gc != 0) + " " + valid + " " + destroyed + " " + badGc);
                break;
            }
            case "shmImage": {
                int size = 32 * 32 * 4;
                int id = X11ImageDoubleBuffer.getSharedMemory(size);
                long address = X11ImageDoubleBuffer.attachSharedMemory(id);
                int segment = X11ImageDoubleBuffer.attachSharedMemoryToDisplay(ptr, id);
                int gc = display.createGC(ptr, window(w[1]));
                int put = X11ImageDoubleBuffer.putSharedMemoryImage(ptr, window(w[1]), gc, 32, 32, 0, 0, 32, 32, 0, 0, segment, true);
                X11ImageDoubleBuffer.detachSharedMemoryFromDisplay(ptr, segment);
                int detached = X11ImageDoubleBuffer.detachSharedMemory(address);
                int removed = X11ImageDoubleBuffer.removeSharedMemory(id);
                report("shmImage " + (segment != 0) + " " + put + " " + detached + " " + removed);
                break;
            }
            case "cairoSurface": {
                try {
                    long surface = X11CairoSurface.create(ptr, window(w[1]), 100, 100);
                    report("cairoSurface " + (surface != 0));
                } catch (RuntimeException e) {
                    report("cairoSurface exception " + e.getClass().getName() + " " + e.getMessage());
                }
                break;
            }
            case "flush": display.flush(ptr); break;
            default: report("unknown command " + w[0]); break;
            }
            // A round trip (a graphics context on no drawable, refused): the server has handled every
            // request of the command before the test, on its own connections, looks.
            if (display != null && ptr != 0)
                display.createGC(ptr, 0);
            report("ok " + line);
        }
    }
}
