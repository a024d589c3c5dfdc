/*
 * The cast to the audio class is unchecked, so connect only audio outports here; null stays null.
 */
#include "src/main/cpp/port/AudioInport.h"

#include "src/main/cpp/port/AudioOutport.h"

namespace engine {

AudioOutport const* AudioInport::getConnectedOutport() const {
    return static_cast<AudioOutport const*>(getConnected());
}

} // namespace engine
