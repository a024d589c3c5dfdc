#include "src/main/model-cpp/preferences/AvailableControlSurfaceNoteInput.h"
