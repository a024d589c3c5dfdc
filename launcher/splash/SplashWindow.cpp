/*
 * Shows one image as a start-up window. The arguments and the screen are checked first, each
 * failure with its own exit status; then the file is picked by the monitor's scale, the window
 * takes the image's size, and the GTK loop runs.
 */
#include "launcher/splash/SplashWindow.h"

#include <gtk/gtk.h>

namespace launcher::splash {

// Every factor above 1 leads to the same "@2x" file, so a factor of 3 uses it too.
std::optional<std::string> scaledImagePath(std::string const& path, int scaleFactor) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return path.substr(0, dot) + (scaleFactor > 1 ? "@2x" : "") + path.substr(dot);
}

int runSplashWindow(int argc, char** argv) {
    // Must come before the argument count is checked, because it removes GTK's own options from
    // argc and argv.
    gtk_init(&argc, &argv);
    if (argc != 2)
        return STATUS_USAGE;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return STATUS_NO_DISPLAY;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
        return STATUS_NO_PRIMARY_MONITOR;
    std::optional<std::string> file = scaledImagePath(argv[1], gdk_monitor_get_scale_factor(monitor));
    if (!file)
        return STATUS_NO_EXTENSION;

    GtkWidget* image = gtk_image_new_from_file(file->c_str());
    // An image that cannot be loaded leaves GTK's "missing image" icon; its size is then taken from
    // what GTK shows instead of reading through a missing pixel buffer.
    int width = 1;
    int height = 1;
    if (GdkPixbuf* pixels = gtk_image_get_pixbuf(GTK_IMAGE(image))) {
        width = gdk_pixbuf_get_width(pixels);
        height = gdk_pixbuf_get_height(pixels);
    } else {
        // The image is not in a window yet, so GTK is asked for the size it would like. At least 1
        // is used in each direction.
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(image, nullptr, &natural);
        width = natural.width > 0 ? natural.width : 1;
        height = natural.height > 0 ? natural.height : 1;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, width, height);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    // A window that cannot be resized takes the size requested above.
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    // Keeps the keyboard focus where it is while the application starts.
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    gtk_container_add(GTK_CONTAINER(window), image);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

} // namespace launcher::splash
