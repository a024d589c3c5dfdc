package quenda.graphics.cairo;

public class CairoException extends RuntimeException {
    public CairoException(String message) { super(message); }
}
