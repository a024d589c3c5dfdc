package quenda.base.platform;

import java.nio.ByteBuffer;

public final class NativeMath {
    public static native void convertI8ToShort(ByteBuffer source, short[] destination, int offset, int count);
    public static native void convertI16LEToShort(ByteBuffer source, short[] destination, int offset, int count);
    public static native void convertI24LEToShort(ByteBuffer source, short[] destination, int offset, int count);
    public static native void convertI32LEToShort(ByteBuffer source, short[] destination, int offset, int count);
    public static native void convertF32LEToShort(ByteBuffer source, short[] destination, int offset, int count);
    public static native void calculateWaveformMinMaxPairsMono(float[] samples, int pairCount, ByteBuffer output,
                                                               double start, double samplesPerPair);
}
