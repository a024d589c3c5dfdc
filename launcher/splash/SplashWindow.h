// The splash program: shows the start-up image in an undecorated, centred splash-screen window until the
// process is ended from outside (the launcher hands its process id to the application, which ends it).
// GTK only, no base library. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace launcher::splash {

// Exit statuses of the program.
constexpr int STATUS_USAGE = 1;
constexpr int STATUS_NO_DISPLAY = 2;
constexpr int STATUS_NO_PRIMARY_MONITOR = 3;
constexpr int STATUS_NO_EXTENSION = 4;

// The file to load for `path` on a monitor of `scaleFactor`: "@2x" goes right before the last "." of the
// whole path when the factor is above 1. Empty when the path holds no ".".
std::optional<std::string> scaledImagePath(std::string const& path, int scaleFactor);

// Initialises GTK with the arguments, shows the window and runs the main loop; returns the exit status.
int runSplashWindow(int argc, char** argv);

} // namespace launcher::splash
