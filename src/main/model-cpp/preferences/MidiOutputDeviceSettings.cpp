#include "src/main/model-cpp/preferences/MidiOutputDeviceSettings.h"
