// The class lives with its sibling in DeviceProxyAtoms.h.
#pragma once

#include "src/main/model-cpp/device/DeviceProxyAtoms.h"
