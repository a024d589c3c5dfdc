// quenda-vamphost <config-file> <audio-file> <output-file>: see analysis/VampHost.h.
#include "analysis/VampHost.h"
#include "base/core/Assert.h"
#include "src/main/cpp/dsp/ProcessorFeatures.h"

int main(int argc, char** argv) {
    base::core::applicationStarting(base::core::String("QUENDA_VAMP_HOST"));
    engine::ahInit();
    // argc counts the program name, so 4 means exactly three arguments; with another count
    // processFile is not called and the exit status is 1.
    if (argc != 4) {
        analysis::printUsage();
        return 1;
    }
    return analysis::processFile(base::core::String(argv[1]), base::core::String(argv[2]), base::core::String(argv[3]));
}
