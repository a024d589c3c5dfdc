// The bytes of a preset file, read whole for the plug-in adapters' preset loading. Main thread.
#pragma once

#include "base/core/String.h"

#include <cstdint>
#include <vector>

// Every byte of the file at path; throws the stream's IOException when it cannot be opened or read.
std::vector<uint8_t> readPresetFileBytes(base::core::String const& path);
