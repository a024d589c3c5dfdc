// A streaming sample file that keeps chunks besides its samples (see WaveSampleFile).
#pragma once

#include "src/main/cpp/io/StreamingSampleFile.h"

namespace engine {

class MetaDataCapableSampleFile : public StreamingSampleFile {};

} // namespace engine
