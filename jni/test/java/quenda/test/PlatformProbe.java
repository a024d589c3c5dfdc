package quenda.test;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import quenda.base.platform.*;

// Calls platformjni as the application does and prints "name=value" lines; the interactive modes wait
// for a line on standard input between their steps.
public final class PlatformProbe {
    static void print(String line) {
        System.out.println(line);
        System.out.flush();
    }

    static String shorts(short[] values, int count) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < count; i++)
            text.append(i == 0 ? "" : ",").append(values[i]);
        return text.toString();
    }

    static ByteBuffer direct(byte[] bytes) {
        ByteBuffer buffer = ByteBuffer.allocateDirect(bytes.length).order(ByteOrder.LITTLE_ENDIAN);
        buffer.put(bytes);
        return buffer;
    }

    static long utf8(String text) {
        return NativeUTF8String.create(text.getBytes(StandardCharsets.UTF_8));
    }

    static int length(String text) {
        return text.getBytes(StandardCharsets.UTF_8).length;
    }

    static String search(String term, String form1, String form2, String text) {
        long t = NativeSearchTerm.create(term, form1, form2);
        long s = utf8(text);
        String result = NativeSearchTerm.isContainedIn(t, s, length(text)) + ","
                        + NativeSearchTerm.isContainedInIgnoreCase(t, s, length(text)) + ","
                        + NativeSearchTerm.isContainedAsWordIn(t, s, length(text));
        NativeUTF8String.dispose(s);
        NativeSearchTerm.dispose(t);
        return result;
    }

    static void values() throws Exception {
        short[] out = new short[8];
        NativeMath.convertI8ToShort(direct(new byte[] {0, (byte) 128, (byte) 255}), out, 0, 3);
        print("i8=" + shorts(out, 3));
        ByteBuffer floats = ByteBuffer.allocateDirect(24).order(ByteOrder.LITTLE_ENDIAN);
        for (float f : new float[] {1.0f, -1.0f, 0.99999f, 1.5f, 65536.0f, Float.NaN})
            floats.putFloat(f);
        NativeMath.convertF32LEToShort(floats, out, 0, 6);
        print("f32=" + shorts(out, 6));
        NativeMath.convertI24LEToShort(direct(new byte[] {0x12, 0x34, 0x56}), out, 1, 1);
        print("i24=" + out[1]);
        NativeMath.convertI16LEToShort(direct(new byte[] {0x34, 0x12, 0, (byte) 0x80}), out, 0, 2);
        print("i16=" + shorts(out, 2));
        NativeMath.convertI32LEToShort(direct(new byte[] {0x78, 0x56, 0x34, 0x12}), out, 0, 1);
        print("i32=" + out[0]);

        // 2,500 samples at offset 7: slices of 1024, 1024 and 452 land at increasing offsets.
        byte[] ramp = new byte[2500 * 2];
        for (int i = 0; i < 2500; i++) {
            ramp[2 * i] = (byte) (i & 0xFF);
            ramp[2 * i + 1] = (byte) (i >> 8);
        }
        short[] big = new short[2507];
        NativeMath.convertI16LEToShort(direct(ramp), big, 7, 2500);
        boolean ramped = true;
        for (int i = 0; i < 2500; i++)
            ramped &= big[7 + i] == i;
        print("slices=" + ramped + "," + big[6] + "," + big[7 + 1023] + "," + big[7 + 1024] + "," + big[2506]);
        try {
            NativeMath.convertI16LEToShort(direct(ramp), new short[100], 0, 2500);
            print("short-destination=none");
        } catch (ArrayIndexOutOfBoundsException e) {
            print("short-destination=" + e.getClass().getSimpleName());
        }
        try {
            NativeMath.convertI16LEToShort(direct(new byte[4]), big, 0, 3);
            print("short-source=none");
        } catch (IllegalArgumentException e) {
            print("short-source=" + e.getMessage());
        }

        ByteBuffer pairs = ByteBuffer.allocateDirect(3 * 8).order(ByteOrder.nativeOrder());
        NativeMath.calculateWaveformMinMaxPairsMono(new float[] {0.5f, -0.25f, 0.75f, 0.1f}, 3, pairs, 0.0, 2.0);
        StringBuilder minMax = new StringBuilder();
        for (int i = 0; i < 6; i++)
            minMax.append(i == 0 ? "" : ",").append(pairs.getFloat(4 * i));
        print("waveform=" + minMax);

        long abc = utf8("abc"), abcd = utf8("abcd"), upper = utf8("ABC");
        print("compare=" + NativeUTF8String.compare(abc, 3, abcd, 4) + "," + NativeUTF8String.compareIgnoreCase(upper, 3, abc, 3)
              + "," + NativeUTF8String.compare(upper, 3, abc, 3));
        NativeUTF8String.dispose(abc);
        NativeUTF8String.dispose(abcd);
        NativeUTF8String.dispose(upper);

        for (String text : new String[] {"fooBar", "foo bar", "foobar", "FOOBAR"})
            print("bar in " + text + "=" + search("bar", "bar", "BAR", text));
        print("euro=" + search("5\u20ac", "5\u20ac", "5\u20ac", "price 5\u20ac"));
        print("empty=" + search("", "", "", "anything"));

        long semaphore = NamedSemaphore.createServerNative("probe-" + ProcessHandle.current().pid(), 0);
        String tries = NamedSemaphore.tryAquire(semaphore) + ",";
        NamedSemaphore.release(semaphore, 2);
        tries += NamedSemaphore.tryAquire(semaphore) + "," + NamedSemaphore.tryAquire(semaphore) + ","
                 + NamedSemaphore.tryAquire(semaphore) + "," + NamedSemaphore.timedAquire(semaphore, 0.01);
        NamedSemaphore.dispose(semaphore);
        print("tryAquire=" + tries);

        try {
            SharedMemory.createClientNative("no-such-memory-" + ProcessHandle.current().pid(), 16);
            print("missing-memory=none");
        } catch (IOException e) {
            print("missing-memory=IOException");
        }
        try {
            NamedSemaphore.createClientNative("no-such-semaphore-" + ProcessHandle.current().pid());
            print("missing-semaphore=none");
        } catch (IOException e) {
            print("missing-semaphore=" + e.getMessage());
        }

        long block = NativeMemoryBlock.allocateMemory(16);
        ByteBuffer view = NativeMemoryBlock.allocateByteBuffer(block, 16);
        print("block=" + view.capacity() + "," + view.get(15));
        NativeMemoryBlock.free(block);
        NativeMemoryBlock.free(0);
        SharedMemory.destroy(0);
        NamedSemaphore.dispose(0);
        NativeSearchTerm.dispose(0);

        print("platform=" + Platform.getProcessMemoryUsage() + "," + Platform.supportsWindowsDpiAwareFunctionality() + ","
              + WindowsPlatform.closeWindowImpl(0) + "," + WindowsPlatform.ShellExecute("open", "x") + ","
              + WindowsRegistry.readRegistryStringValue("k", "n") + "," + Platform.initThreadForBackgroundIONative());
        print("end");
    }

    static void mapped(String path) {
        long missing = MemoryMappedFile.mapFile(path + ".missing", false);
        long file = MemoryMappedFile.mapFile(path, true);
        long length = MemoryMappedFile.getLength(file);
        ByteBuffer view = NativeMemoryBlock.allocateByteBuffer(MemoryMappedFile.getAddress(file), length);
        byte first = view.get(0);
        view.put(0, (byte) 'W');
        print("mapped=" + missing + "," + length + "," + (char) first + "," + MemoryMappedFile.unmap(file));
    }

    static void sharedMemory(String name, BufferedReader input) throws Exception {
        long memory = SharedMemory.createServerNative(name, 64);
        ByteBuffer view = NativeMemoryBlock.allocateByteBuffer(SharedMemory.getSharedMemoryAddress(memory), 64);
        for (int i = 0; i < 64; i++)
            view.put(i, (byte) (i * 3));
        print("ready");
        input.readLine();
        SharedMemory.destroy(memory);
        print("destroyed");
    }

    static void semaphore(String name, BufferedReader input) throws Exception {
        long semaphore = NamedSemaphore.createServerNative(name, 0);
        print("ready");
        input.readLine();
        NamedSemaphore.release(semaphore, 1);
        print("released");
        input.readLine();
        NamedSemaphore.dispose(semaphore);
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("platformjni");
        BufferedReader input = new BufferedReader(new InputStreamReader(System.in));
        switch (args[0]) {
        case "values" -> values();
        case "mapped" -> mapped(args[1]);
        case "shared-memory" -> sharedMemory(args[1], input);
        case "semaphore" -> semaphore(args[1], input);
        case "computer-name" -> Platform.getNativeComputerName();
        default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
