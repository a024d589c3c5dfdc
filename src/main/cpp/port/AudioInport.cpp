#include "port/AudioInport.h"

#include "port/AudioOutport.h"

namespace engine {

AudioOutport const* AudioInport::getConnectedOutport() const {
    return static_cast<AudioOutport const*>(getConnected());
}

} // namespace engine
