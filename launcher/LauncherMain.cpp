// studio-launcher: see launcher/Launcher.h.
#include "launcher/Launcher.h"

#include "base/core/StandardStreams.h"
#include "base/core/String.h"

// The name in argv[0] is dropped, because a caller can set it freely. The install directory is
// derived from the path findOwnExecutable returns, so without that path nothing can be started.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string executable;
    try {
        executable = launcher::findOwnExecutable();
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(e.getMessage());
        base::core::getError()->flush();
        return 1;
    }
    int status = launcher::Launcher(executable, arguments).run();
    base::core::getOut()->flush();
    base::core::getError()->flush();
    return status;
}
