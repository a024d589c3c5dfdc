// The engine program QuendaStudioEngine. The application starts it as a child process and names on the
// command line where to connect; everything after start-up is driven by the model connections.
#include "app/engine/EngineCommandLine.h"
#include "app/engine/EngineStartup.h"
#include "src/main/model-cpp/atoms/oscillator/OscillatorTables.h"

#include <vector>

namespace {

// The classic oscillator's tables are built at their start-up step; naming them keeps that step in the
// program while nothing else in it reads them yet.
[[maybe_unused]] __attribute__((used)) void const* const tablesBuiltAtStart[] = {
    mvr::common_atoms::osc_sinc_table, mvr::common_atoms::osc_pitch_table, mvr::common_atoms::osc_pitch_inv_table};

} // namespace

int main(int argc, char** argv) {
    std::vector<base::core::String> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return mvr::core::runEngine(arguments);
}
