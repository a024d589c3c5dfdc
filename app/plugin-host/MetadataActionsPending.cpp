// The actions "metadata", "appd-list" and "appd-scan" until their library joins this program.
#include "app/plugin-host/metadata/MetadataActions.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

namespace plugin_host {

namespace {

int notInThisBuild(char const* action) {
    base::core::getError()->writeLine(
        base::core::String(base::core::StringBuilder("PluginHost: ") + action + " is not in this build"));
    return 255;
}

} // namespace

int runMetadataAction(int, char**) {
    return notInThisBuild("metadata");
}

int runAppdListAction(int, char**) {
    return notInThisBuild("appd-list");
}

int runAppdScanAction(int, char**) {
    return notInThisBuild("appd-scan");
}

} // namespace plugin_host
