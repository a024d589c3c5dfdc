package quenda.windowing_system;

// The application's display: the list of screens is edited by the native side.
public abstract class Display {
    public abstract void beginScreenEditing();

    public abstract void addScreen(boolean first, int x, int y, int width, int height);

    public abstract void endScreenEditing();
}
