// The entry point of the onset-finder plug-in library, the one symbol it exports (see
// onset-finder.map).
#include "analysis/OnsetFinder.h"

#include <vamp-sdk/PluginAdapter.h>

namespace {

Vamp::PluginAdapter<analysis::OnsetFinder> onsetFinderAdapter;

} // namespace

extern "C" VampPluginDescriptor const* vampGetPluginDescriptor(unsigned int version, unsigned int index) {
    if (version < 1 || index != 0)
        return nullptr;
    return onsetFinderAdapter.getDescriptor();
}
