#include "src/main/model-cpp/document/MavroDocument.h"

namespace mvr::core {

void MavroDocument::askEngineToProcessRenderQueue() {}

void MavroDocument::askEngineToRenderForTest(base::core::String const&, double, double) {}

void MavroDocument::askEngineToHidePluginWindows() {}

void MavroDocument::askEngineToShowPluginWindows() {}

void MavroDocument::applicationHasBecomeActive() {}

void MavroDocument::applicationWillBecomeInactive() {}

void MavroDocument::crashEngineAudioThread() {}

void MavroDocument::askEngineToClearAllBuffers() {}

} // namespace mvr::core
