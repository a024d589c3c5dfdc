package quenda.base.platform;

public final class NativeSearchTerm {
    public static native long create(String term, String caseForm1, String caseForm2);
    public static native void dispose(long handle);
    public static native boolean isContainedIn(long term, long text, int textLength);
    public static native boolean isContainedInIgnoreCase(long term, long text, int textLength);
    public static native boolean isContainedAsWordIn(long term, long text, int textLength);
}
