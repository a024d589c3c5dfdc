/*
 * Reads the arguments by position into a struct that starts with its defaults, where the count and
 * the second argument choose between the render form and the serving form.
 */
#include "app/engine/EngineCommandLine.h"

namespace mvr::core {

EngineCommandLine EngineCommandLine::parse(std::vector<base::core::String> const& arguments) {
    EngineCommandLine line;
    size_t const count = arguments.size();
    if (count == 0)
        return line;
    line.serverPort = arguments[0].asInt32(10);
    // Even an explicit 1234 clears this: the flag records that a port was given, not its value.
    line.portIsDefault = false;
    // The highest index read below is 6, hence seven.
    if (count >= 7 && arguments[1] == "--render") {
        line.renderMode = true;
        line.documentServiceId = arguments[2].asInt32(10);
        line.sampleRate = arguments[3].asInt32(10);
        line.blockSize = arguments[4].asInt32(10);
        line.pluginHost32Path = arguments[5];
        line.pluginHost64Path = arguments[6];
        return line;
    }
    if (count >= 2)
        line.midiProviderServiceId = arguments[1].asInt32(10);
    // Exact comparison: a different letter case is not the flag.
    if (count >= 3)
        line.dpiAware = arguments[2] == "dpi-aware";
    return line;
}

} // namespace mvr::core
