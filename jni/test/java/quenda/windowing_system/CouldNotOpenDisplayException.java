package quenda.windowing_system;

public class CouldNotOpenDisplayException extends Exception {
    public final String displayName;

    public CouldNotOpenDisplayException(String displayName, String message) {
        super(message);
        this.displayName = displayName;
    }
}
