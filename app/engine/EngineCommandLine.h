// What the application tells the engine on its command line: where its server listens, how to reach the
// MIDI provider, and whether to render one document instead of serving the engine configuration.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mvr::core {

struct EngineCommandLine {
    static constexpr int32_t DEFAULT_SERVER_PORT = 1234;

    int32_t serverPort = DEFAULT_SERVER_PORT;
    // Without arguments a refused connection is retried once on the next port.
    bool portIsDefault = true;
    // None: the MIDI provider service is chosen by its name.
    std::optional<int32_t> midiProviderServiceId;
    bool dpiAware = false;
    bool renderMode = false;
    // Render mode only.
    int32_t documentServiceId = 0;
    int32_t sampleRate = 0;
    int32_t blockSize = 0;
    base::core::String pluginHost32Path;
    base::core::String pluginHost64Path;

    // The arguments after the program name. Numbers are decimal 32-bit integers; one that is not a
    // number throws base::core::NumberFormatException (so does "--render" with fewer than seven
    // arguments, which is then read as a service id). Arguments beyond those the form uses are ignored.
    static EngineCommandLine parse(std::vector<base::core::String> const& arguments);
};

} // namespace mvr::core
