// The engine program QuendaStudioEngine. The application starts it as a child process and names on the
// command line where to connect; everything after start-up is driven by the model connections.
#include "app/engine/EngineCommandLine.h"
#include "app/engine/EngineStartup.h"

#include <vector>

int main(int argc, char** argv) {
    std::vector<base::core::String> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return mvr::core::runEngine(arguments);
}
