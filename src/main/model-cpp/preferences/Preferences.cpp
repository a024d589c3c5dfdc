#include "src/main/model-cpp/preferences/Preferences.h"
