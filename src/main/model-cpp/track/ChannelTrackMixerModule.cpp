#include "src/main/model-cpp/track/ChannelTrackMixerModule.h"
