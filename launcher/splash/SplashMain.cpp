// splash-window <image.png>: see launcher/splash/SplashWindow.h.
#include "launcher/splash/SplashWindow.h"

int main(int argc, char** argv) {
    return launcher::splash::runSplashWindow(argc, argv);
}
